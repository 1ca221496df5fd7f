/*
 * Tests the tree-and-grid materials window TfrmTreeHB by simulating clicks, keys, drops and menu
 * choices, then checking both its widgets and the TMC table behind it. The TreeHB fixture builds a
 * small folder tree of materials in the test database. Each test opens the window through show(),
 * which passes a TTreeHBCall built by materials() to ShowTreeHB and runs the test's steps while
 * the window is up. Results come back in three ways: the value ShowTreeHB returns, the integers
 * the call's out-pointers fill (changed, CurIDOut), and rows read back with SQL after the window
 * closes. Message boxes are recorded in gui.boxes, and an answer is queued before the step that
 * asks the question.
 */
#include "ui/frmtreehb.h"

#include "controls/vemrarxdbgrid.h"
#include "ui/framdbimg.h"
#include "uifixture.h"

#include <QFile>
#include "controls/vemradblookupedit.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;

namespace {

// Grid column index of the name; the tests also use kNameCol - 1 as the article column, where
// typed text lands in TMCArt.
constexpr int kNameCol = 2; // "*", Артикул, Наименование, ...

class TreeHB : public UiFixture
{
protected:
    /// ДМ (class -3) → Золото → {Золото 585, Золото 750, Лом → {Слиток, Мелкий}}; ДК (class -2) → Рубин.
    void SetUp() override
    {
        // The base fixture must run first, because db, dm and gui come from it and the rows below
        // are inserted into its database.
        UiFixture::SetUp();
        // UpID 1 and ClsID 3 place this folder under an existing top folder of class 3. Later
        // tests depend on these keys: copying Золото must keep UpID 1 and ClsID 3.
        gold = folder(u"Золото"_s, 1, 3);
        // Inserted column by column rather than through db.material so it gets an article and a
        // description; the folder copy test checks that both, and its picture, are copied.
        au585 = db.insert(u"TMC"_s, {{u"TMCNm"_s, u"Золото 585"_s},
                                     {u"TMCArt"_s, u"AU585"_s},
                                     {u"UpID"_s, gold},
                                     {u"IsFld"_s, 0},
                                     {u"Ratio"_s, 0.585},
                                     {u"Dsc"_s, u"проба 585"_s}});
        au750 = db.material(u"Золото 750"_s, gold, 0.75);
        // Лом is a sub-folder of Золото and holds one element and one sub-folder. That gives the
        // drop test a subtree to refuse and the copy test a nested folder with two children.
        scrap = folder(u"Лом"_s, gold, 3);
        bar = db.material(u"Слиток"_s, scrap);
        small = folder(u"Мелкий"_s, scrap, 3);
        // Рубин sits directly in top folder 2. The tests show it by clicking the tree node ДК.
        ruby = db.material(u"Рубин"_s, 2, 0.2);
        // Opened only after every insert, so the data it loads already holds all seven rows above.
        open();
    }

    // Inserts a folder row (IsFld 1) under `up` with class `cls` and returns its key.
    int folder(const QString &nm, int up, int cls)
    {
        return db.insert(u"TMC"_s, {{u"TMCNm"_s, nm}, {u"UpID"_s, up}, {u"IsFld"_s, 1}, {u"ClsID"_s, cls}});
    }

    // Runs `drive` while the window is shown and returns whatever ShowTreeHB returned once `drive`
    // has closed it.
    int show(const TTreeHBCall &call, const std::function<void()> &drive)
    {
        return whileShown(
            frm, [&] { return frm.ShowTreeHB(call); }, drive);
    }

    TTreeHBCall materials(int initialID)
    {
        TTreeHBCall call;
        // Only the TTreeHBArgs base part of the call is overwritten. The out-pointers set
        // afterwards are not part of it, so they are not reset by this copy.
        static_cast<TTreeHBArgs &>(call) = dm.MatTreeHBArgs(initialID);
        // `changed` starts at -1, so a test can tell whether the window wrote it (0 or 1) or left
        // it untouched.
        call.ChangedOut = &changed;
        return call;
    }

    // Reads one column of one TMC row by key. A missing row or a NULL value gives 0, so 0 reads as
    // both "no parent" and "no such row".
    int column(const QString &table, const QString &col, int key)
    {
        const OleVariant v = db.scalar(u"SELECT [%1] FROM [%2] WHERE TMCID = %3"_s.arg(col, table).arg(key));
        return v.isEmptyOrNull() ? 0 : int(v.toInt64());
    }
    // 0 means the row sits at the top level (the tree node Все) or does not exist.
    int upOf(int key) { return column(u"TMC"_s, u"UpID"_s, key); }
    // Returns 0 when no row has that name; the tests use this to check that a row was deleted or
    // renamed.
    int keyNamed(const QString &nm)
    {
        const OleVariant v = db.scalar(u"SELECT TMCID FROM TMC WHERE TMCNm = :pNm"_s, {{u"pNm"_s, nm}});
        return v.isEmptyOrNull() ? 0 : int(v.toInt64());
    }

