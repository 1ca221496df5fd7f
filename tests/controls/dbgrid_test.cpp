/*
 * Tests DBGrid, a table view over the fixture's item dataset tbItm: the grid's row and the
 * dataset's record follow each other, in-place editors (text, lookup combo, pick list, ellipsis
 * button) write into fields, and keys, clicks and outside posts decide when a row is posted,
 * cancelled, appended or deleted. Grid's SetUp builds four columns on dsItm and gives the grid the
 * focus. type() then sends each character to whichever widget has the focus, so the editor opened
 * by the first key receives the rest. Further tests cover multi-select bookmarks, header sizing
 * and stacked titles, and scrolling. A standalone test checks pixel by pixel that
 * griddetail::paintViewItem draws as the style does. RowsWhileBoxShows records where the grid
 * stands while a refusal box is open.
 */
#include "controls/ctlfixture.h"
#include "controls/dbgrid.h"
#include "controls/griddelegate.h"
#include "controls/keylog.h"
#include "support/guifakes.h"
#include "support/widgettest.h"
#include "platform/base/dberror.h"
#include "platform/gui/messageboxes.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;
using controls::DBGrid;
using dataset::TDataSetState;

namespace {

class Grid : public CtlFixture
{
protected:
    void SetUp() override
    {
        grid = new DBGrid(&window);
        grid->setObjectName(u"dbg"_s);
        grid->resize(480, 280);
        // Columns 0 to 3 are Nm, Qnt, luTp and Flg; the tests choose cells by these indices.
        // Column 2 edits through a combo of types, and column 3 is boolean.
        grid->AddColumn(u"Nm"_s, u"Наименование"_s, 120);
        grid->AddColumn(u"Qnt"_s, u"Кол-во"_s, 60);
        grid->AddColumn(u"luTp"_s, u"Тип"_s, 100);
        grid->AddColumn(u"Flg"_s, u"Флаг"_s, 40);
        grid->SetDataSource(&dsItm);
        // The focus starts on the grid so that the first typed key opens an editor.
        test::focusTo(grid);
    }

    /// Types as the keyboard does: each key goes to the widget with the focus (the editor once it opened).
    void type(const QString &text)
    {
        for (const QChar ch : text) {
            // Falls back to the grid when nothing has the focus, so a key is never lost.
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
            test::typeText(target, QString(ch));
        }
    }

    QPoint cellCenter(int row, int column) const
    {
        // visualRect is in viewport coordinates, which is where the tests send their mouse clicks.
        return grid->visualRect(grid->model()->index(row, column)).center();
    }

    test::GuiFakes fakes;
    DBGrid *grid = nullptr;
};

} // namespace

// The dataset has three rows. RecNo counts from 1 and grid rows from 0, so the click on row 1
// gives RecNo 2, and Up then gives RecNo 1 at row 0.
TEST_F(Grid, CurrentRowFollowsDataSetBothWays)
{
    EXPECT_EQ(grid->currentIndex().row(), 0);
    tbItm.Last();
    EXPECT_EQ(grid->currentIndex().row(), 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(1, 1));
    EXPECT_EQ(tbItm.RecNo(), 2);
    // SelectedIndex is the current column: the click was on column 1.
    EXPECT_EQ(grid->SelectedIndex(), 1);
    test::pressKey(grid, Qt::Key_Up);
    EXPECT_EQ(tbItm.RecNo(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(Grid, PaintingAndScrollingDoNotMoveTheCursor)
{
    tbItm.EmptyTable();
    // With 200 rows, scrolling to the end and painting read rows far from the cursor.
    fillItems(200);
    tbItm.SetRecNo(5);
    int scrolls = 0;
    tbItm.AfterScroll = [&](dataset::TDataSet &) { ++scrolls; };
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    const QImage shot = grid->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Painting and the scroll bar read rows without firing AfterScroll and without moving off
    // record 5.
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(tbItm.RecNo(), 5);
    EXPECT_EQ(grid->model()->index(199, 0).data().toString(), u"Изделие 200"_s);
    // The lookup column resolves the type name for row 199 as well, although the dataset's cursor
    // is elsewhere.
    EXPECT_EQ(grid->model()->index(199, 2).data().toString(), u"Серьги"_s) << "lookup read for the row shown";
}

TEST_F(Grid, TypingInCellEditsRowAndLeavingRowPosts)
{
    grid->SetSelectedIndex(0);
    // The first typed key opens the editor and starts the dataset's edit; the rest go into the
    // editor.
    type(u"Брошь"_s);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsEdit);
    test::pressKey(grid->InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(nm(), u"Брошь"_s);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsEdit) << "Enter alone does not post";
    // Moving to another row is what posts.
    test::pressKey(grid, Qt::Key_Down);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
    tbItm.First();
    EXPECT_EQ(nm(), u"Брошь"_s);
}

TEST_F(Grid, PendingCellTextIsWrittenWhenTheDataSetPosts)
{
    grid->SetSelectedIndex(1);
    // The text is still in the open editor when Post is called directly, and Post writes it into
    // Qnt.
    type(u"42"_s);
    ASSERT_TRUE(tbItm.Post());
    EXPECT_EQ(tbItm.FieldByName(u"Qnt"_s).AsInteger(), 42);
}

TEST_F(Grid, EscapeDropsTypingThenCancelsTheEdit)
{
    grid->SetSelectedIndex(0);
    type(u"Цепочка"_s);
    // The first Escape drops only the editor's text; the row remains in dsEdit.
    test::pressKey(grid->InplaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsEdit);
    // The second Escape, now on the grid, cancels the edit, and the name is back to its stored
    // value.
    test::pressKey(grid, Qt::Key_Escape);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(nm(), u"Изделие 1"_s);
}

TEST_F(Grid, LookupColumnWritesTheKeyField)
{
    grid->SetSelectedIndex(2);
    test::pressKey(grid, Qt::Key_F2);
    auto *combo = qobject_cast<QComboBox *>(grid->InplaceEditor());
    ASSERT_NE(combo, nullptr);
    // The combo lists three types and starts on the row's current type.
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), u"Кольцо"_s);
    QTest::keyClick(combo, Qt::Key_Down);
    test::pressKey(combo, Qt::Key_Return);
    // Down chooses the next type. Return writes its key, 2, into TpID, and the column then shows
    // that key's name.
    EXPECT_EQ(tbItm.FieldByName(u"TpID"_s).AsInteger(), 2);
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), u"Серьги"_s);
}

