#include "app/shots/shots.h"

#include "app/shots/mainwindow.h"

#include "core/login.h"
#include "platform/gui/pagecontrol.h"
#include "ui/frmfindprt.h"
#include "ui/frmmain.h"

#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The program's main window on one of its pages.
void shootPage(const shots::Context &ctx, gui::TabPage *TfrmMain::*page, const QString &name)
{
    TfrmMain &frm = shots::mainWindow(ctx, 1366, 720);
    frm.pcMain->setActivePage(frm.*page);
    shots::settle(700); // the documents page binds its details 500 ms after the last scroll
    shots::save(frm, name);
    frm.pcMain->setActivePage(frm.tsLst);
}

} // namespace

// The cash desk page: every money line of the demo register with its link.
GMR_SHOT(cash_desk)
{
    shootPage(ctx, &TfrmMain::tsCsh, u"cash_desk"_s);
}

// The group documents page on the demo document with its two items.
GMR_SHOT(documents)
{
    shootPage(ctx, &TfrmMain::tsDocs, u"documents"_s);
}

// The item search dialog as a group document opens it: items not issued, batches with pieces left.
GMR_SHOT(find_prt)
{
    TfrmFindPrt frm;
    // The search's busy section runs the event loop before the dialog is shown: wait for it to be shown, or
    // the dialog would be closed before its own loop starts and then never end.
    std::function<void()> shoot = [&frm, &shoot] {
        if (!frm.isVisible()) {
            QTimer::singleShot(10, &frm, shoot);
            return;
        }
        shots::save(frm, u"find_prt"_s);
        frm.done(QDialog::Rejected);
    };
    QTimer::singleShot(0, &frm, shoot);
    QString id;
    int sts = 0;
    frm.FindPrt(TfrmFindPrt::fmGrpDoc, id, &sts);
}
