/*
 * Tests TfrmHdBk, the reference-book window, over a fixture with two clients and two item types.
 * PickClnt shows it as a picker that returns the confirmed client's id, while ShowHdBk in browse
 * mode returns 0. ShowHdBkMenu opens a book with the user's rights, which switch the Add/Delete
 * buttons and the grid options; every showing must restore them, because one form object is
 * reused. Other tests cover adding a card's client, delete messages, the delayed quick find, the
 * 16×16 icon column with CSV export, and posting or dropping pending edits on close. `whileShown`
 * runs the modal call and drives the form while it is up.
 */
#include "ui/frmhdbk.h"

#include "core/blobpad.h"
#include "platform/dataset/memtable.h"

#include "controls/dbgrid.h"
#include "core/usrprm.h"
#include "ui/refbooks.h"
#include "uifixture.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include "controls/vemradblookupedit.h"
#include <QPushButton>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;

namespace {

class HdBk : public UiFixture
{
protected:
    void SetUp() override
    {
        // The rows are inserted before `open()`, so the data module's tables load them.
        UiFixture::SetUp();
        ivanov = db.client(u"Иванов Сергей"_s);
        petrova = db.client(u"Петрова Анна"_s);
        db.insert(u"DvcTp"_s, {{u"DvcTpNm"_s, u"Кольцо"_s}});
        db.insert(u"DvcTp"_s, {{u"DvcTpNm"_s, u"Серьги"_s}});
        open();
    }

    // Sets only the listed bits. An empty list gives a TUsrPrm with no restriction, as the "no
    // restriction" case uses.
    TUsrPrm rights(std::initializer_list<int> bits)
    {
        TUsrPrm prm;
        for (const int bit : bits)
            prm.SetBitN(bit, true);
        return prm;
    }

    /// Opens `book` from the reference-book menu and runs `drive` while it is shown.
    void whileMenuShown(THdBk book, const TUsrPrm &prm, const std::function<void()> &drive)
    {
        // The lambda returns 0 only because `whileShown` expects a result; the menu call's own
        // result is not checked.
        whileShown(
            frm,
            [&] {
                ShowHdBkMenu(frm, dm, book, prm);
                return 0;
            },
            drive);
    }