TEST_F(Grid, PickListAndEllipsisEditors)
{
    grid->Column(0).PickList = QStringList{u"Кольцо обручальное"_s, u"Печатка"_s};
    grid->Column(1).ButtonStyle = controls::ColumnButtonStyle::cbsEllipsis;
    int clicks = 0;
    grid->OnEditButtonClick = [&](DBGrid &g) {
        ++clicks;
        g.SelectedField()->SetAsInteger(7);
    };
    grid->SetSelectedIndex(0);
    // F2 on column 0 opens a combo with the pick list.
    test::pressKey(grid, Qt::Key_F2);
    auto *pick = qobject_cast<QComboBox *>(grid->InplaceEditor());
    ASSERT_NE(pick, nullptr);
    QTest::keyClick(pick, Qt::Key_Down); // first entry of the pick list
    // Tab writes the chosen entry and moves the current column to 1.
    test::pressKey(pick, Qt::Key_Tab);
    EXPECT_EQ(nm(), u"Кольцо обручальное"_s);
    EXPECT_EQ(grid->SelectedIndex(), 1);

    test::pressKey(grid, Qt::Key_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    auto *button = grid->InplaceEditor()->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    // The ellipsis button runs OnEditButtonClick, whose handler writes 7 through SelectedField.
    button->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(tbItm.FieldByName(u"Qnt"_s).AsInteger(), 7);
}

TEST_F(Grid, SpaceTogglesBooleanCell)
{
    grid->SetSelectedIndex(3);
    EXPECT_TRUE(tbItm.FieldByName(u"Flg"_s).AsBoolean());
    // Space flips the boolean cell from true to false and starts the edit.
    test::pressKey(grid, Qt::Key_Space);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsEdit);
    EXPECT_FALSE(tbItm.FieldByName(u"Flg"_s).AsBoolean());
}

TEST_F(Grid, InsertAndDownOnLastRowAppendOnlyWhenAllowed)
{
    // Insert puts the new row before the current one, so it takes RecNo 1; Escape cancels it and
    // three rows remain.
    test::pressKey(grid, Qt::Key_Insert);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsInsert);
    EXPECT_EQ(tbItm.RecNo(), 1) << "Insert puts the new row before the current one";
    test::pressKey(grid, Qt::Key_Escape);
    EXPECT_EQ(tbItm.FetchAllAndCount(), 3);

    tbItm.Last();
    // Down on the last row appends a fourth row in dsInsert and makes it the current row, row 3.
    test::pressKey(grid, Qt::Key_Down);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsInsert);
    EXPECT_EQ(tbItm.FetchAllAndCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    test::pressKey(grid, Qt::Key_Down);
    EXPECT_EQ(tbItm.FetchAllAndCount(), 4) << "an untouched new row gets no second one";
    // Leaving the untouched new row cancels it, back to three rows.
    test::pressKey(grid, Qt::Key_Up);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(tbItm.FetchAllAndCount(), 3);

    // With dgDisableInsert neither Down on the last row nor Insert adds a row.
    grid->SetOptions(grid->Options() | controls::dgDisableInsert);
    tbItm.Last();
    test::pressKey(grid, Qt::Key_Down);
    test::pressKey(grid, Qt::Key_Insert);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(tbItm.FetchAllAndCount(), 3);
}