    /// Opens the tree menu on `item` as a right click does and chooses `action`.
    void menu(QTreeWidgetItem *item, QAction *action)
    {
        // The item is selected before the menu opens, because the menu's actions act on the
        // current tree item and its captions are built from it.
        clickNode(frm.tv, item);
        frm.pmtv->popup(QPoint(0, 0));
        action->trigger();
        // Hidden again so the next menu() call or popup starts from a closed menu.
        frm.pmtv->hide();
    }

    /// A grid row dropped on a folder of the tree.
    void dropOn(QTreeWidgetItem *item)
    {
        QMimeData mime;
        // The payload is the form's own address, so the form can recognise the drag as one of its
        // own grid rows. The row that moves is the grid's current row.
        mime.setData(u"application/x-gmr-treehb-row"_s, QByteArray::number(quintptr(&frm)));
        // Scrolled into view first, because visualItemRect gives an empty rectangle for an item
        // outside the viewport.
        frm.tv->scrollToItem(item);
        const QPointF at = frm.tv->visualItemRect(item).center();
        // A drag-enter is sent before the drop so the view accepts the drag; the drop alone would
        // find no accepted drag.
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(frm.tv->viewport(), &enter);
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(frm.tv->viewport(), &drop);
    }

    // Keys of the rows SetUp inserts, filled afresh before each test.
    int gold = 0, au585 = 0, au750 = 0, scrap = 0, bar = 0, small = 0, ruby = 0;
    int changed = -1;
    TfrmTreeHB frm;
};

TEST_F(TreeHB, PickReturnsTheElementAndNothingPickedIsZeroOrLess)
{
    // One way of ending the window. `picks` means the result must be au750, the row selected
    // before the end; otherwise the result must be `want`.
    struct Case
    {
        const char *name;
        int initialID;
        std::function<void(TfrmTreeHB &)> end;
        bool picks;
        int want;
    };
    // InitialID 0 opens the window for picking. InitialID -1 opens it for browsing: the button
    // panel is hidden and closing returns -1. Example: "Cancel" gives 0 and "browse mode" gives
    // -1, while "OK" returns the key of Золото 750.
    const Case cases[] = {
        {"double click", 0,
         [](TfrmTreeHB &f) { doubleClickRow(f.dbg, rowOf(f.dbg, kNameCol, u"Золото 750"_s), kNameCol); }, true, 0},
        {"OK", 0, [](TfrmTreeHB &f) { f.btOk->click(); }, true, 0},
        {"Cancel", 0, [](TfrmTreeHB &f) { f.btCancel->click(); }, false, 0},
        {"close box", 0, [](TfrmTreeHB &f) { f.close(); }, false, 0},
        {"browse mode", -1, [](TfrmTreeHB &f) { f.close(); }, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int result = show(materials(c.initialID), [&] {
            clickNode(frm.tv, node(frm.tv, u"Золото"_s));
            clickRow(frm.dbg, rowOf(frm.dbg, kNameCol, u"Золото 750"_s), kNameCol);
            EXPECT_EQ(frm.pnlBtn->isVisible(), c.initialID >= 0);
            c.end(frm);
        });
        EXPECT_EQ(result, c.picks ? au750 : c.want);
    }
}

TEST_F(TreeHB, MaterialPriceRowPicksItsMaterialInTheTreeWindow)
{
    // While the window is linked to dm, appending a price row opens it; the opener returns 0
    // because the window is shown by Append, not by ShowTreeHB.
    dm.SetTreeHBLink(&frm);
    whileShown(
        frm,
        [&] {
            dm.tbPrcTMC.Append();
            return 0;
        },
        [&] {
            clickNode(frm.tv, node(frm.tv, u"ДК"_s));
            doubleClickRow(frm.dbg, rowOf(frm.dbg, kNameCol, u"Рубин"_s), kNameCol);
        });
    // Picking by double click leaves the price row still being inserted, now holding the chosen
    // material's key.
    ASSERT_EQ(dm.tbPrcTMC.State(), TDataSetState::dsInsert);
    EXPECT_EQ(dm.tbPrcTMC.FieldByName(u"TMC"_s).AsInteger(), ruby);
    // Cancelled so the next Append starts from browse mode.
    dm.tbPrcTMC.Cancel();

    whileShown(
        frm,
        [&] {
            dm.tbPrcTMC.Append();
            return 0;
        },
        [&] { frm.btCancel->click(); });
    // Cancelling the window also cancels the price row that opened it.
    EXPECT_EQ(dm.tbPrcTMC.State(), TDataSetState::dsBrowse);
    // Unlinked so that appends in later tests do not open the window.
    dm.SetTreeHBLink(nullptr);
}

TEST_F(TreeHB, OpensOnTheInitialRecordsFolderAndGivesTheDatasetBack)
{
    // The dataset's handlers, filter text and filter flag are saved so the test can check
    // afterwards that the window restores each of them.
    const auto afterScroll = dm.tbTMC.AfterScroll;
    const auto beforePost = dm.tbTMC.BeforePost;
    dm.tbTMC.SetFilter(u"TMCID > 0"_s);
    dm.tbTMC.SetFiltered(false);

    int current = 0;
    TTreeHBCall call = materials(au750);
    call.CurIDOut = &current;
    show(call, [&] {
        ASSERT_TRUE(frm.tv->currentItem());
        EXPECT_EQ(frm.tv->currentItem()->text(0), u"Золото"_s);
        EXPECT_EQ(dm.tbTMC.FieldByName(u"TMCID"_s).AsInteger(), au750);
        // Opening on au750 shows its folder Золото, with the record of au750 current in the
        // dataset.
        EXPECT_EQ(dm.tbTMC.FetchAllAndCount(), 3); // Золото 585, Золото 750 and the folder Лом

        // OK on a folder row opens the folder and keeps the window open.
        clickRow(frm.dbg, rowOf(frm.dbg, kNameCol, u"Лом"_s), kNameCol);
        frm.btOk->click();
        EXPECT_TRUE(frm.isVisible());
        EXPECT_EQ(frm.tv->currentItem()->text(0), u"Лом"_s);
        EXPECT_EQ(dm.tbTMC.FetchAllAndCount(), 2);
        // btUp moves to the parent folder of the one shown.
        frm.btUp->click();
        EXPECT_EQ(frm.tv->currentItem()->text(0), u"Золото"_s);
        clickRow(frm.dbg, rowOf(frm.dbg, kNameCol, u"Золото 585"_s), kNameCol);
        frm.btCancel->click();
    });
    // CurIDOut is filled on Cancel as well, with the record current when the window closed.
    EXPECT_EQ(current, au585);
    // 0 because nothing was stored during the visit.
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(dm.tbTMC.AfterScroll == afterScroll);
    EXPECT_TRUE(dm.tbTMC.BeforePost == beforePost);
    EXPECT_EQ(dm.tbTMC.Filter(), u"TMCID > 0"_s);
    EXPECT_FALSE(dm.tbTMC.Filtered());
}

namespace {

// Counts the times a window was disabled or enabled again (each reaches every child widget).
class EnabledChanges final : public QObject
{
public:
    // Watches only `window`. Child widgets also receive EnabledChange, but they are not counted
    // here.
    explicit EnabledChanges(QWidget &window) : m_window(window) { window.installEventFilter(this); }
    // Detaches from the window, which outlives this local counter.
    ~EnabledChanges() override { m_window.removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::EnabledChange)
            ++count;
        // Returning false lets the event go on to the window unchanged.
        return false;
    }

private:
    QWidget &m_window;
};

} // namespace

TEST_F(TreeHB, BusySectionsDisableTheShownWindowOnceEach)
{
    EnabledChanges toggles(frm);
    int &count = toggles.count;
    show(materials(au750), [&] {
        // The window's constructor-time section runs while it is still hidden, so no enable change
        // is recorded.
        EXPECT_EQ(count, 0); // the opening's section runs before the window shows: nothing to disable
        EXPECT_TRUE(frm.isEnabled());
        EXPECT_EQ(frm.focusWidget(), frm.dbg);
        // Reset so that only the folder change below is counted.
        count = 0;
        clickNode(frm.tv, node(frm.tv, u"ДК"_s));
        EXPECT_EQ(dm.tbTMC.FetchAllAndCount(), 1); // Рубин
        // Two changes, disabled once and enabled once, show the folder load ran a single busy
        // section.
        EXPECT_EQ(count, 2);
        frm.btCancel->click();
    });
}

TEST_F(TreeHB, QuickFindMovesTheGridAndThePictureFollows)
{
    QDir().mkpath(AppPaths::matImgDir());
    // Only au585 gets a picture file, so the image pane can show a difference between au750 and
    // au585.
    QImage(8, 8, QImage::Format_RGB32).save(AppPaths::matImgDir() + u"/%1.jpg"_s.arg(au585), "JPEG");
    show(materials(au750), [&] {
        EXPECT_EQ(frm.lbFind->text(), u"Поиск по <Артикул>"_s);
        // The picture follows after a delay, so the fake clock is advanced before each check.
        gui.clock.advance(300);
        // au750 has no file, so the pane shows the no-photo icon.
        EXPECT_EQ(frm.framImg->ShownIcon(), TframDBImg::isNoFoto);
        test::focusTo(frm.lcbFind->Edit());
        test::typeText(frm.lcbFind->Edit(), u"585"_s);
        gui.clock.advance(500);
        // After the quick find moves to au585, its picture is still loading when checked.
        EXPECT_EQ(frm.framImg->ShownIcon(), TframDBImg::isBusy);
        test::pressKey(frm.lcbFind->Edit(), Qt::Key_Return);
        EXPECT_EQ(dm.tbTMC.FieldByName(u"TMCID"_s).AsInteger(), au585);
        gui.clock.advance(300);
        // Once the picture file of au585 is loaded, no icon is shown in its place.
        EXPECT_EQ(frm.framImg->ShownIcon(), -1);
    });
}

TEST_F(TreeHB, TitlesSortDataColumnsAndOneColumnStaysVisible)
{
    show(materials(-1), [&] {
        clickNode(frm.tv, node(frm.tv, u"Золото"_s));
        auto clickTitle = [&](int column) {
            QHeaderView *header = frm.dbg->horizontalHeader();
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        // Column 4 is a lookup column, so clicking its title leaves the dataset unsorted.
        clickTitle(4); // a lookup column cannot be sorted by
        EXPECT_TRUE(dm.tbTMC.SortedFields().isEmpty());
        clickTitle(2);
        EXPECT_EQ(dm.tbTMC.SortedFields(), u"TMCNm"_s);
        EXPECT_EQ(frm.dbg->ColumnSortMarker(2), controls::SortMarker::smUp);
        EXPECT_TRUE(frm.dbg->Column(2).Color.isValid());
        EXPECT_FALSE(frm.dbg->Column(1).Color.isValid());
        // Sorted by name ascending, Золото 585 comes before Золото 750 and Лом.
        EXPECT_EQ(frm.dbg->model()->index(0, kNameCol).data().toString(), u"Золото 585"_s);

        // Every column box from 1 onward is clicked. Each click hides one column until only the
        // last is left, and that last click is refused.
        for (int c = 1; c < frm.dbg->ColumnCount(); ++c)
            test::findByName<QCheckBox>(&frm, u"cbCol_"_s + QString::number(c))->click();
        const int last = frm.dbg->ColumnCount() - 1;
        EXPECT_TRUE(test::findByName<QCheckBox>(&frm, u"cbCol_"_s + QString::number(last))->isChecked());
        EXPECT_TRUE(frm.dbg->Column(last).Visible);
        EXPECT_FALSE(frm.dbg->Column(1).Visible);
    });
    // The refusal is reported once, for the last box.
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"Должна быть видима минимум одна колонка."_s});
    // The sort order is stored on the shared dataset, so it is cleared for later tests.
    dm.tbTMC.SetSortedFields({});
}

