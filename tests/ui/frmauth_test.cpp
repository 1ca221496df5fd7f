// The login window, driven as a person does: pick a name, type the password, press OK.
#include "ui/frmauth.h"

#include "controls/vemradblookupedit.h"
#include "core/settings.h"
#include "support/widgettest.h"
#include "appfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fills the users table with one user per case the login must tell apart: a plain stored password,
// a hashed one, empty passwords, a disabled user, and rights that are odd-length, not hex or null.
// The Latin Admin user the table relies on is not added here and comes from the fixture's
// database.
class FrmAuthTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        plainId = addUser(u"Мастер"_s, u"qwerty"_s, u"06"_s);
        addUser(u"Кассир"_s, MakeUsrPwd(u"касса"_s), u"02"_s);
        addUser(u"Админ"_s, nullptr, u"10"_s);
        addUser(u"50%"_s, nullptr, u"00"_s);
        addUser(u"Уволен"_s, nullptr, u"00"_s, false);
        addUser(u"Нечет"_s, nullptr, u"013"_s);
        addUser(u"Мусор"_s, nullptr, u"ZZ"_s);
        addUser(u"Пустой"_s, nullptr, nullptr);
        ASSERT_TRUE(dm.OpenDB());
    }

    /// Runs the login with `name` and `pwd`; a refused login is left with "Выход". Returns what Login
    /// returned and the texts of the boxes shown.
    QString login(const QString &name, const QString &pwd, bool enterKey = false)
    {
        TfrmAuth frm;
        // The action is handed the window Login shows and drives it as a user would, through the
        // name lookup and the password field.
        const test::ModalAction act([&](QWidget *modal) {
            auto *nm = test::findByName<TvemraDBLookupEdit>(modal, u"lcbNm"_s);
            // Selecting first makes the typed name replace the last login name the box offers on
            // opening.
            nm->Edit()->selectAll();
            test::typeText(nm->Edit(), name);
            nm->KeyPressChar(u'\x1b'); // the list the typing opened closes
            auto *ed = test::findByName<QLineEdit>(modal, u"edPwd"_s);
            test::typeText(ed, pwd);
            if (enterKey)
                test::pressKey(ed, Qt::Key_Return);
            else
                test::clickButton(modal, u"OK"_s);
            // A refused login keeps the window open; Выход then ends Login with an empty name.
            if (modal->isVisible())
                test::clickButton(modal, u"Выход"_s);
        });
        return frm.Login();
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const gui::Box &b : gui.boxes.shown())
            texts.append(b.text);
        return texts;
    }

    int plainId = 0;
};

const QString kWrong = u"Неверное имя пользователя или пароль."_s;
const QString kBadPrm = u"Права доступа пользователя повреждены. Обратитесь к администратору."_s;

} // namespace

