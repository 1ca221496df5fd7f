// The users and rights window over the users table.
#include "ui/frmusrs.h"

#include "controls/dbgrid.h"
#include "support/widgettest.h"
#include "appfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

class FrmUsrsTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        addUser(u"Мастер"_s, u"старый"_s, u"01"_s);
        ASSERT_TRUE(dm.OpenDB());
        ASSERT_TRUE(dm.tbUsr.Locate(u"UsrNm"_s, u"Admin"_s));
    }

    /// Ticked items and whether each can be clicked.
    static QString marks(QListWidget *list)
    {
        QString text;
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem *item = list->item(i);
            text += item->checkState() == Qt::Checked ? u'x' : u'.';
            text += item->flags().testFlag(Qt::ItemIsEnabled) ? u'+' : u'-';
        }
        return text;
    }

    /// Opens the password cell of "Мастер" (the second row) with Enter, lets `type` act in its editor and
    /// leaves it with Enter.
    void editMastersPassword(const std::function<void(QLineEdit *)> &type)
    {
        ASSERT_TRUE(dm.tbUsr.Locate(u"UsrNm"_s, u"Admin"_s));
        show([&](QWidget *modal) {
            auto *grid = test::findByName<controls::DBGrid>(modal, u"dbgUsrs"_s);
            test::pressKey(grid, Qt::Key_Down);
            grid->setCurrentIndex(grid->model()->index(1, 1));
            test::pressKey(grid, Qt::Key_Return);
            auto *editor = qobject_cast<QLineEdit *>(grid->InplaceEditor());
            ASSERT_NE(editor, nullptr);
            type(editor);
            test::pressKey(editor, Qt::Key_Return);
        });
    }

    /// Shows the window and runs `body` in it; the window is closed with OK afterwards.
    void show(const std::function<void(QWidget *)> &body)
    {
        TfrmUsrs frm;
        const test::ModalAction act([&](QWidget *modal) {
            body(modal);
            test::clickButton(modal, u"OK"_s);
        });
        frm.ShowUsrs(dm.tbUsr, u"UsrPrm"_s);
        EXPECT_TRUE(act.done());
    }
};

} // namespace

TEST_F(FrmUsrsTest, AdminIsGreyedWithOnlyTheFirstRightAndATickIsStoredAtOnce)
{
    show([&](QWidget *modal) {
        auto *cgPrm = test::findByName<QListWidget>(modal, u"cgPrm"_s);
        EXPECT_EQ(marks(cgPrm), u"x-.-.-.-.-"_s);
        EXPECT_EQ(cgPrm->item(0)->text(), u"1. Доступ к справочнику пользователей (это окно)"_s);
        auto *grid = test::findByName<controls::DBGrid>(modal, u"dbgUsrs"_s);
        test::pressKey(grid, Qt::Key_Down);
        ASSERT_EQ(dm.tbUsr.FieldByName(u"UsrNm"_s).AsString(), u"Мастер"_s);
        EXPECT_EQ(marks(cgPrm), u"x+.+.+.+.+"_s);
        EXPECT_TRUE(test::findByName<QWidget>(modal, u"gbPrm"_s)->property("title").toString().contains(u"Мастер"_s));

        cgPrm->setCurrentRow(1);
        test::pressKey(cgPrm, Qt::Key_Space);
        EXPECT_EQ(usrValue(u"Мастер"_s, u"UsrPrm"_s), u"03"_s); // stored before the window closes
    });
}

