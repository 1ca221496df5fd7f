/*
 * Runs the login dialog and sets the current user's name and rights. Login clears the previous
 * name, attaches the users dataset to the name picker only for the length of exec, and returns
 * whatever name btOkClick left in CurrentUser. Enter reaches btOkClick by two routes:
 * keyPressEvent on the window, and the event filter on the picker's edit. Both go through
 * enterKey, which gives way while the picker's list is open. Escape never closes the window; the
 * only ways out are OK, "Выход" and the close box, and the last two both clear the user name.
 */
#include "ui/frmauth.h"

#include "controls/vemradblookupedit.h"
#include "core/appicon.h"
#include "core/dm.h"
#include "core/login.h"
#include "core/paths.h"
#include "core/settings.h"
#include "platform/gui/boundary.h"
#include "platform/gui/messageboxes.h"
#include "ui/echostyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where the last successful login name is kept in the local ini: written by btOkClick, read by
// FormShow with kAdminUsr as the default.
const QString kIniSection = u"Auth"_s;
const QString kIniLastLogin = u"LastLogin"_s;

} // namespace

TfrmAuth::TfrmAuth(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmAuth"_s);
    setWindowTitle(u"Авторизация"_s);

    // A stack with a single page; Login and lcbNmCloseUp check that this page is current before
    // acting on it.
    nb = new QStackedWidget(this);
    nb->setObjectName(u"nb"_s);
    nbpAuth = new QWidget(nb);
    nbpAuth->setObjectName(u"nbpAuth"_s);
    nb->addWidget(nbpAuth);

    auto *icon = new QLabel(nbpAuth);
    icon->setObjectName(u"imgAuth"_s);
    icon->setPixmap(AppIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto *lbNm = new QLabel(u"Пользователь:"_s, nbpAuth);
    lcbNm = new TvemraDBLookupEdit(nbpAuth);
    lcbNm->setObjectName(u"lcbNm"_s);
    // The picker keys rows by UsrID and shows UsrNm; lcbNmLookupAcceptRecord decides which rows it
    // offers.
    lcbNm->SetLookupField(u"UsrID"_s);
    lcbNm->SetLookupDisplay(u"UsrNm"_s);
    lcbNm->SetButtonWidth(23);
    lcbNm->SetOnLookupAcceptRecord(&TfrmAuth::lcbNmLookupAcceptRecord);
    // When the name list closes, focus moves to the password box.
    lcbNm->OnClosePopup = [this](QObject *) { lcbNmCloseUp(); };
    // The filter on the picker's inner edit lets the window see Enter before the picker does.
    lcbNm->Edit()->installEventFilter(this);
    lcbNm->setMinimumWidth(220);
    auto *lbPwd = new QLabel(u"Пароль:"_s, nbpAuth);
    edPwd = new QLineEdit(nbpAuth);
    edPwd->setObjectName(u"edPwd"_s);
    SetStarEcho(edPwd);
    lbNm->setBuddy(lcbNm);
    lbPwd->setBuddy(edPwd);

    auto *grid = new QGridLayout(nbpAuth);
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(lbNm, 0, 1);
    grid->addWidget(lcbNm, 0, 2);
    grid->addWidget(lbPwd, 1, 1);
    grid->addWidget(edPwd, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setHorizontalSpacing(10);

    btOk = new QPushButton(u"OK"_s, this);
    btOk->setObjectName(u"btOk"_s);
    btCancel = new QPushButton(u"Выход"_s, this);
    btCancel->setObjectName(u"btCancel"_s);
    // Enter is handled by the window itself (FormKeyDown), so no button is the default one.
    btOk->setAutoDefault(false);
    btCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);

    auto *main = new QVBoxLayout(this);
    main->addWidget(nb);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
}

QString TfrmAuth::Login()
{
    // The title gets the program name only when Login runs, not when the window is constructed.
    setWindowTitle(u"Авторизация - %1"_s.arg(QString::fromLatin1(kAppName)));
    nb->setCurrentWidget(nbpAuth);
    btOk->setEnabled(true);
    // Cleared first, so leaving without a successful OK returns an empty name.
    CurrentUser().Name.clear();
    edPwd->clear();
    lcbNm->SetLookupSource(&DM().dsUsr);
    exec();
    // The users dataset is attached only for the length of exec.
    lcbNm->SetLookupSource(nullptr);
    return CurrentUser().Name;
}

void TfrmAuth::lcbNmLookupAcceptRecord(dataset::TDataSet &DataSet, bool &Accept)
{
    // A row whose Enabled field is false is left out of the list.
    Accept = DataSet.FieldByName(u"Enabled"_s).AsBoolean();
}

void TfrmAuth::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmAuth::FormShow()
{
    // FormShow puts focus on the password before filling in the name, so the user can type the
    // password straight away for the last user.
    lcbNmCloseUp();
    lcbNm->SetText(LocalIni().readString(kIniSection, kIniLastLogin, kAdminUsr));
}

void TfrmAuth::lcbNmCloseUp()
{
    if (nb->currentWidget() == nbpAuth)
        edPwd->setFocus();
}

bool TfrmAuth::enterKey()
{
    // While the list is open, Enter belongs to the picker; returning false lets the key go on to
    // it.
    if (lcbNm->PopupVisible())
        return false;
    btOkClick();
    return true;
}

void TfrmAuth::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && enterKey())
        return;
    // The ways out are "Выход" and the close box: an Escape typed by habit after closing the name list
    // must not end the program.
    if (event->key() == Qt::Key_Escape) {
        // Escape only closes an open name list; otherwise it is swallowed.
        if (lcbNm->PopupVisible())
            lcbNm->KeyPressChar(u'\x1b');
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmAuth::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Only Enter with the list closed is consumed; every other event goes on to the base
        // filter.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && enterKey())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAuth::btOkClick()
{
    // enterKey calls this whatever the button's state, so a disabled or hidden OK button must
    // block it here too.
    if (!btOk->isEnabled() || !btOk->isVisible())
        return;
    gui::atBoundary(this, [&] {
        dataset::TReadOnlyQuery &auth = DM().qrAuth;
        const QString typedName = lcbNm->Text();
        const QString typedPwd = edPwd->text();
        // The query is closed before its parameter changes and reopened to fetch every user row
        // with the typed name.
        auth.Close();
        auth.ParamByName(u"pUNm"_s).SetAsString(typedName);
        auth.Open();
        CurrentUser().Name.clear();
        QVariant usrId;
        QString rights;
        // Several rows can share a name. The first row whose stored password matches the typed one
        // wins and supplies the user's ID and rights; rows that do not match are skipped.
        for (auth.First(); !auth.Eof(); auth.Next()) {
            const TPwdMatch match = MatchUsrPwd(auth.FieldByName(u"UsrPwd"_s).AsString(), typedPwd);
            if (match == TPwdMatch::NoMatch)
                continue;
            CurrentUser().Name = auth.FieldByName(u"UsrNm"_s).AsString();
            usrId = auth.FieldByName(u"UsrID"_s).Value();
            rights = auth.FieldByName(u"UsrPrm"_s).AsString();
            if (match == TPwdMatch::MatchLegacyPlain)
                rehashPassword(usrId, typedPwd);
            break;
        }
        auth.Close();
        // No matching row leaves the name empty, which means a failed login.
        if (CurrentUser().Name.isEmpty()) {
            loginFailed(u"Неверное имя пользователя или пароль."_s);
            return;
        }
        // The admin name gets full rights whatever its stored rights text says.
        if (CurrentUser().Name == kAdminUsr) {
            CurrentUser().Rights.SetAdm();
        } else if (IsValidUsrPrmText(rights)) {
            CurrentUser().Rights.FromHex(rights);
        } else {
            // A damaged rights text must not log in with nothing forbidden.
            CurrentUser().Name.clear();
            loginFailed(u"Права доступа пользователя повреждены. Обратитесь к администратору."_s);
            return;
        }
        // The typed name is remembered only after rights are set, so a failed login does not
        // change the saved last name.
        LocalIni().writeString(kIniSection, kIniLastLogin, typedName);
        accept();
    });
}

void TfrmAuth::loginFailed(const QString &text)
{
    // The name stays as typed; focus goes back to the password for another try.
    gui::boxes().warning(this, text);
    edPwd->setFocus();
}

void TfrmAuth::rehashPassword(const QVariant &usrId, const QString &typed)
{
    TDM &dm = DM();
    // The users table is refreshed only if it is open and the rehash succeeded.
    if (RehashUsrPwd(dm.DB, usrId, typed) && dm.tbUsr.Active())
        dm.tbUsr.Refresh(); // the users window must not show or post back the plain text
}

void TfrmAuth::btCancelClick()
{
    // Clears the name first so Login returns empty. reject() routes the close box here too.
    CurrentUser().Name.clear();
    QDialog::reject();
}