TEST_F(FrmAuthTest, LoginTable)
{
    struct Case
    {
        const char *name;
        QString user;
        QString pwd;
        QString want;
        QString box;
        QString rights;
    };
    // Latin Admin and Cyrillic Админ are separate users: typing admin finds Admin with the fixed
    // rights 01, while админ matches Админ by ignoring letter case and keeps its stored 10. Typing
    // 5% does not find 50%, so % acts as no wildcard.
    const Case cases[] = {
        {"empty password", u"Admin"_s, u""_s, u"Admin"_s, {}, u"01"_s},
        {"hashed password", u"Кассир"_s, u"касса"_s, u"Кассир"_s, {}, u"02"_s},
        {"wrong password", u"Кассир"_s, u"КАССА"_s, u""_s, kWrong, {}},
        {"name in other letter case", u"админ"_s, u""_s, u"Админ"_s, {}, u"10"_s},
        {"lower-case admin gets the fixed rights", u"admin"_s, u""_s, u"Admin"_s, {}, u"01"_s},
        {"% is a plain character", u"5%"_s, u""_s, u""_s, kWrong, {}},
        {"% matches itself", u"50%"_s, u""_s, u"50%"_s, {}, u"00"_s},
        {"disabled user", u"Уволен"_s, u""_s, u""_s, kWrong, {}},
        {"odd-length rights", u"Нечет"_s, u""_s, u""_s, kBadPrm, {}},
        {"rights not hex", u"Мусор"_s, u""_s, u""_s, kBadPrm, {}},
        {"Null rights: nothing forbidden", u"Пустой"_s, u""_s, u"Пустой"_s, {}, u"00"_s},
        {"unknown user", u"Гость"_s, u""_s, u""_s, kWrong, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gui.boxes.clear();
        // Set to all rights before each login so a success has to write the user's rights; a stale
        // value from the previous case would otherwise pass the check.
        CurrentUser().Rights.SetAll();
        EXPECT_EQ(login(c.user, c.pwd), c.want);
        EXPECT_EQ(CurrentUser().Name, c.want);
        EXPECT_EQ(boxTexts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
        if (!c.rights.isEmpty()) {
            EXPECT_EQ(CurrentUser().Rights.ToHex(), c.rights);
        }
    }
}

TEST_F(FrmAuthTest, LegacyPlainPasswordIsHashedOnFirstLogin)
{
    // Return in the password field must take the same path as the OK button.
    EXPECT_EQ(login(u"Мастер"_s, u"qwerty"_s, true), u"Мастер"_s);
    const QString stored = usrValue(u"Мастер"_s, u"UsrPwd"_s);
    EXPECT_TRUE(IsUsrPwdHash(stored)) << stored.toStdString();
    EXPECT_EQ(login(u"Мастер"_s, u"qwerty"_s), u"Мастер"_s); // the hash takes the same password
}

TEST_F(FrmAuthTest, ARehashTheDatabaseRefusesIsQuietAndTriedAgainAtTheNextLogin)
{
    // The users table refuses writes as a read-only file does.
    rawSql("CREATE TRIGGER UsrReadOnly BEFORE UPDATE ON Usr BEGIN "
           "SELECT RAISE(ABORT, 'attempt to write a readonly database'); END");
    // Run twice: a refused rehash leaves the plain password in place, so the next login still
    // succeeds and tries again, with no message either time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        gui.boxes.clear();
        EXPECT_EQ(login(u"Мастер"_s, u"qwerty"_s), u"Мастер"_s);
        EXPECT_EQ(boxTexts(), QStringList());
        EXPECT_EQ(usrValue(u"Мастер"_s, u"UsrPwd"_s), u"qwerty"_s);
    }
    rawSql("DROP TRIGGER UsrReadOnly");
    // With writes allowed again, the very next login stores the hash.
    EXPECT_EQ(login(u"Мастер"_s, u"qwerty"_s), u"Мастер"_s);
    EXPECT_TRUE(IsUsrPwdHash(usrValue(u"Мастер"_s, u"UsrPwd"_s)));
    EXPECT_EQ(boxTexts(), QStringList());
}

TEST_F(FrmAuthTest, NameTypedLastIsOfferedNextTimeAndDisabledUsersAreNotListed)
{
    EXPECT_EQ(login(u"кассир"_s, u"касса"_s), u"Кассир"_s);
    // The ini keeps the name as typed, in lower case, not the matched user name, and the next
    // window offers that text.
    EXPECT_EQ(LocalIni().readString(u"Auth"_s, u"LastLogin"_s, {}), u"кассир"_s);

    TfrmAuth frm;
    QString shownName;
    QStringList listed;
    const test::ModalAction act([&](QWidget *modal) {
        auto *nm = test::findByName<TvemraDBLookupEdit>(modal, u"lcbNm"_s);
        shownName = nm->Text();
        // The window system activates a window after showing it; focus is the active window's.
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal, 60'000));
        EXPECT_TRUE(test::findByName<QLineEdit>(modal, u"edPwd"_s)->hasFocus());
        // The first click opens the list and the second closes it, so the window closes with no
        // list open.
        nm->ButtonClick();
        EXPECT_TRUE(nm->PopupVisible());
        // Walking tbUsr while the list is open reads the rows it offers; the disabled user must be
        // absent.
        for (dm.tbUsr.First(); !dm.tbUsr.Eof(); dm.tbUsr.Next()) // the rows the list offers
            listed.append(dm.tbUsr.FieldByName(u"UsrNm"_s).AsString());
        nm->ButtonClick();
        modal->close(); // the close button: like "Выход"
    });
    EXPECT_EQ(frm.Login(), QString());
    EXPECT_EQ(shownName, u"кассир"_s);
    EXPECT_TRUE(listed.contains(u"Admin"_s));
    EXPECT_FALSE(listed.contains(u"Уволен"_s));
}

// Escape never ends the program: in the password it does nothing, in the name it closes the list (the
// habitual second Escape lands in the password again); the close box still leaves.
TEST_F(FrmAuthTest, EscapeClosesTheNameListAndNeverLeaves)
{
    TfrmAuth frm;
    QStringList seen;
    const test::ModalAction act([&](QWidget *modal) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal, 60'000));
        auto *nm = test::findByName<TvemraDBLookupEdit>(modal, u"lcbNm"_s);
        auto *ed = test::findByName<QLineEdit>(modal, u"edPwd"_s);
        // Falls back to the password field when no widget has focus, so every note has a name to
        // write.
        const auto focus = [ed] { return QApplication::focusWidget() ? QApplication::focusWidget() : ed; };
        const auto note = [&](const char *step) {
            seen.append(u"%1: %2%3, in %4"_s.arg(QLatin1StringView(step), modal->isVisible() ? u"shown"_s : u"gone"_s,
                                                 nm->PopupVisible() ? u", list"_s : u""_s, focus()->objectName()));
        };
        test::typeText(ed, u"секрет"_s);
        test::pressKey(ed, Qt::Key_Escape);
        note("password");
        nm->ButtonClick();
        note("list opened");
        // The lookup's inner edit holds focus while the list is open, as the expected note in edit
        // shows.
        test::pressKey(nm->Edit(), Qt::Key_Escape);
        note("first Escape");
        // Sent to whatever holds focus after the first Escape, as a user's repeated key press
        // would be.
        test::pressKey(focus(), Qt::Key_Escape);
        note("second Escape");
        modal->close();
    });
    EXPECT_EQ(frm.Login(), QString());
    EXPECT_EQ(seen, (QStringList{u"password: shown, in edPwd"_s, u"list opened: shown, list, in edit"_s,
                                 u"first Escape: shown, in edPwd"_s, u"second Escape: shown, in edPwd"_s}));
}