TEST_F(FrmUsrsTest, PasswordColumnNeverShowsTheStoredTextAndStoresAHash)
{
    show([&](QWidget *modal) {
        auto *grid = test::findByName<controls::DBGrid>(modal, u"dbgUsrs"_s);
        test::pressKey(grid, Qt::Key_Down);
        const QModelIndex pwdCell = grid->model()->index(1, 1);
        EXPECT_EQ(pwdCell.data().toString(), u"********"_s);
        EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QString()); // Admin has none

        grid->setCurrentIndex(pwdCell);
        test::pressKey(grid, Qt::Key_Return);
        auto *editor = qobject_cast<QLineEdit *>(grid->InplaceEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
        EXPECT_EQ(editor->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, editor), int(u'*'));
        EXPECT_NE(editor->text(), u"старый"_s);
        editor->selectAll();
        test::typeText(editor, u"новый"_s);
        test::pressKey(editor, Qt::Key_Return);
        EXPECT_EQ(pwdCell.data().toString(), u"********"_s);
    });
    const QString stored = usrValue(u"Мастер"_s, u"UsrPwd"_s);
    EXPECT_EQ(MatchUsrPwd(stored, u"новый"_s), TPwdMatch::Match) << stored.toStdString();
    EXPECT_TRUE(IsUsrPwdHash(stored));

    // Emptying the column removes the password.
    editMastersPassword([](QLineEdit *editor) {
        editor->selectAll();
        test::pressKey(editor, Qt::Key_Backspace);
    });
    EXPECT_EQ(usrValue(u"Мастер"_s, u"UsrPwd"_s), QString());
}

TEST_F(FrmUsrsTest, AnUntouchedEditorKeepsThePasswordAndTheMaskTypedIsAPassword)
{
    const QString before = usrValue(u"Мастер"_s, u"UsrPwd"_s);
    editMastersPassword([](QLineEdit *) {});
    EXPECT_EQ(usrValue(u"Мастер"_s, u"UsrPwd"_s), before) << "entering and leaving the cell changes nothing";

    editMastersPassword([](QLineEdit *editor) {
        editor->selectAll();
        test::typeText(editor, u"********"_s);
    });
    const QString stored = usrValue(u"Мастер"_s, u"UsrPwd"_s);
    EXPECT_TRUE(IsUsrPwdHash(stored)) << stored.toStdString();
    EXPECT_EQ(MatchUsrPwd(stored, u"********"_s), TPwdMatch::Match);
}

// A name as long as the column holds is stored whole, and the rights' titles that name the user keep the
// window on a 1366-pixel screen.
TEST_F(FrmUsrsTest, ALongUserNameIsStoredWholeAndTheWindowStaysOnTheScreen)
{
    const QString name(255, u'Ж');
    int width = 0;
    show([&](QWidget *modal) {
        QTest::mouseClick(test::findByName<QToolButton>(modal, u"btAddUsr"_s), Qt::LeftButton);
        auto *grid = test::findByName<controls::DBGrid>(modal, u"dbgUsrs"_s);
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        test::typeText(grid->InplaceEditor(), name);
        test::pressKey(grid->InplaceEditor(), Qt::Key_Return);
        test::pressKey(grid, Qt::Key_Up); // back to the new row: its name goes into the titles
        test::pressKey(grid, Qt::Key_Down);
        QApplication::processEvents();
        width = modal->window()->frameGeometry().width();
    });
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Usr WHERE UsrNm = '%1'"_s.arg(name)).toInt64(), 1);
    EXPECT_LE(width, 1366);
}

TEST_F(FrmUsrsTest, NewUserGetsTheFirstRightAndNoPasswordAndEventsArePutBack)
{
    const auto afterScroll = dm.tbUsr.AfterScroll;
    const auto afterInsert = dm.tbUsr.AfterInsert;
    show([&](QWidget *modal) {
        test::findByName<QToolButton>(modal, u"btAddUsr"_s)->click();
        auto *grid = test::findByName<controls::DBGrid>(modal, u"dbgUsrs"_s);
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        test::typeText(grid->InplaceEditor(), u"Новый"_s);
        test::pressKey(grid->InplaceEditor(), Qt::Key_Return);
    });
    EXPECT_TRUE(gui.boxes.shown().empty());
    EXPECT_EQ(usrValue(u"Новый"_s, u"UsrPrm"_s), u"01"_s);
    EXPECT_TRUE(db.scalar(u"SELECT Enabled FROM Usr WHERE UsrNm = 'Новый'"_s).toBool());
    EXPECT_TRUE(db.scalar(u"SELECT UsrPwd FROM Usr WHERE UsrNm = 'Новый'"_s).isEmptyOrNull());
    EXPECT_TRUE(dm.tbUsr.AfterScroll == afterScroll);
    EXPECT_TRUE(dm.tbUsr.AfterInsert == afterInsert);
}
