// The users and rights window over the users table.
#include "ui/frmusrs.h"

#include "controls/dbgrid.h"
#include "support/widgettest.h"
#include "appfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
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

    /// A mouse click on the cell in `column` of the row of `user`.
    static void clickCell(QAbstractItemView *grid, const QString &user, int column)
    {
        const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, user, 1,
                                                           Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << "no user " << user.toStdString();
        const QModelIndex at = found.front().siblingAtColumn(column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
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

// What is typed into the grid's open editor and left there (no Tab, no Enter) is stored when OK is clicked:
// the click takes the focus from the editor, and the window's end lets go of the grid.
TEST_F(FrmUsrsTest, TextLeftInTheOpenEditorIsStoredByOk)
{
    struct Case
    {
        const char *name;
        std::function<void(controls::DBGrid *)> type;
        QString user, column, want; ///< the stored value of `column` of `user` afterwards (a password: its text)
    };
    const auto openCell = [](controls::DBGrid *grid, const QString &user, int column) {
        clickCell(grid, user, column);
        test::typeText(grid, u"s"_s); // the first key opens the editor with it
    };
    const Case cases[] = {
        {"a new user's password",
         [](controls::DBGrid *grid) {
             QTest::mouseClick(test::findByName<QToolButton>(grid->window(), u"btAddUsr"_s), Qt::LeftButton);
             test::typeText(grid->InplaceEditor(), u"u2"_s);
             test::pressKey(grid->InplaceEditor(), Qt::Key_Tab);
             test::typeText(grid, u"p2"_s);
         },
         u"u2"_s, u"UsrPwd"_s, u"p2"_s},
        {"a stored user's password",
         [&](controls::DBGrid *grid) {
             openCell(grid, u"Мастер"_s, 1);
             test::typeText(grid->InplaceEditor(), u"ecret9"_s);
         },
         u"Мастер"_s, u"UsrPwd"_s, u"secret9"_s},
        {"a stored user's name",
         [&](controls::DBGrid *grid) {
             openCell(grid, u"Мастер"_s, 0);
             test::typeText(grid->InplaceEditor(), u"мастер"_s);
         },
         u"sмастер"_s, u"UsrNm"_s, u"sмастер"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmUsrs frm;
        const test::ModalAction act([&](QWidget *modal) {
            auto *grid = test::findByName<controls::DBGrid>(modal, u"dbgUsrs"_s);
            c.type(grid);
            ASSERT_NE(grid->InplaceEditor(), nullptr) << "the text is still in the editor";
            QTest::mouseClick(test::findByName<QPushButton>(modal, u"btOk"_s), Qt::LeftButton);
        });
        frm.ShowUsrs(dm.tbUsr, u"UsrPrm"_s);
        ASSERT_TRUE(act.done());
        EXPECT_TRUE(gui.boxes.shown().empty());
        const QString stored = usrValue(c.user, c.column);
        if (c.column == u"UsrPwd"_s)
            EXPECT_EQ(MatchUsrPwd(stored, c.want), TPwdMatch::Match) << stored.toStdString();
        else
            EXPECT_EQ(stored, c.want);
    }
}

// Another seat deletes the row shown here; a tick on it cannot be stored, and the rows read again put
// another user's row current: the rights list shows that user's rights, and the next tick changes only them.
TEST_F(FrmUsrsTest, AfterARefusedTickTheRightsListFollowsTheRowTheRefreshMadeCurrent)
{
    addUser(u"Кассир"_s, nullptr, u"05"_s);
    dm.tbUsr.Refresh();
    show([&](QWidget *modal) {
        auto *grid = test::findByName<controls::DBGrid>(modal, u"dbgUsrs"_s);
        auto *cgPrm = test::findByName<QListWidget>(modal, u"cgPrm"_s);
        clickCell(grid, u"Кассир"_s, 0);
        ASSERT_EQ(dm.tbUsr.FieldByName(u"UsrNm"_s).AsString(), u"Кассир"_s);
        EXPECT_EQ(marks(cgPrm), u"x+.+x+.+.+"_s);
        db.exec(u"DELETE FROM Usr WHERE UsrNm = 'Кассир'"_s); // the other seat

        cgPrm->setCurrentRow(1);
        test::pressKey(cgPrm, Qt::Key_Space);
        ASSERT_EQ(gui.boxes.shown().size(), 1u);
        EXPECT_TRUE(gui.boxes.texts().front().startsWith(u"Не удалось сохранить изменения."_s));
        const QString current = dm.tbUsr.FieldByName(u"UsrNm"_s).AsString();
        ASSERT_EQ(current, u"Мастер"_s) << "the row before the deleted one";
        EXPECT_EQ(marks(cgPrm), u"x+.+.+.+.+"_s) << "Мастер's own rights, 01";
        EXPECT_TRUE(test::findByName<QWidget>(modal, u"gbPrm"_s)->property("title").toString().contains(current));

        cgPrm->setCurrentRow(3);
        test::pressKey(cgPrm, Qt::Key_Space);
        EXPECT_EQ(usrValue(u"Мастер"_s, u"UsrPrm"_s), u"09"_s);
    });
}