TEST_F(TreeHB, GridRowsFollowTheFolderRules)
{
    show(materials(-1), [&] {
        clickNode(frm.tv, node(frm.tv, u"Лом"_s));
        // A new row is an element of the folder shown.
        frm.btAdd->click();
        // Adding starts an insert in the folder shown (Лом); the asserts after the window closes
        // check that the new row's parent is that folder.
        ASSERT_EQ(dm.tbTMC.State(), TDataSetState::dsInsert);
        test::pressKey(frm.dbg, Qt::Key_Tab);
        typeCell(frm.dbg, u"Проволока\n"_s);

        // A folder's name is changed from the tree only, and a folder is deleted from the tree only.
        clickRow(frm.dbg, rowOf(frm.dbg, kNameCol, u"Мелкий"_s), kNameCol);
        // Typing on a folder row does not start an edit; the row stays in browse mode and a
        // message is shown.
        test::typeText(frm.dbg, u"X"_s);
        EXPECT_EQ(dm.tbTMC.State(), TDataSetState::dsBrowse);
        frm.btDel->click();
        // An element is deleted after its question.
        gui.boxes.answer(gui::Button::Yes);
        clickRow(frm.dbg, rowOf(frm.dbg, kNameCol, u"Слиток"_s), kNameCol);
        frm.btDel->click();
    });
    const int wire = keyNamed(u"Проволока"_s);
    ASSERT_NE(wire, 0);
    EXPECT_EQ(upOf(wire), scrap);
    EXPECT_EQ(column(u"TMC"_s, u"IsFld"_s, wire), 0);
    // The folder Мелкий survives its delete attempt because the grid refuses to delete folders.
    EXPECT_EQ(keyNamed(u"Мелкий"_s), small);
    EXPECT_EQ(keyNamed(u"Слиток"_s), 0);
    EXPECT_EQ(
        gui.boxes.texts(),
        (QStringList{u"Для переименования папки воспользуйтесь контекстным меню дерева папок."_s,
                     u"Для удаления папки воспользуйтесь контекстным меню дерева папок."_s, u"Удалить <Слиток> ?"_s}));
    // 1 because the window stored changes: one row added and one deleted.
    EXPECT_EQ(changed, 1);
}

