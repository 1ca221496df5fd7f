#include "app/shots/shots.h"

#include "app/shots/mainwindow.h"

#include "core/dm.h"
#include "core/login.h"
#include "ui/frmauth.h"
#include "platform/gui/pagecontrol.h"
#include "ui/frmmain.h"
#include "ui/frmusrs.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Saves a modal dialog once its event loop runs, then closes it.
void saveWhenShown(QDialog &dialog, const QString &name)
{
    QTimer::singleShot(0, &dialog, [&dialog, name] {
        shots::save(dialog, name);
        dialog.done(QDialog::Rejected);
    });
}

} // namespace

// The login window as the start-up shows it.
GMR_SHOT(login)
{
    TfrmAuth frm;
    saveWhenShown(frm, u"login"_s);
    frm.Login();
}

// The main window over the demo register, logged in as Admin, as the program starts it.
GMR_SHOT(main_window)
{
    shots::save(shots::mainWindow(ctx, 1366, 720), u"main_window"_s);
}

// Every page of the main window on the two screens most workshops have.
GMR_SHOT(main_sizes)
{
    const std::pair<gui::TabPage * TfrmMain::*, QString> pages[] = {{&TfrmMain::tsLst, u"list"_s},
                                                                    {&TfrmMain::tsDtls, u"card"_s},
                                                                    {&TfrmMain::tsCsh, u"cash_desk"_s},
                                                                    {&TfrmMain::tsDocs, u"documents"_s}};
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        TfrmMain &frm = shots::mainWindow(ctx, size.width(), size.height());
        for (const auto &[page, name] : pages) {
            frm.pcMain->setActivePage(frm.*page);
            shots::settle(700); // the documents page binds its details 500 ms after the last scroll
            shots::save(frm, u"main_%1_%2x%3"_s.arg(name).arg(size.width()).arg(size.height()));
        }
        frm.pcMain->setActivePage(frm.tsLst);
    }
}

// The users and rights window on a user other than Admin.
GMR_SHOT(users)
{
    CurrentUser().Rights.SetAdm();
    TfrmUsrs frm;
    DM().tbUsr.Locate(u"UsrNm"_s, u"Мастер"_s);
    saveWhenShown(frm, u"users"_s);
    frm.ShowUsrs(DM().tbUsr, u"UsrPrm"_s);
}
