#include "app/shots/shots.h"

#include "core/dm.h"
#include "core/login.h"
#include "platform/gui/pagecontrol.h"
#include "ui/frmfindprt.h"
#include "ui/frmmain.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The main window on one of its pages, as Admin on a Russian desktop.
void shootPage(gui::TabPage *TfrmMain::*page, const QString &name)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const auto restore = qScopeGuard([previous] { QLocale::setDefault(previous); });
    CurrentUser().Name = kAdminUsr;
    CurrentUser().Rights.SetAdm();
    TfrmMain frm;
    frm.ApplyUsrPrm();
    frm.setWindowTitle(u"Gildmore - [Admin]"_s);
    frm.resize(1366, 720);
    frm.pcMain->setActivePage(frm.*page);
    shots::settle(700); // the documents page binds its details 500 ms after the last scroll
    shots::save(frm, name);
    frm.pcMain->setActivePage(frm.tsLst);
}

} // namespace

// The cash desk page: every money line of the demo register with its link.
GMR_SHOT(cash_desk)
{
    shootPage(&TfrmMain::tsCsh, u"cash_desk"_s);
}

// The group documents page on the demo document with its two items.
GMR_SHOT(documents)
{
    shootPage(&TfrmMain::tsDocs, u"documents"_s);
}

// The item search dialog as a group document opens it: items not issued, batches with pieces left.
GMR_SHOT(find_prt)
{
    TfrmFindPrt frm;
    QTimer::singleShot(0, &frm, [&frm] {
        shots::save(frm, u"find_prt"_s);
        frm.done(QDialog::Rejected);
    });
    QString id;
    int sts = 0;
    frm.FindPrt(TfrmFindPrt::fmGrpDoc, id, &sts);
}