TEST_F(Grid, CtrlDeleteAsksAndDeletes)
{
    struct Case
    {
        const char *name;
        controls::DBGridOptions add, remove;
        int answers;
        gui::Button answer;
        int left;
    };
    // A confirmed delete leaves 2 of the 3 rows and a refused one leaves 3. Without
    // dgConfirmDelete the row goes without a box. With dgDisableDelete nothing happens and no box
    // shows.
    const Case cases[] = {
        {"confirmed", {}, {}, 1, gui::Button::Yes, 2},
        {"refused", {}, {}, 1, gui::Button::No, 3},
        {"no confirmation asked", {}, controls::dgConfirmDelete, 0, gui::Button::None, 2},
        {"deleting disabled", controls::dgDisableDelete, {}, 0, gui::Button::None, 3},
    };
    const controls::DBGridOptions initial = grid->Options();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tbItm.EmptyTable();
        fillItems(3);
        fakes.boxes.clear();
        // Options are rebuilt from the initial set each case, so one case's changes do not carry
        // into the next.
        grid->SetOptions((initial | c.add) & ~c.remove);
        // An answer is queued only where a box is expected.
        if (c.answers)
            fakes.boxes.answer(c.answer);
        test::pressKey(grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(tbItm.FetchAllAndCount(), c.left);
        EXPECT_EQ(fakes.boxes.texts(), c.answers ? QStringList{u"Удалить запись?"_s} : QStringList{});
        // The model's row count follows the deletion as well.
        EXPECT_EQ(grid->model()->rowCount(), c.left);
    }
}

TEST_F(Grid, DisableControlsSuspendsTheGrid)
{
    // While controls are disabled, the grid keeps its old rows and current row, despite the scroll
    // and the appended record.
    tbItm.DisableControls();
    tbItm.Last();
    tbItm.AppendRecord({4, u"Новое"_s, 1, 1, false});
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    // Enabling controls brings the fourth row in at once and puts the current row on the dataset's
    // record.
    tbItm.EnableControls();
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), tbItm.RecNo() - 1);
}

TEST_F(Grid, MultiSelectKeepsBookmarksAcrossSorting)
{
    // dgMultiSelect with dgRowSelect: a Ctrl+click toggles a whole row's selection.
    grid->SetOptions(grid->Options() | controls::dgMultiSelect | controls::dgRowSelect);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCenter(0, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCenter(2, 0));
    ASSERT_EQ(grid->SelectedRows().size(), 2u);
    // The selection holds records rather than positions, so the same records stay selected after
    // the sort reorders them.
    tbItm.SetSortedFields(u"ID DESC"_s); // rows 1 and 3 swap places
    EXPECT_TRUE(grid->IsRowSelected(1));
    EXPECT_FALSE(grid->IsRowSelected(2));
    EXPECT_TRUE(grid->IsRowSelected(3));
    // A Ctrl+click on a selected row deselects it, leaving one row selected.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCenter(0, 0));
    EXPECT_EQ(grid->SelectedRows().size(), 1u);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(1, 0));
    EXPECT_TRUE(grid->SelectedRows().empty()) << "a plain click starts a new selection";
}

TEST_F(Grid, TitleClickAndDrawHooks)
{
    grid->SetOptions(grid->Options() | controls::dgTitleClick);
    int titled = -1;
    // The hook receives the index of the column whose title was clicked, here 1.
    grid->OnTitleClick = [&](DBGrid &, int column) { titled = column; };
    QStringList drawn;
    // The draw hook runs per cell during painting, with the dataset's fields reading the row being
    // drawn.
    grid->OnDrawColumnCell = [&](DBGrid &, QPainter &, const QRect &, int column, bool) {
        if (column == 0)
            drawn << nm(); // the fields read the row being drawn
    };
    const QHeaderView *h = grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(titled, 1);
    (void)grid->grab();
    EXPECT_TRUE(drawn.contains(u"Изделие 3"_s));
    // Painting moved through the rows, yet the cursor is back on record 1.
    EXPECT_EQ(tbItm.RecNo(), 1);
}

