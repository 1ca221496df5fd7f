// The main window's card page: the item card widget and the data module's link to it.
#include "ui/frmmain.h"

#include "controls/dblookupcombobox.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "ui/framcard.h"

#include <QApplication>
#include <QVBoxLayout>

void TfrmMain::buildCardPage()
{
    framCard = new TframCard(tsDtls);
    auto *layout = new QVBoxLayout(tsDtls);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(framCard);
    framCard->ShowList = [this] { pcMain->setActivePage(tsLst); };
    framCard->FillFromBatch = [this] { return FillFromPrt(nullptr); };
    tsDtls->onShow = [this] { framCard->tsDtlsShow(); };
    tsDtls->onHide = [this] { framCard->tsDtlsHide(); };
}

void TfrmMain::PostDtls()
{
    framCard->PostDtls(pcMain->activePage() == tsDtls);
}

void TfrmMain::UpdDtlsCtrls()
{
    framCard->UpdDtlsCtrls();
}

void TfrmMain::UpdTtl()
{
    framCard->UpdTtl();
}

bool TfrmMain::DocStsBoxActive() const
{
    return QApplication::focusWidget() == framCard->lcbDocSts;
}

QVariant TfrmMain::RecTpBoxValue() const
{
    return framCard->lcbRecTp->currentData();
}

void TfrmMain::SetNewRecCtrlsEnabled(bool enabled)
{
    framCard->SetNewRecCtrlsEnabled(enabled);
}

void TfrmMain::UpdSkth(bool onlyCurrent)
{
    framCard->UpdSkth(onlyCurrent);
}