TEST_F(TreeHB, ReadOnlyWindowRefusesEveryChange)
{
    TTreeHBCall call = materials(-1);
    // Editable 0 opens the window read-only.
    call.Editable = 0;
    show(call, [&] {
        clickNode(frm.tv, node(frm.tv, u"Золото"_s));
        EXPECT_FALSE(frm.btAdd->isEnabled());
        EXPECT_FALSE(frm.btDel->isEnabled());
        EXPECT_FALSE(frm.framImg->btLoadFoto->isEnabled());
        clickRow(frm.dbg, rowOf(frm.dbg, kNameCol, u"Золото 750"_s), kNameCol);
        // Neither Insert nor typing starts an edit in a read-only window.
        test::pressKey(frm.dbg, Qt::Key_Insert);
        EXPECT_EQ(dm.tbTMC.State(), TDataSetState::dsBrowse);
        test::typeText(frm.dbg, u"Y"_s);
        EXPECT_EQ(dm.tbTMC.State(), TDataSetState::dsBrowse);
        frm.pmtv->popup(QPoint(0, 0));
        EXPECT_FALSE(frm.miNewNode->isEnabled());
        EXPECT_FALSE(frm.miDelNode->isEnabled());
        frm.pmtv->hide();
    });
    EXPECT_EQ(changed, 0);
    // The row count is unchanged from the state after SetUp, so nothing was inserted or deleted.
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM TMC"_s).toInt64(), 10);
}