// A column too narrow for its caption grows to show it whole in the header's font of the moment.
TEST_F(Grid, AColumnGrowsToItsCaptionInTheHeadersCurrentFont)
{
    QHeaderView *h = grid->horizontalHeader();
    const QString caption = u"Наименование"_s;
    // A width of 10 is far below the caption's width; ColumnsChanged applies it, and the grid then
    // widens the column.
    grid->Column(0).Width = 10;
    grid->ColumnsChanged();
    const int before = grid->columnWidth(0);
    EXPECT_GT(before, h->fontMetrics().horizontalAdvance(caption));
    QFont big = h->font();
    // Doubling the header font and applying the columns again widens the column further, past the
    // new caption width.
    big.setPointSizeF(big.pointSizeF() * 2);
    h->setFont(big);
    grid->ColumnsChanged();
    EXPECT_GT(grid->columnWidth(0), h->fontMetrics().horizontalAdvance(caption));
    EXPECT_GT(grid->columnWidth(0), before);
}

// "Выдано|В изделии" and "Выдано|Остатками" share one upper cell: no divider between them in the upper
// band, while their own captions below keep theirs.
TEST_F(Grid, StackedTitlesShareTheirLeadingLevel)
{
    // A pipe splits a title into an upper and a lower level; the two columns share the upper level
    // "Выдано".
    grid->Column(1).Title = u"Выдано|В изделии"_s;
    grid->Column(2).Title = u"Выдано|Остатками"_s;
    // Unbinding and binding the data source again rebuilds the header with the new titles.
    grid->SetDataSource(nullptr);
    grid->SetDataSource(&dsItm);
    QHeaderView *h = grid->horizontalHeader();
    ASSERT_GT(h->height(), 2 * h->fontMetrics().height()); // two lines of titles
    const QImage shot = h->grab().toImage();
    const int boundary = h->sectionViewportPosition(2) - 1; // the last pixel of column 1
    const int band = 2;                                     // inside the upper band, above its text
    const int own = h->height() - 3;                        // inside the own captions, below their text
    const int inside = h->sectionViewportPosition(1) + 4;
    // In the upper band, the last pixel of column 1 matches its inside, so no divider separates
    // the two columns there. In the own-caption band it differs, so the divider is drawn.
    EXPECT_EQ(shot.pixel(boundary, band), shot.pixel(inside, band));
    EXPECT_NE(shot.pixel(boundary, own), shot.pixel(inside, own));
}