    int ivanov = 0, petrova = 0;
    // One form is reused across every showing in a test. This is why the rights test checks that
    // buttons and grid options return to their first state.
    TfrmHdBk frm;
};

TEST_F(HdBk, PickerReturnsTheClientConfirmedAndZeroOtherwise)
{
    struct Case
    {
        const char *name;
        std::function<void(TfrmHdBk &)> end;
        bool picks;
    };
    // The row is selected before each ending. Double click and OK return `petrova`; Cancel and the
    // close box return 0.
    const Case cases[] = {
        {"double click", [](TfrmHdBk &f) { doubleClickRow(f.dbg, rowOf(f.dbg, 0, u"Петрова Анна"_s), 0); }, true},
        {"OK", [](TfrmHdBk &f) { f.btOk->click(); }, true},
        {"Cancel", [](TfrmHdBk &f) { f.btCancel->click(); }, false},
        {"close box", [](TfrmHdBk &f) { f.close(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int picked = whileShown(
            frm, [&] { return PickClnt(frm, dm, TUsrPrm()); },
            [&] {
                EXPECT_TRUE(frm.pnlBtn->isVisible());
                EXPECT_EQ(frm.windowTitle(), u"Справочник: <Клиенты>"_s);
                clickRow(frm.dbg, rowOf(frm.dbg, 0, u"Петрова Анна"_s), 0);
                c.end(frm);
            });
        EXPECT_EQ(picked, c.picks ? petrova : 0);
    }

    // Browse mode returns 0 whatever the user confirms.
    const QVariant browsed = whileShown(
        frm,
        [&] { return frm.ShowHdBk(&dm.tbClnt, {u"Nm"_s}, {u"Наим./ФИО"_s}, u"Справочник: <Клиенты>"_s, u"ClntID"_s); },
        [&] {
            // Browse mode hides the OK/Cancel panel. The double click below still leaves the
            // result at 0.
            EXPECT_FALSE(frm.pnlBtn->isVisible());
            doubleClickRow(frm.dbg, rowOf(frm.dbg, 0, u"Иванов Сергей"_s), 0);
        });
    EXPECT_EQ(browsed.toInt(), 0);
}

TEST_F(HdBk, ClientRightsHoldFromTheMenuAndFromThePickers)
{
    struct Case
    {
        const char *name;
        std::initializer_list<int> bits;
        bool canEdit;
        bool canDelete;
    };
    const Case cases[] = {
        {"no restriction", {}, true, true},
        {"no deleting", {prmNoDelClnt}, true, false},
        {"no editing", {prmNoEdClnt}, false, true},
        {"neither", {prmNoDelClnt, prmNoEdClnt}, false, false},
    };
    // Options as first built, compared after every showing to prove the rights changed them only
    // while shown.
    const controls::DBGridOptions before = frm.dbg->Options();
    for (const Case &c : cases) {
        for (const bool picker : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (picker ? ", picker" : ", menu"));
            const TUsrPrm prm = rights(c.bits);
            // Besides the buttons and options, typing "Z" into Ivanov's cell must leave the table
            // in browse state when editing is withheld. The two Escapes back out of whatever edit
            // began, and the final name check in the database depends on nothing being posted.
            auto check = [&] {
                EXPECT_EQ(frm.btAdd->isEnabled(), c.canEdit);
                EXPECT_EQ(frm.btDel->isEnabled(), c.canDelete);
                EXPECT_EQ(bool(frm.dbg->Options() & controls::dgEditing), c.canEdit);
                EXPECT_EQ(bool(frm.dbg->Options() & controls::dgDisableInsert), !c.canEdit);
                EXPECT_EQ(bool(frm.dbg->Options() & controls::dgDisableDelete), !c.canDelete);
                // Typing into a cell changes nothing without the right to edit.
                clickRow(frm.dbg, rowOf(frm.dbg, 0, u"Иванов Сергей"_s), 0);
                test::typeText(frm.dbg, u"Z"_s);
                EXPECT_EQ(dm.tbClnt.State() != TDataSetState::dsBrowse, c.canEdit);
                test::pressKey(frm.dbg, Qt::Key_Escape);
                test::pressKey(frm.dbg, Qt::Key_Escape);
                // In the picker, OK confirms the selected row (Ivanov), so picking works even when
                // editing is forbidden.
                if (picker)
                    frm.btOk->click(); // picking stays possible
            };
            if (picker) {
                EXPECT_EQ(whileShown(
                              frm, [&] { return PickClnt(frm, dm, prm); }, check),
                          ivanov);
            } else {
                whileMenuShown(THdBk::Clnt, prm, check);
            }
            // After the window closes, the buttons are enabled again and the grid options equal
            // `before`, whatever rights the showing had.
            EXPECT_TRUE(frm.btAdd->isEnabled());
            EXPECT_TRUE(frm.btDel->isEnabled());
            EXPECT_EQ(frm.dbg->Options(), before);
        }
    }
    EXPECT_EQ(db.scalar(u"SELECT Nm FROM Clnt WHERE ClntID = %1"_s.arg(ivanov)).toString(), u"Иванов Сергей"_s);
}

TEST_F(HdBk, AddingTheCardsClientHonoursTheRights)
{
    // The no-edit right refuses with a message. The no-delete right still allows adding. A third
    // call with full rights finds the same name already there and returns false, so exactly one
    // row is stored.
    EXPECT_FALSE(AddClntToHB(nullptr, dm, rights({prmNoEdClnt}), u"Сидоров Илья"_s, u"ул. Мира, 1"_s, u"+7 900"_s));
    EXPECT_TRUE(AddClntToHB(nullptr, dm, rights({prmNoDelClnt}), u"Сидоров Илья"_s, u"ул. Мира, 1"_s, u"+7 900"_s));
    EXPECT_FALSE(AddClntToHB(nullptr, dm, TUsrPrm(), u"Сидоров Илья"_s, u"ул. Мира, 1"_s, u"+7 900"_s));
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Clnt WHERE Nm = 'Сидоров Илья'"_s).toInt64(), 1);
    EXPECT_EQ(gui.boxes.texts(),
              (QStringList{u"Нет прав на изменение справочника клиентов."_s, u"Добавлено в справочник."_s,
                           u"Такая запись уже есть в справочнике."_s}));
}

TEST_F(HdBk, AbortedDeletesStaySilentAndAFailedOneSpeaksOnce)
{
    // Deleting in the own-requisites book still asks for confirmation, then deletes nothing and
    // shows no further message. The final count of `slf = 1` rows proves the requisites survived.
    whileMenuShown(THdBk::Self, TUsrPrm(), [&] {
        gui.boxes.answer(gui::Button::Yes);
        frm.btDel->click(); // the own requisites are never deleted: a silent veto
    });
    // A throwing BeforeDelete makes the unit delete fail, which produces one error box quoting the
    // driver text. It is reset afterwards so later code deletes normally.
    dm.tbUnt.BeforeDelete = [](dataset::TDataSet &) { throw dbc::DbError(u"Запись заблокирована"_s); };
    db.insert(u"Unt"_s, {{u"UntNm"_s, u"шт."_s}});
    // Refresh is needed so the open table shows the unit just inserted.
    dm.tbUnt.Refresh();
    whileMenuShown(THdBk::Unt, TUsrPrm(), [&] {
        gui.boxes.answer(gui::Button::Yes);
        frm.btDel->click();
    });
    dm.tbUnt.BeforeDelete = nullptr;
    EXPECT_EQ(gui.boxes.texts(),
              (QStringList{u"Удалить запись ?"_s, u"Удалить запись ?"_s,
                           u"Невозможно удалить запись.\n\rДрайвер БД сообщает:\n\r Запись заблокирована"_s}));
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Clnt WHERE slf = 1"_s).toInt64(), 1);
}

TEST_F(HdBk, QuickFindStartsOnTheFirstColumnAndLookupColumnsSearchTheirTable)
{
    // The prices refer to type ids 1 and 2; the quick find below expects 2 to be "Серьги". The
    // database is reopened so the tables load these rows.
    db.insert(u"PrcWrk"_s, {{u"DvcTp"_s, 1}, {u"Prc"_s, Money::fromUnits(100)}});
    db.insert(u"PrcWrk"_s, {{u"DvcTp"_s, 2}, {u"Prc"_s, Money::fromUnits(200)}});
    dm.CloseDB();
    open();
    whileMenuShown(THdBk::PrcWrk, TUsrPrm(), [&] {
        // The label names the first column's title, and the lookup starts empty.
        EXPECT_EQ(frm.lbFind->text(), u"Быстрый поиск по  <Тип изделия>"_s);
        EXPECT_TRUE(frm.lcbHdBkFind->Text().isEmpty());
        test::focusTo(frm.lcbHdBkFind->Edit());
        // "рьг" lies inside "Серьги". Advancing the clock 500 ms lets the delayed search fire, and
        // Return then moves the price grid to the row with type 2.
        test::typeText(frm.lcbHdBkFind->Edit(), u"рьг"_s); // anywhere in the name
        gui.clock.advance(500);
        EXPECT_EQ(dm.tbDvcTp.FieldByName(u"DvcTpNm"_s).AsString(), u"Серьги"_s);
        test::pressKey(frm.lcbHdBkFind->Edit(), Qt::Key_Return);
        EXPECT_EQ(dm.tbPrcWrk.FieldByName(u"DvcTp"_s).AsInteger(), 2);
    });
    // A call without columns shows no quick-find box.
    whileShown(
        frm, [&] { return frm.ShowHdBk(&dm.tbUnt, {}, {}, u"Справочник"_s, u"UntID"_s); },
        [&] { EXPECT_FALSE(frm.lcbHdBkFind->isVisible()); });
    // The clients' quick find searches the grid's own rows.
    whileShown(
        frm, [&] { return PickClnt(frm, dm, TUsrPrm()); },
        [&] {
            // For clients the lookup searches tbClnt itself, so Return leaves Petrova as the
            // current client.
            test::focusTo(frm.lcbHdBkFind->Edit());
            test::typeText(frm.lcbHdBkFind->Edit(), u"Петрова Анна"_s);
            gui.clock.advance(500);
            test::pressKey(frm.lcbHdBkFind->Edit(), Qt::Key_Return);
            EXPECT_EQ(dm.tbClnt.FieldByName(u"ClntID"_s).AsInteger(), petrova);
            frm.btCancel->click();
        });
}

TEST_F(HdBk, IconColumnTakesSixteenBySixteenIconsOnlyAndExportWritesTheGrid)
{
    // In-memory table with a blob column for icons. CreateDataSet must run before records are
    // appended, and the name's semicolon forces the CSV export to quote it.
    dataset::TMemTable table(u"tbIco"_s);
    table.AddField(u"ID"_s, dataset::TFieldType::ftInteger);
    table.AddField(u"Nm"_s, dataset::TFieldType::ftString, 50);
    table.AddField(u"Ico"_s, dataset::TFieldType::ftBlob);
    table.CreateDataSet();
    table.AppendRecord({1, u"Лупа; 10x"_s});
    // Saves a red w×h ICO file in the test directory and returns its path, queued as the file
    // dialog's answer.
    auto icon = [&](int w, int h) {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(Qt::red);
        const QString path = db.dir() + u"/%1x%2.ico"_s.arg(w).arg(h);
        EXPECT_TRUE(img.save(path, "ICO"));
        return path;
    };
    const QString csv = db.dir() + u"/out.csv"_s;
    whileShown(
        frm,
        [&] {
            return frm.ShowHdBk(&table, {u"Nm"_s}, {u"Название"_s}, u"Инструмент"_s, u"ID"_s, {}, nullptr, {}, u"Ico"_s,
                                true);
        },
        [&] {
            // A double click on column 1 asks for an icon file. The 16×32 and 32×16 icons are each
            // refused with a message; only the 16×16 one is stored in the blob.
            for (const auto &[w, h] : {std::pair{16, 32}, std::pair{32, 16}, std::pair{16, 16}}) {
                gui.files.answer(icon(w, h));
                doubleClickRow(frm.dbg, 0, 1);
            }
            gui.files.answer(csv);
            frm.btExport->click();
        });
    EXPECT_FALSE(LoadBlob(table.FieldByName(u"Ico"_s)).isEmpty());
    EXPECT_EQ(gui.boxes.texts(),
              (QStringList{u"Поддерживаются только иконки размером 16x16 пикселей."_s,
                           u"Поддерживаются только иконки размером 16x16 пикселей."_s, u"Выгрузка завершена."_s}));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The export writes a UTF-8 byte order mark, the column title, CRLF line ends, and the
    // semicolon-bearing name in quotes.
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF") + u"Название\r\n\"Лупа; 10x\"\r\n"_s.toUtf8());
}

TEST_F(HdBk, ClosingPostsThePendingEdit)
{
    // Closing the window with an edit still open must post it to the database.
    whileMenuShown(THdBk::Clnt, TUsrPrm(), [&] {
        clickRow(frm.dbg, rowOf(frm.dbg, 0, u"Петрова Анна"_s), 0);
        typeCell(frm.dbg, u"Петрова Анна Ильинична"_s);
        frm.close();
    });
    EXPECT_EQ(db.scalar(u"SELECT Nm FROM Clnt WHERE ClntID = %1"_s.arg(petrova)).toString(),
              u"Петрова Анна Ильинична"_s);
}

// A client row appended with Down is dated at once (so it counts as changed), yet left blank it is not
// stored when the book closes.
TEST_F(HdBk, ARowAppendedWithDownAndLeftBlankIsNotStoredOnClose)
{
    whileMenuShown(THdBk::Clnt, TUsrPrm(), [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
        // Down on the last row appends a new row in insert state. Cancel then closes without
        // storing it and without a message, so the fixture's two non-own clients remain.
        clickRow(frm.dbg, frm.dbg->model()->rowCount() - 1, 0);
        test::pressKey(frm.dbg, Qt::Key_Down);
        ASSERT_EQ(dm.tbClnt.State(), TDataSetState::dsInsert);
        QTest::mouseClick(frm.btCancel, Qt::LeftButton);
    });
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Clnt WHERE slf = 0"_s).toInt64(), 2);
    EXPECT_EQ(gui.boxes.texts(), QStringList());
}

// The quick find moves the grid's own rows with the grid's display held back: the cell being typed is
// stored first.
TEST_F(HdBk, TheQuickFindStoresTheCellBeingTyped)
{
    // Two brands are added and the database reopened so tbBrnd loads them.
    db.insert(u"Brnd"_s, {{u"BrndNm"_s, u"Алмаз"_s}});
    db.insert(u"Brnd"_s, {{u"BrndNm"_s, u"Бриз"_s}});
    dm.CloseDB();
    open();
    whileMenuShown(THdBk::Brnd, TUsrPrm(), [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
        clickRow(frm.dbg, rowOf(frm.dbg, 0, u"Бриз"_s), 0);
        typeCell(frm.dbg, u"Бриз 2"_s);
        // The lookup button opens the quick find while "Бриз 2" is still being typed in the grid.
        // Once the delayed search moves to "Алмаз", the typed name is already in the database, and
        // closing stores no second copy.
        QTest::mouseClick(frm.lcbHdBkFind->Button(), Qt::LeftButton);
        test::typeText(frm.lcbHdBkFind->Edit(), u"Алм"_s);
        gui.clock.advance(500);
        ASSERT_EQ(dm.tbBrnd.FieldByName(u"BrndNm"_s).AsString(), u"Алмаз"_s);
        EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Brnd WHERE BrndNm = 'Бриз 2'"_s).toInt64(), 1);
        frm.close();
    });
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Brnd WHERE BrndNm = 'Бриз 2'"_s).toInt64(), 1);
}

} // namespace
