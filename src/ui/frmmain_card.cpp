// The main window's card page: the item card widget, made when the page is first shown, and the data
// module's link to it.
#include "ui/frmmain.h"

#include "controls/dblookupcombobox.h"
#include "core/dm.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "ui/framcard.h"

#include <QVBoxLayout>

// The layout is made empty here, and Card() later adds the card widget to it. The page therefore
// exists without its card until it is first shown or the card is first asked for.
void TfrmMain::buildCardPage()
{
    auto *layout = new QVBoxLayout(tsDtls);
    layout->setContentsMargins(4, 4, 4, 4);
    // Both handlers go through Card(), so showing the page is enough to create the card.
    tsDtls->onShow = [this] { Card().tsDtlsShow(); };
    tsDtls->onHide = [this] { Card().tsDtlsHide(); };
}

TframCard &TfrmMain::Card()
{
    if (framCard)
        return *framCard;
    // On first use the card is wired two ways: back to the list page, and to FillFromPrt with a
    // null id, which asks for the batch and the count.
    framCard = new TframCard(tsDtls);
    tsDtls->layout()->addWidget(framCard);
    framCard->show();
    framCard->ShowList = [this] { pcMain->setActivePage(tsLst); };
    framCard->FillFromBatch = [this] { return FillFromPrt(nullptr); };
    framCard->ApplyUsrPrm();
    // When the list is already open, the new card reads the current row at once.
    if (DM().qrLst.Active())
        framCard->UpdDtlsCtrls();
    return *framCard;
}

void TfrmMain::PostDtls()
{
    // With no card, only the detail lines are saved, through the static PostLines. The flag tells
    // the card whether its own page is the active one.
    if (framCard)
        framCard->PostDtls(pcMain->activePage() == tsDtls);
    else
        TframCard::PostLines();
}

void TfrmMain::UpdDtlsCtrls()
{
    if (framCard)
        framCard->UpdDtlsCtrls();
}

void TfrmMain::UpdTtl()
{
    if (framCard)
        framCard->UpdTtl();
}

bool TfrmMain::DocStsBoxWriting() const
{
    return framCard && framCard->lcbDocSts->DataLink().Writing();
}

QVariant TfrmMain::RecTpBoxValue() const
{
    return framCard ? framCard->lcbRecTp->currentData() : QVariant();
}

void TfrmMain::SetNewRecCtrlsEnabled(bool enabled)
{
    if (framCard)
        framCard->SetNewRecCtrlsEnabled(enabled);
}

void TfrmMain::UpdSkth(bool onlyCurrent)
{
    if (framCard)
        framCard->UpdSkth(onlyCurrent);
}