TEST_F(Grid, ARowAppendedWithDownAndLeftUntouchedIsCancelledWhateverLeavesIt)
{
    // A new row takes a value from the window at once (as a folder key), so it counts as modified.
    tbItm.AfterInsert = [](dataset::TDataSet &ds) { ds.FieldByName(u"TpID"_s).SetAsInteger(1); };
    struct Case
    {
        const char *name;
        std::function<void()> leave;
    };
    // Each case leaves the untouched appended row in another way: a post from outside (which
    // returns false), a click on another row, Up, Down again, or CheckBrowseMode.
    const Case cases[] = {
        {"the dataset posted from outside", [&] { EXPECT_FALSE(tbItm.Post()); }},
        {"a click on another row", [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(0, 0)); }},
        {"Up", [&] { test::pressKey(grid, Qt::Key_Up); }},
        {"Down again", [&] { test::pressKey(grid, Qt::Key_Down); }},
        {"the dataset checked for browsing", [&] { tbItm.CheckBrowseMode(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case appends from the last row with Down, as a person would.
        tbItm.Last();
        test::pressKey(grid, Qt::Key_Down);
        ASSERT_EQ(tbItm.State(), TDataSetState::dsInsert);
        c.leave();
        if (tbItm.State() == TDataSetState::dsInsert) // Down on the untouched row stays there; leave it then
            test::pressKey(grid, Qt::Key_Up);
        EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
        // Every way of leaving drops the row, even though AfterInsert set a value in it; three
        // rows remain.
        EXPECT_EQ(tbItm.FetchAllAndCount(), 3);
    }

    // A row a command inserted keeps its own rules: posted although nobody typed.
    tbItm.Append();
    // A row appended by Append from code is posted although it was never typed into.
    EXPECT_TRUE(tbItm.Post());
    EXPECT_EQ(tbItm.FetchAllAndCount(), 4);
    // Typed into, the appended row is posted as any other.
    tbItm.Last();
    test::pressKey(grid, Qt::Key_Down);
    grid->SetSelectedIndex(0);
    // Typing into the row that Down appended makes it an ordinary row, which the post keeps.
    type(u"Брошь"_s);
    ASSERT_TRUE(tbItm.Post());
    EXPECT_EQ(tbItm.FetchAllAndCount(), 5);
    EXPECT_EQ(nm(), u"Брошь"_s);
}

TEST_F(Grid, KeysTypedWhileTheGridHoldsTheFocusGoIntoItsOpenEditor)
{
    // dgAlwaysShowEditor keeps an editor open on the current cell.
    grid->SetOptions(grid->Options() | controls::dgAlwaysShowEditor);
    tbItm.Last();
    grid->SetSelectedIndex(0);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    // Focusing the grid hands the focus to its open editor.
    grid->setFocus();
    EXPECT_TRUE(grid->InplaceEditor()->hasFocus()) << "the grid kept the focus from its editor";
    // Ctrl+A selects the editor's text, so the typing replaces the name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // Sent to the grid itself, a key still does not jump to a row starting with it ("Изделие 1").
    test::typeText(grid, u"И"_s);
    type(u"зумруд"_s);
    // The keys went into the editor, not to a row search, so the cursor stays on record 3.
    EXPECT_EQ(tbItm.RecNo(), 3);
    ASSERT_TRUE(tbItm.Post());
    EXPECT_EQ(nm(), u"Изумруд"_s);
    tbItm.First();
    EXPECT_EQ(nm(), u"Изделие 1"_s);
}

TEST_F(Grid, AnAlwaysShownEditorOpensInTheCellClickedOrChosenAndNoFurther)
{
    // Closing the focused editor of one cell must not pass the focus on as a Tab would (one cell on).
    grid->SetOptions(grid->Options() | controls::dgAlwaysShowEditor);
    // The click on row 1 opens the always-shown editor on column 0 and focuses it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(1, 0));
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    ASSERT_TRUE(grid->InplaceEditor()->hasFocus());

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(1, 1));
    EXPECT_EQ(grid->SelectedIndex(), 1) << "clicked «Кол-во»";
    type(u"7"_s);
    // The editor moves to the chosen column and keeps the focus, rather than passing on one cell
    // as a Tab would.
    grid->SetSelectedIndex(0); // a window's command choosing the column, the editor focused
    EXPECT_EQ(grid->SelectedIndex(), 0) << "chose «Наименование»";
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(grid->InplaceEditor()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    type(u"Брошь"_s);
    ASSERT_TRUE(tbItm.Post());
    EXPECT_EQ(nm(), u"Брошь"_s);
    // Both cells edited on the row are posted: Qnt 7 and the new name. TpID keeps 2, and the
    // cursor stays on record 2.
    EXPECT_EQ(tbItm.FieldByName(u"Qnt"_s).AsInteger(), 7);
    EXPECT_EQ(tbItm.FieldByName(u"TpID"_s).AsInteger(), 2);
    EXPECT_EQ(tbItm.RecNo(), 2);
}

TEST_F(Grid, AnEditorOpenedByACommandIsTypedOverAfterTheGridIsFocused)
{
    // A window's command opens the editor on a cell and then focuses the grid, which hands the focus back:
    // the cell's text stays selected, so the keys replace it.
    grid->SetSelectedIndex(1);
    // SetEditorMode(true) opens the editor on the current cell.
    grid->SetEditorMode(true);
    grid->setFocus();
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(grid->InplaceEditor()->hasFocus());
    type(u"5"_s);
    ASSERT_TRUE(tbItm.Post());
    // The 5 replaced the old quantity rather than being added to it, because the text was still
    // selected.
    EXPECT_EQ(tbItm.FieldByName(u"Qnt"_s).AsInteger(), 5);
}

TEST_F(Grid, AnEllipsisButtonShowsOverAReadOnlyCellWhichStaysReadOnly)
{
    int clicks = 0;
    grid->OnEditButtonClick = [&](DBGrid &) { ++clicks; };
    struct Case
    {
        const char *name;
        std::function<void(bool)> readOnly;
    };
    // Read-only comes once from the column and once from the field. Each case switches it on, and
    // after the checks switches it off and applies the columns again.
    const Case cases[] = {
        {"read-only column", [&](bool on) { grid->Column(1).ReadOnly = on; }},
        {"read-only field", [&](bool on) { tbItm.FieldByName(u"Qnt"_s).SetReadOnly(on); }},
    };
    grid->Column(1).ButtonStyle = controls::ColumnButtonStyle::cbsEllipsis;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.readOnly(true);
        grid->ColumnsChanged();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(0, 1));
        test::pressKey(grid, Qt::Key_F2);
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        auto *text = grid->InplaceEditor()->findChild<QLineEdit *>();
        ASSERT_NE(text, nullptr);
        // The editor's text part is read-only, and typing into it does not start an edit.
        EXPECT_TRUE(text->isReadOnly());
        type(u"9"_s);
        EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
        auto *button = grid->InplaceEditor()->findChild<QToolButton *>();
        ASSERT_NE(button, nullptr);
        // The button still runs OnEditButtonClick over the read-only cell.
        QTest::mouseClick(button, Qt::LeftButton);
        // Escape goes to the editor's focus proxy, which closes the editor before the next case.
        test::pressKey(grid->InplaceEditor()->focusProxy(), Qt::Key_Escape);
        c.readOnly(false);
        grid->ColumnsChanged();
    }
    EXPECT_EQ(clicks, 2);
    // Two clicks were counted, and Qnt keeps its original 1.
    EXPECT_EQ(tbItm.FieldByName(u"Qnt"_s).AsInteger(), 1);
}

