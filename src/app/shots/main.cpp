#include "app/shots/shots.h"

#include "app/shots/mainwindow.h"

#include "core/dm.h"
#include "core/login.h"
#include "ui/frmauth.h"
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

// The main window over the demo register, logged in as Admin, on a Russian desktop (its date order and
// separators).
GMR_SHOT(main_window)
{
    const shots::RussianDesktop desktop;
    const auto frm = shots::adminMainWindow(1366, 720);
    shots::save(*frm, u"main_window"_s);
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