TEST_F(TreeHB, FolderMenuCreatesRenamesCopiesAndDeletes)
{
    QDir().mkpath(AppPaths::matImgDir());
    const QString picture = AppPaths::matImgDir() + u"/%1.jpg"_s.arg(au585);
    QImage(8, 8, QImage::Format_RGB32).save(picture, "JPEG");

    show(materials(-1), [&] {
        // Все is the root; only creating a folder is allowed there, so the other three actions are
        // disabled.
        QTreeWidgetItem *root = node(frm.tv, u"Все"_s);
        clickNode(frm.tv, root);
        frm.pmtv->popup(QPoint(0, 0));
        EXPECT_EQ(frm.miNewNode->text(), u"Создать папку вложенную в <Все>"_s);
        EXPECT_TRUE(frm.miNewNode->isEnabled());
        EXPECT_FALSE(frm.miRenNode->isEnabled());
        EXPECT_FALSE(frm.miCopyNode->isEnabled());
        EXPECT_FALSE(frm.miDelNode->isEnabled());
        frm.pmtv->hide();

        // Create: stored at once as "Новый", then named in place.
        menu(node(frm.tv, u"ДМ"_s), frm.miNewNode);
        // The new folder is stored at once under the name Новый, before it is renamed.
        EXPECT_EQ(keyNamed(u"Новый"_s) != 0, true);
        QLineEdit *editor = frm.tv->findChild<QLineEdit *>();
        ASSERT_TRUE(editor);
        // Selecting the whole text first lets the typed name replace Новый instead of being added
        // to it.
        editor->selectAll();
        test::typeText(editor, u"Платина\n"_s);
        QApplication::processEvents(); // the tree stores an in-place edit once its editor has closed
        EXPECT_NE(keyNamed(u"Платина"_s), 0);

        // Copy: the folder with its sub-folders and copies of its elements, pictures included.
        gui.boxes.answer(gui::Button::Yes);
        menu(node(frm.tv, u"Золото"_s), frm.miCopyNode);
        EXPECT_EQ(frm.tv->findItems(u"Золото(копия)"_s, Qt::MatchExactly | Qt::MatchRecursive).size(), 1);

        // Delete: refused while anything is inside; an empty folder goes with its node.
        menu(node(frm.tv, u"Золото"_s), frm.miDelNode);
        gui.boxes.answer(gui::Button::Yes);
        menu(node(frm.tv, u"Платина"_s), frm.miDelNode);
        EXPECT_TRUE(frm.tv->findItems(u"Платина"_s, Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
        // After its node is deleted, the current node moves to ДМ, the parent of Платина.
        EXPECT_EQ(frm.tv->currentItem()->text(0), u"ДМ"_s);
    });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(keyNamed(u"Новый"_s), 0);
    EXPECT_EQ(keyNamed(u"Платина"_s), 0); // created, renamed, then deleted

    const int copy = keyNamed(u"Золото(копия)"_s);
    ASSERT_NE(copy, 0);
    // The copy keeps the parent and class of Золото (UpID 1, ClsID 3).
    EXPECT_EQ(upOf(copy), 1);
    EXPECT_EQ(column(u"TMC"_s, u"ClsID"_s, copy), 3);
    // Three children are copied: Золото 585, Золото 750 and the folder Лом.
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM TMC WHERE UpID = %1"_s.arg(copy)).toInt64(), 3);
    const int au585Copy = int(
        db.scalar(u"SELECT TMCID FROM TMC WHERE UpID = %1 AND TMCArt = 'AU585'"_s.arg(copy)).toInt64());
    // The copied element gets a new key; its description, name and picture file are carried over
    // under that key.
    ASSERT_NE(au585Copy, au585);
    EXPECT_EQ(db.scalar(u"SELECT Dsc FROM TMC WHERE TMCID = %1"_s.arg(au585Copy)).toString(), u"проба 585"_s);
    EXPECT_EQ(db.scalar(u"SELECT TMCNm FROM TMC WHERE TMCID = %1"_s.arg(au585Copy)).toString(), u"Золото 585"_s);
    EXPECT_TRUE(QFile::exists(AppPaths::matImgDir() + u"/%1.jpg"_s.arg(au585Copy)));
    const int scrapCopy = int(
        db.scalar(u"SELECT TMCID FROM TMC WHERE UpID = %1 AND TMCNm = 'Лом'"_s.arg(copy)).toInt64());
    // The copied sub-folder is a new row whose children are copies of Слиток and Мелкий.
    EXPECT_NE(scrapCopy, scrap);
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM TMC WHERE UpID = %1"_s.arg(scrapCopy)).toInt64(), 2);
    EXPECT_EQ(gui.boxes.texts(),
              (QStringList{u"Копировать папку <Золото> и ее содержимое?"_s,
                           u"Невозможно удалить <Золото>. Имеются вложенные элементы."_s, u"Удалить <Платина>."_s}));
}

TEST_F(TreeHB, DroppedRowsMoveAndFoldersTakeTheirNewClass)
{
    show(materials(-1), [&] {
        // An element onto another folder; onto its own folder nothing happens.
        clickNode(frm.tv, node(frm.tv, u"ДК"_s));
        clickRow(frm.dbg, rowOf(frm.dbg, kNameCol, u"Рубин"_s), kNameCol);
        // Dropping the row on its own folder changes nothing; the drop on Золото then moves Рубин.
        dropOn(node(frm.tv, u"ДК"_s));
        dropOn(node(frm.tv, u"Золото"_s));
        // ДК is still the folder shown, and Рубин has left it.
        EXPECT_EQ(dm.tbTMC.FetchAllAndCount(), 0); // the row has left the folder shown

        // A folder onto itself or into its own subtree is refused.
        clickNode(frm.tv, node(frm.tv, u"Золото"_s));
        clickRow(frm.dbg, rowOf(frm.dbg, kNameCol, u"Лом"_s), kNameCol);
        // Dropping Лом onto itself and onto Мелкий inside it are both refused, one message each.
        dropOn(node(frm.tv, u"Лом"_s));
        dropOn(node(frm.tv, u"Мелкий"_s));
        // A folder into another class: it and every folder below take the new class.
        dropOn(node(frm.tv, u"ДК"_s));
        EXPECT_EQ(node(frm.tv, u"Лом"_s)->parent()->text(0), u"ДК"_s);
        // A class folder stays where it is; an element may go to the top level.
        clickNode(frm.tv, node(frm.tv, u"Все"_s));
        clickRow(frm.dbg, rowOf(frm.dbg, kNameCol, u"ДМ"_s), kNameCol);
        // ДМ (key 1) stays at the top level even when dropped onto ДК.
        dropOn(node(frm.tv, u"ДК"_s));
        clickNode(frm.tv, node(frm.tv, u"Лом"_s));
        clickRow(frm.dbg, rowOf(frm.dbg, kNameCol, u"Слиток"_s), kNameCol);
        // Dropping on Все sets UpID to 0, the top level.
        dropOn(node(frm.tv, u"Все"_s));
    });
    EXPECT_EQ(upOf(ruby), gold);
    EXPECT_EQ(upOf(scrap), 2);
    EXPECT_EQ(column(u"TMC"_s, u"ClsID"_s, scrap), 2);
    EXPECT_EQ(column(u"TMC"_s, u"ClsID"_s, small), 2);
    EXPECT_EQ(upOf(small), scrap);
    EXPECT_EQ(upOf(1), 0);
    EXPECT_EQ(upOf(bar), 0);
    EXPECT_EQ(gui.boxes.texts(), (QStringList{u"Нельзя переместить папку саму в себя."_s,
                                              u"Нельзя переместить папку во вложенную в неё папку."_s}));
}

} // namespace

TEST_F(TreeHB, ARowAppendedWithDownAndLeftBlankIsNotStored)
{
    const auto elements = [&] { return db.scalar(u"SELECT Count(*) FROM TMC"_s).toInt64(); };
    const qint64 before = elements();
    // Down on the last row of the folder "Лом" appends a row.
    const auto appendRow = [&] {
        // Waiting for activation so the key presses reach the grid; an ASSERT failure here only
        // leaves the lambda.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
        clickNode(frm.tv, node(frm.tv, u"Лом"_s));
        clickRow(frm.dbg, 0, kNameCol);
        // Ctrl+End goes to the last row, and Down there appends a new empty row.
        test::pressKey(frm.dbg, Qt::Key_End, Qt::ControlModifier);
        test::pressKey(frm.dbg, Qt::Key_Down);
        ASSERT_EQ(dm.tbTMC.State(), TDataSetState::dsInsert);
    };
    struct Case
    {
        const char *name;
        std::function<void(TfrmTreeHB &)> leave;
    };
    // Each case leaves the blank new row a different way; in every case the row must be dropped
    // rather than stored.
    const Case cases[] = {
        {"another folder clicked", [&](TfrmTreeHB &f) { clickNode(f.tv, node(f.tv, u"Золото"_s)); }},
        {"the row above clicked", [&](TfrmTreeHB &f) { clickRow(f.dbg, 0, kNameCol); }},
        {"OK", [](TfrmTreeHB &f) { QTest::mouseClick(f.btOk, Qt::LeftButton); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(materials(-1), [&] {
            appendRow();
            c.leave(frm);
            EXPECT_EQ(dm.tbTMC.State(), TDataSetState::dsBrowse);
        });
        EXPECT_EQ(elements(), before);
    }

    // Typed into, the row is stored.
    show(materials(-1), [&] {
        appendRow();
        // The appended row is the last one, so the name is typed into it before the folder change
        // that stores it.
        clickRow(frm.dbg, frm.dbg->model()->rowCount() - 1, kNameCol);
        typeCell(frm.dbg, u"Опилки"_s);
        clickNode(frm.tv, node(frm.tv, u"Золото"_s));
    });
    EXPECT_EQ(elements(), before + 1);
    EXPECT_EQ(upOf(keyNamed(u"Опилки"_s)), scrap);
}

// At its opening size the materials window shows every column and every column box without scrolling, and
// the quick-find caption keeps its colon beside it.
TEST_F(TreeHB, TheMaterialsWindowShowsEveryColumnAtItsOpeningSize)
{
    show(materials(au585), [&] {
        // Lets pending layout finish so the sizes read below are final.
        QApplication::processEvents();
        EXPECT_FALSE(frm.dbg->horizontalScrollBar()->isVisible());
        const int right = frm.pnldbg->mapTo(&frm, QPoint(frm.pnldbg->width(), 0)).x();
        // Seven column boxes are expected, and each must end inside the right edge of the grid
        // panel.
        const auto boxes = frm.tbColsSel->findChildren<QCheckBox *>();
        EXPECT_EQ(boxes.size(), 7);
        for (const QCheckBox *box : boxes)
            EXPECT_LE(box->mapTo(&frm, QPoint(box->width(), 0)).x(), right) << box->text().toStdString();
        // The gap between the quick-find caption and the label after it is at most 2 pixels.
        EXPECT_LE(frm.lbFind1->x() - (frm.lbFind->x() + frm.lbFind->width()), 2);
    });
}

// The widths follow the folder opened: a long element name below folders of short names is shown whole.
TEST_F(TreeHB, ColumnsAreRefittedToTheRowsOfTheFolderOpened)
{
    const QString longName = u"Слиток серебряный аффинированный"_s;
    db.material(longName, scrap);
    // Refreshed so the dataset sees the row inserted after SetUp.
    dm.tbTMC.Refresh();
    show(materials(-1), [&] {
        const int opening = frm.dbg->Column(kNameCol).Width;
        const int need = QFontMetrics(frm.dbg->font()).horizontalAdvance(longName);
        // Checks that the opening folder does not already show the long name; otherwise the test
        // would prove nothing.
        ASSERT_LT(opening, need) << "the opening folder already holds the long name";
        clickNode(frm.tv, node(frm.tv, u"Лом"_s));
        EXPECT_GE(frm.dbg->Column(kNameCol).Width, need);
        // Both the stored column width and the view's actual width must have grown.
        EXPECT_GE(frm.dbg->columnWidth(kNameCol), need);
        clickNode(frm.tv, node(frm.tv, u"ДК"_s));
        // Opening ДК narrows the column again, since its rows are shorter.
        EXPECT_LT(frm.dbg->Column(kNameCol).Width, need) << "refitted to the next folder too";
    });
}

// A name typed into an element's open cell is stored whatever the user does next in the window: another
// column shown or hidden, another folder chosen.
TEST_F(TreeHB, AValueTypedIntoTheOpenCellSurvivesAColumnChoiceAFolderChangeAndTheQuickFind)
{
    // Read from the database, so it shows what was stored rather than what the grid displays.
    const auto nameOf = [&] { return db.scalar(u"SELECT TMCNm FROM TMC WHERE TMCID = %1"_s.arg(au750)).toString(); };
    struct Case
    {
        const char *name;
        QString typed;
        std::function<void(TfrmTreeHB &)> next;
    };
    // The cases run one after another on the same database, so each finds the row by the name the
    // previous case stored.
    const Case cases[] = {
        {"a column hidden, then OK", u"Золото 750 М"_s,
         [](TfrmTreeHB &f) {
             QTest::mouseClick(test::findByName<QCheckBox>(&f, u"cbCol_1"_s), Qt::LeftButton, {}, QPoint(5, 5));
             QTest::mouseClick(f.btOk, Qt::LeftButton);
         }},
        {"another folder", u"Золото 750 Л"_s, [&](TfrmTreeHB &f) { clickNode(f.tv, node(f.tv, u"Лом"_s)); }},
        {"the quick find", u"Золото 750 П"_s,
         [&](TfrmTreeHB &f) {
             test::focusTo(f.lcbFind->Edit());
             test::typeText(f.lcbFind->Edit(), u"585"_s);
             gui.clock.advance(500);
             EXPECT_EQ(dm.tbTMC.FieldByName(u"TMCID"_s).AsInteger(), au585);
             // The name is already stored by the time the quick find moves the grid to au585.
             EXPECT_EQ(nameOf(), u"Золото 750 П"_s);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(materials(-1), [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
            clickNode(frm.tv, node(frm.tv, u"Золото"_s));
            clickRow(frm.dbg, rowOf(frm.dbg, kNameCol, nameOf()), kNameCol);
            // F2 opens the in-place editor on the name cell.
            test::pressKey(frm.dbg, Qt::Key_F2);
            QLineEdit *editor = qobject_cast<QLineEdit *>(frm.dbg->InplaceEditor());
            ASSERT_TRUE(editor);
            editor->selectAll();
            test::typeText(editor, c.typed);
            c.next(frm);
        });
        EXPECT_EQ(nameOf(), c.typed);
    }
}

// A folder's other fields may be typed in the grid; its name may not. What counts is what was typed, not the
// column the person left selected before OK: an article typed and then left for the name column is stored,
// a name typed after the row went into edit from its article is refused aloud and the row taken back.
TEST_F(TreeHB, AFolderKeepsTheArticleTypedAndRefusesANewNameWhateverColumnIsLeftSelected)
{
    const auto textOf = [&](const QString &col) {
        return db.scalar(u"SELECT [%1] FROM TMC WHERE TMCID = %2"_s.arg(col).arg(scrap)).toString();
    };
    show(materials(-1), [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
        clickNode(frm.tv, node(frm.tv, u"Золото"_s));
        const int row = rowOf(frm.dbg, kNameCol, u"Лом"_s);
        // The row is entered through its article column, one to the left of the name.
        clickRow(frm.dbg, row, kNameCol - 1);
        typeCell(frm.dbg, u"ЛОМ-1"_s);
        // Tab moves to the name column, so OK is pressed with the name column selected, though
        // only the article was typed.
        test::pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(frm.dbg->SelectedIndex(), kNameCol);
        QTest::mouseClick(frm.btOk, Qt::LeftButton);
        EXPECT_EQ(dm.tbTMC.State(), TDataSetState::dsBrowse);
        // The article is stored without any message, because no name was typed.
        EXPECT_TRUE(gui.boxes.texts().isEmpty());

        // OK on a folder row opened Лом, so Золото is chosen again to show the row.
        clickNode(frm.tv, node(frm.tv, u"Золото"_s)); // OK on a folder row opened the folder
        clickRow(frm.dbg, row, kNameCol - 1);
        typeCell(frm.dbg, u"ЛОМ-2"_s);
        test::pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        // Typing a folder name is refused with a message and the row's edit is cancelled, so ЛОМ-2
        // typed before it is not stored either.
        typeCell(frm.dbg, u"Лом новый\n"_s);
        QTest::mouseClick(frm.btOk, Qt::LeftButton);
        EXPECT_EQ(dm.tbTMC.State(), TDataSetState::dsBrowse);
    });
    EXPECT_EQ(textOf(u"TMCArt"_s), u"ЛОМ-1"_s);
    EXPECT_EQ(textOf(u"TMCNm"_s), u"Лом"_s);
    // Only the second visit produced a message; the first left the list empty.
    EXPECT_EQ(gui.boxes.texts(),
              QStringList{u"Для переименования папки воспользуйтесь контекстным меню дерева папок."_s});
}