TEST_F(Grid, MakingAndFillingAGridWarnsOfNothing)
{
    // Static, because a lambda that captures nothing converts to a QtMessageHandler function
    // pointer, and only such a lambda can reach the list.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings.append(text);
        });
    {
        // Made in an inner scope, so its destruction happens while the collecting handler is still
        // installed.
        DBGrid made(&window);
        made.AddColumn(u"Nm"_s, u"Верх|Наименование"_s, 120);
        made.AddColumn(u"Qnt"_s, u"Верх|Кол-во"_s, 60);
        made.SetDataSource(&dsItm);
        made.show();
        QApplication::processEvents();
    }
    // The previous handler is restored only after the grid has been destroyed.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, QStringList());
}

// A cell drawn by the grid's own text drawing gives the pixels the style's drawing gives: texts aligned every
// way, elided, empty, on two lines, beside a check box, selected, focused and disabled.
TEST(GridCells, OneLineTextsAreDrawnAsTheStyleDrawsThem)
{
    struct Cell
    {
        const char *name;
        QString text;
        Qt::Alignment align;
        QStyle::State state;
        Qt::TextElideMode elide = Qt::ElideRight;
    };
    const QStyle::State shown = QStyle::State_Enabled | QStyle::State_Active;
    // The cases cover every alignment, eliding at the right and in the middle, an empty text, two
    // lines, a check box, and the selected, focused, inactive and disabled states.
    const Cell cells[] = {
        {"left", u"Золото 585"_s, Qt::AlignLeft | Qt::AlignVCenter, shown},
        {"right", u"1 234,50"_s, Qt::AlignRight | Qt::AlignVCenter, shown},
        {"centre, top", u"г"_s, Qt::AlignHCenter | Qt::AlignTop, shown},
        {"left, bottom", u"г"_s, Qt::AlignLeft | Qt::AlignBottom, shown},
        {"elided at the right", u"Квитанция № 25-0039 от 20.04.2025, материалы"_s, Qt::AlignLeft | Qt::AlignVCenter,
         shown},
        {"elided in the middle", u"Квитанция № 25-0039 от 20.04.2025, материалы"_s, Qt::AlignLeft | Qt::AlignVCenter,
         shown, Qt::ElideMiddle},
        {"selected and focused", u"25-0022"_s, Qt::AlignLeft | Qt::AlignVCenter,
         shown | QStyle::State_Selected | QStyle::State_HasFocus},
        {"selected, window inactive", u"25-0022"_s, Qt::AlignLeft | Qt::AlignVCenter,
         QStyle::State_Enabled | QStyle::State_Selected},
        {"disabled", u"Серебро"_s, Qt::AlignLeft | Qt::AlignVCenter, QStyle::State_None},
        {"two lines", u"первая\nвторая"_s, Qt::AlignLeft | Qt::AlignVCenter, shown},
        {"empty", QString(), Qt::AlignLeft | Qt::AlignVCenter, shown | QStyle::State_HasFocus},
        {"beside a check box", u"Фото"_s, Qt::AlignLeft | Qt::AlignVCenter, shown | QStyle::State_On},
    };
    // The style lays out a cell by the widget passed to it, so both drawings use the same host
    // view.
    QTableView host; // the style places a cell's text by the view it is in
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.name);
        QStyleOptionViewItem opt;
        // initFrom copies the host's palette, font and direction into the option, so the two
        // drawings start alike.
        opt.initFrom(&host);
        opt.widget = &host;
        opt.rect = QRect(0, 0, 160, 18);
        opt.state = c.state;
        opt.text = c.text;
        // An empty text sets no display feature, and a checked state adds the check indicator.
        opt.features = c.text.isEmpty() ? QStyleOptionViewItem::None : QStyleOptionViewItem::HasDisplay;
        if (c.state & QStyle::State_On)
            opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        opt.displayAlignment = c.align;
        opt.textElideMode = c.elide;
        QImage styles(opt.rect.size(), QImage::Format_ARGB32_Premultiplied);
        QImage grids(opt.rect.size(), QImage::Format_ARGB32_Premultiplied);
        // Both images start white, so any pixel drawn differently shows in the comparison.
        styles.fill(Qt::white);
        grids.fill(Qt::white);
        {
            QPainter p(&styles);
            host.style()->drawControl(QStyle::CE_ItemViewItem, &opt, &p, &host);
        }
        {
            QPainter p(&grids);
            controls::griddetail::paintViewItem(p, opt);
        }
        // QImage equality compares every pixel, so the two drawings must match exactly.
        EXPECT_EQ(grids, styles);
    }
}

// Scrolled to the end of the list, the grid shows whole rows at the top and the last row whole too,
// whatever part of a row the height leaves over.
TEST_F(Grid, TheTopRowStaysWholeAtTheEndOfTheList)
{
    tbItm.EmptyTable();
    fillItems(60);
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    // Heights run from exactly ten rows up to nearly eleven, in steps of 3 pixels, so every kind
    // of partial row left over is tried.
    for (int extra = 0; extra < rowHeight; extra += 3) {
        SCOPED_TRACE(extra);
        grid->resize(480, 10 * rowHeight + extra);
        QApplication::processEvents();
        // First and then Last makes the grid scroll to the end of the list.
        tbItm.First();
        tbItm.Last();
        QApplication::processEvents();
        const int top = grid->rowAt(0);
        // At the end of the list the top row starts exactly at the viewport's top, and row 59 ends
        // within the viewport.
        EXPECT_EQ(grid->rowViewportPosition(top), 0) << "row " << top;
        EXPECT_LE(grid->rowViewportPosition(59) + grid->rowHeight(59), grid->viewport()->height());
        // Scrolled back by one row with the scroll bar, the rows stay whole as well.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() - 1);
        EXPECT_EQ(grid->rowViewportPosition(grid->rowAt(0)), 0);
    }
}

TEST_F(Grid, TheRowClickedAfterAPostThatSortsTakesTheEditorAndTheKeys)
{
    // Rows by quantity, most first: the row whose quantity is typed moves when it is posted.
    tbItm.EmptyTable();
    fillItems(6);
    // The sort is by quantity, most first, so a row whose quantity changes moves when it is
    // posted.
    tbItm.SetSortedFields(u"Qnt DESC"_s);
    struct Case
    {
        const char *name;
        controls::DBGridOptions options;
    };
    const Case cases[] = {
        {"editor opened by the keys", {}},
        {"editor always shown", controls::dgAlwaysShowEditor},
    };
    // Options are rebuilt from the initial set in each case.
    const controls::DBGridOptions initial = grid->Options();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetOptions(initial | c.options);
        tbItm.First();
        // ID 5 (row 2) gets no quantity: posted, it sorts to the bottom and the rows below it move up.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(1, 1));
        // The click on row 1 lands on record ID 5.
        ASSERT_EQ(tbItm.FieldByName(u"ID"_s).AsInteger(), 5);
        if (!grid->InplaceEditor())
            test::pressKey(grid, Qt::Key_F2);
        // Ctrl+A makes the typed 0 replace the quantity.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        type(u"0"_s);
        // The click on «Наименование» of ID 3 (row 4) posts ID 5 first.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(3, 0));
        // The click on row 3 first posts ID 5, which sorts to the bottom, and then lands on ID 3.
        // The current row and the record agree.
        EXPECT_EQ(tbItm.FieldByName(u"ID"_s).AsInteger(), 3);
        EXPECT_EQ(grid->currentIndex().row(), tbItm.RecNo() - 1);
        if (!grid->InplaceEditor())
            test::pressKey(grid, Qt::Key_F2);
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        type(u"Брошь\n"_s);
        ASSERT_TRUE(tbItm.Post());
        ASSERT_TRUE(tbItm.Locate(u"ID"_s, 3));
        // The name went to ID 3, the row clicked, while ID 5 kept its name and took quantity 0.
        EXPECT_EQ(nm(), u"Брошь"_s);
        ASSERT_TRUE(tbItm.Locate(u"ID"_s, 5));
        EXPECT_EQ(nm(), u"Изделие 5"_s);
        EXPECT_EQ(tbItm.FieldByName(u"Qnt"_s).AsInteger(), 0);
        // Six fresh rows for the next case, in place of the rows that were edited.
        tbItm.EmptyTable();
        fillItems(6);
    }
}

/// Boxes answered with their escape button, each noting the grid's current row and the dataset's record
/// while it shows.
class RowsWhileBoxShows final : public gui::MessageBoxes
{
public:
    explicit RowsWhileBoxShows(const DBGrid &grid) : m_grid(grid) {}

    // Each box is answered with its escape button, as a person closing it would answer.
    gui::Button exec(QWidget *parent, const gui::Box &box) override
    {
        (void)parent;
        texts << box.text;
        // RecNo counts from 1, so it is lowered to compare with the grid's 0-based row.
        rows.emplace_back(m_grid.currentIndex().row(), m_grid.DataSet()->RecNo() - 1);
        return gui::escapeButton(box.buttons);
    }

    QStringList texts;
    std::vector<std::pair<int, int>> rows; ///< (current cell's row, dataset's row), 0-based

private:
    const DBGrid &m_grid;
};

TEST_F(Grid, ARowWhosePostIsRefusedKeepsTheCurrentCellWhileItsBoxShowsAndAfter)
{
    // The typed row cannot be posted, so it cannot be left: a click and a double click on another row keep
    // the current cell and its highlight on the dataset's record, the box's time included, and open no
    // editor on the row not reached.
    tbItm.BeforePost = [](dataset::TDataSet &) { throw dbc::DbError(u"Строка не сохранена."_s); };
    const controls::DBGridOptions initial = grid->Options();
    for (const controls::DBGridOptions options : {initial, initial | controls::dgAlwaysShowEditor}) {
        SCOPED_TRACE(options.testFlag(controls::dgAlwaysShowEditor) ? "editor always shown" : "editor opened by keys");
        grid->SetOptions(options);
        RowsWhileBoxShows boxes(*grid);
        // ScopedBoxes installs the recorder for this pass of the loop only.
        const gui::ScopedBoxes installed(boxes);
        tbItm.First();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(0, 0));
        if (!grid->InplaceEditor())
            test::pressKey(grid, Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        type(u"Брошь\n"_s); // written into the record, the editor closed, the row not posted
        // The click and the double click on row 2 both try to post and are refused with a box.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(2, 0));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(2, 1));
        ASSERT_FALSE(boxes.texts.isEmpty());
        EXPECT_EQ(boxes.texts.first(), u"Строка не сохранена."_s);
        for (const auto &[cell, record] : boxes.rows)
            EXPECT_EQ(cell, record);
        EXPECT_EQ(tbItm.RecNo(), 1);
        EXPECT_EQ(tbItm.State(), TDataSetState::dsEdit);
        EXPECT_EQ(grid->currentIndex().row(), 0);
        // Afterwards only row 0's cell is selected, and the edit is still pending on record 1.
        const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.first().row(), 0);
        EXPECT_EQ(grid->indexWidget(grid->model()->index(2, 1)), nullptr) << "an editor on a row not reached";
        // The refused edit is cancelled, so the next pass starts from a browsing record.
        tbItm.Cancel();
    }
    // The refusing hook is removed once both passes are done.
    tbItm.BeforePost = nullptr;
}

TEST_F(Grid, WithoutTheTabOptionTabLeavesTheGridKeepingTheTypedValue)
{
    auto *before = new QLineEdit(&window);
    auto *after = new QLineEdit(&window);
    for (QLineEdit *e : {before, after}) {
        e->setFixedSize(100, 12);
        e->show();
    }
    // The tab order runs before, grid, after, so Tab and Shift+Tab have somewhere to go.
    QWidget::setTabOrder(before, grid);
    QWidget::setTabOrder(grid, after);
    // With dgTabs cleared, Tab leaves the grid instead of moving between cells.
    grid->SetOptions(grid->Options() & ~controls::DBGridOptions(controls::dgTabs));
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QLineEdit *focused;
    };
    const Case cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, after},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, before},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::focusTo(grid);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(0, 1));
        type(u"3"_s);
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
        EXPECT_EQ(grid->InplaceEditor(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), c.focused) << "the focus moved on from the grid";
        // Leaving by Tab wrote the editor's text into the row and closed the editor.
        EXPECT_EQ(tbItm.FieldByName(u"Qnt"_s).AsInteger(), 3) << "the typed value is the row's";
        // The next keys go to the line edit that has the focus now, and not to the grid.
        type(u"650"_s);
        ASSERT_TRUE(tbItm.Post());
        EXPECT_EQ(tbItm.FieldByName(u"Qnt"_s).AsInteger(), 3);
        EXPECT_EQ(c.focused->text(), u"650"_s);
        // The grid's current column is still Qnt.
        EXPECT_EQ(grid->SelectedIndex(), 1) << "the grid's cell did not move";
    }
}

TEST_F(Grid, AKeyTheGridDoesNotTakeFromItsEditorGoesOnItsUsualWay)
{
    // The window sees the keys that neither the editor nor the grid took.
    KeyLog log;
    // KeyLog, installed on the window, records the keys that reach it.
    window.installEventFilter(&log);
    grid->SetSelectedIndex(0);
    type(u"Брошь"_s);
    QWidget *editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    log.keys.clear();
    // Shift+Down and Alt+Up are taken by neither the editor nor the grid, so both reach the
    // window.
    QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(log.keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Up}));
    EXPECT_EQ(grid->InplaceEditor(), editor) << "the editor stays open with its typing";
    EXPECT_EQ(tbItm.RecNo(), 1);
    // The editor is still open, so Return writes the text typed before the two keys.
    test::pressKey(editor, Qt::Key_Return);
    EXPECT_EQ(nm(), u"Брошь"_s);
}
