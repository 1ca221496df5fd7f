/*
 * Tests the two editing grids, the check-list grid and the sort-marker helpers by feeding them
 * keys, typed text, mouse clicks and wheel events, then checking the dataset state, the in-place
 * editor, the ticked rows and the painted pixels. The EditingGrids fixture builds grids over the
 * shared dsItm/tbItm pair from CtlFixture. forBothGrids runs one generic body per grid type, so
 * both grids must pass the same checks. Because the table is shared, bodies cancel or post their
 * edits before the next grid type runs.
 */
#include "controls/ctlfixture.h"
#include "controls/vemradbchecklistmemo.h"
#include "controls/vemradbgrid.h"
#include "controls/vemrarxdbgrid.h"
#include "support/guifakes.h"
#include "support/widgettest.h"

#include <QFontMetrics>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;

namespace {

class EditingGrids : public CtlFixture
{
protected:
    // Builds a grid with two columns, Nm at 120 and Qnt at 60 pixels, binds it to dsItm and
    // focuses it. It parents to the fixture window unless a parent is given. Bodies run by
    // forBothGrids delete it, so the next grid type starts without it.
    template<class G> G *make(QWidget *parent = nullptr)
    {
        auto *g = new G(parent ? parent : &window);
        g->resize(480, 280);
        g->AddColumn(u"Nm"_s, u"Наименование"_s, 120);
        g->AddColumn(u"Qnt"_s, u"Кол-во"_s, 60);
        g->SetDataSource(&dsItm);
        test::focusTo(g);
        return g;
    }

    static QPoint cellCenter(const controls::DBGrid *g, int row, int column)
    {
        // visualRect gives viewport coordinates, so the point can be clicked on viewport()
        // directly. View row n is record n + 1 in IsRowSelected and RecNo: view row 1 is record 2.
        return g->visualRect(g->model()->index(row, column)).center();
    }

    test::GuiFakes fakes;
};

/// Runs a test body on both editing grids.
template<class F> void forBothGrids(F &&body)
{
    {
        SCOPED_TRACE("TvemraDBGrid");
        // The null pointer carries only the grid type; the body recovers it with remove_pointer_t.
        // The trace names the grid in any failure.
        body(static_cast<TvemraDBGrid *>(nullptr));
    }
    {
        SCOPED_TRACE("TvemraRxDBGrid");
        body(static_cast<TvemraRxDBGrid *>(nullptr));
    }
}

} // namespace

TEST_F(EditingGrids, EmptyDataSetWithInsertDisabledTakesNoEditorAndNoKeys)
{
    // With no rows and inserting disabled, no key may open an editor or append a record.
    tbItm.EmptyTable();
    forBothGrids([&](auto *kind) {
        using G = std::remove_pointer_t<decltype(kind)>;
        G *g = make<G>();
        g->SetOptions(g->Options() | controls::dgDisableInsert);
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_Insert, Qt::Key_Down, Qt::Key_F2, Qt::Key_Return})
            test::pressKey(g, key);
        EXPECT_EQ(g->InplaceEditor(), nullptr);
        EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(tbItm.FetchAllAndCount(), 0);

        // Same empty table, now with inserting allowed, so the only difference is the flag.
        g->SetOptions(g->Options() & ~controls::DBGridOptions(controls::dgDisableInsert));
        test::typeText(g, u"A"_s); // with inserting allowed, typing starts a row
        EXPECT_EQ(tbItm.State(), TDataSetState::dsInsert);
        // Cancel drops the started row so the table is empty again for the second grid type.
        tbItm.Cancel();
        delete g;
    });
}

TEST_F(EditingGrids, DisabledEditorTakesNoTypingAndLeavesOnFocus)
{
    forBothGrids([&](auto *kind) {
        using G = std::remove_pointer_t<decltype(kind)>;
        // Local top-level widget; the grid is destroyed with it at the end of the body, so no
        // delete is needed.
        QWidget top; // a window of its own, active with the grid focused
        top.resize(500, 300);
        G *g = make<G>(&top);
        int asked = 0;
        // The handler must be asked exactly once, with enable starting true, and it turns the
        // editor off.
        g->OnEditorEnable = [&](QObject *sender, bool &enable) {
            EXPECT_EQ(sender, g);
            EXPECT_TRUE(enable);
            ++asked;
            enable = false;
        };
        g->SetSelectedIndex(0);
        test::pressKey(g, Qt::Key_F2);
        ASSERT_NE(g->InplaceEditor(), nullptr);
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(g->InplaceEditor()->isEnabled());
        test::typeText(g, u"xy"_s);
        test::pressKey(g, Qt::Key_Backspace);
        EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(nm(), u"Изделие 1"_s);
        // Letters, Backspace and search all leave record 1 and its name untouched.
        EXPECT_EQ(tbItm.RecNo(), 1) << "typed letters do not search the rows either";

        ASSERT_EQ(QApplication::focusWidget(), g);
        // Losing and regaining focus on the grid itself closes the open editor.
        g->clearFocus();
        g->setFocus();
        EXPECT_EQ(g->InplaceEditor(), nullptr) << "focusing the grid leaves editor mode";
    });
}

TEST_F(EditingGrids, PostOnEnterPressPostsOnlyAnEditedRow)
{
    forBothGrids([&](auto *kind) {
        using G = std::remove_pointer_t<decltype(kind)>;
        // Starts from record 1 because the first grid type may have left another row current.
        tbItm.First();
        G *g = make<G>();
        g->SetPostOnEnterPress(true);
        int posts = 0;
        tbItm.AfterPost = [&](dataset::TDataSet &) { ++posts; };
        test::pressKey(g, Qt::Key_Return); // browse state: opens the editor, posts nothing
        EXPECT_EQ(posts, 0);
        ASSERT_NE(g->InplaceEditor(), nullptr);
        // Typing and Return must reach the editor, not the grid, so the editor takes focus first.
        g->InplaceEditor()->setFocus();
        test::typeText(QApplication::focusWidget(), u"5"_s);
        EXPECT_EQ(tbItm.State(), TDataSetState::dsEdit);
        // Return in dsEdit posts once and returns to dsBrowse; the earlier Return in browse only
        // opened the editor.
        test::pressKey(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(posts, 1);
        EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse);
        // Cleared so the handler, which captures the body's local counter, is not called after the
        // body returns.
        tbItm.AfterPost = nullptr;
        delete g;
    });
}

TEST_F(EditingGrids, MultiSelectModeSavesAndRestoresOptions)
{
    auto *g = make<TvemraDBGrid>();
    const controls::DBGridOptions before = g->Options();
    // Turning the mode on clears dgEditing and sets dgRowSelect and dgMultiSelect; turning it off
    // gives back exactly the saved options.
    g->SetMultiSelectMode(true);
    EXPECT_FALSE(g->Options() & controls::dgEditing);
    EXPECT_TRUE(g->Options() & controls::dgRowSelect);
    EXPECT_TRUE(g->Options() & controls::dgMultiSelect);
    g->SetMultiSelectMode(false);
    EXPECT_EQ(g->Options(), before);

    g->SetMultiSelectMode(true);
    g->SetOptions(g->Options() | controls::dgEditing); // leaves the mode's set: the mode ends
    EXPECT_FALSE(g->MultiSelectMode());
    EXPECT_EQ(g->Options(), before);
}

TEST_F(EditingGrids, MultiSelectModeClicksToggleAndShiftClickSelectsRange)
{
    tbItm.EmptyTable();
    // Eight records, so that records 1 to 8 can be checked one by one below.
    fillItems(8);
    auto *g = make<TvemraDBGrid>();
    g->SetMultiSelectMode(true);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 1, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 2, 0));
    // Clicks tick record 2, tick record 3, then untick record 2, leaving only record 3 ticked.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 1, 0)); // unticks row 2
    ASSERT_EQ(g->SelectedRows().size(), 1u);
    EXPECT_TRUE(g->IsRowSelected(3));

    // Shift-click on view row 5 (record 6) ticks records 3 to 6, four rows, while records 1, 2, 7
    // and 8 stay clear.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCenter(g, 5, 0));
    for (int rec = 1; rec <= 8; ++rec)
        EXPECT_EQ(g->IsRowSelected(rec), rec >= 3 && rec <= 6) << "row " << rec;
    EXPECT_EQ(g->SelectedRows().size(), 4u);
    EXPECT_FALSE(g->grab().isNull()); // the check marks draw
}

TEST_F(EditingGrids, CheckListClicksToggleOneRowWhateverKeys)
{
    auto *g = new TvemraDBCheckListMemo_List(&window);
    g->resize(300, 200);
    g->SetDataSource(&dsItm);
    // Column 1 shows Nm; ColumnsChanged applies the new field name before the list is used.
    g->Column(1).FieldName = u"Nm"_s;
    g->ColumnsChanged();
    test::focusTo(g);
    EXPECT_TRUE(g->SelectedRows().empty()) << "a fresh list shows nothing ticked";
    EXPECT_EQ(g->model()->index(2, 1).data().toString(), u"Изделие 3"_s);

    // Plain click on record 1 in column 1, then Shift-click on record 3 in column 0. Each click
    // ticks just its own row.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 0, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCenter(g, 2, 0));
    EXPECT_TRUE(g->IsRowSelected(1));
    EXPECT_FALSE(g->IsRowSelected(2)) << "Shift does not select a range";
    EXPECT_TRUE(g->IsRowSelected(3));
    // A second click on record 1 unticks it.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 0, 0));
    EXPECT_FALSE(g->IsRowSelected(1));
    test::typeText(g, u"x"_s);
    EXPECT_EQ(tbItm.State(), TDataSetState::dsBrowse) << "read-only";

    tbItm.First();
    // One wheel notch down (angle delta -120) from record 1 must move the dataset to record 2.
    QWheelEvent down(QPointF(10, 10), g->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->viewport(), &down);
    EXPECT_EQ(tbItm.RecNo(), 2);
}

// Only ticked rows are marked: the view's own selection of the current row shows nowhere, so a row
// looks unselected once it is unticked.
TEST_F(EditingGrids, OnlyTickedRowsAreHighlighted)
{
    tbItm.EmptyTable();
    fillItems(4);
    // Samples the pixel 2 pixels left of the cell's right edge at mid height in column 1. It
    // counts as highlighted when the summed red, green and blue distance from the active Highlight
    // colour is under 12.
    const auto highlighted = [](controls::DBGrid *g, int row) {
        const QImage image = g->viewport()->grab().toImage();
        const QRect cell = g->visualRect(g->model()->index(row, 1));
        const QColor pixel = image.pixelColor(cell.right() - 2, cell.center().y());
        const QColor hl = g->palette().color(QPalette::Active, QPalette::Highlight);
        // Blending may shift a channel by a step or two.
        return std::abs(pixel.red() - hl.red()) + std::abs(pixel.green() - hl.green())
                   + std::abs(pixel.blue() - hl.blue())
               < 12;
    };
    auto *multi = make<TvemraDBGrid>();
    multi->SetMultiSelectMode(true);
    auto *list = new TvemraDBCheckListMemo_List(&window);
    list->resize(300, 200);
    list->SetDataSource(&dsItm);
    list->Column(1).FieldName = u"Qnt"_s;
    list->ColumnsChanged();
    // Both grids share dsItm with four records, so each click moves the same dataset.
    for (controls::DBGrid *g : {static_cast<controls::DBGrid *>(multi), static_cast<controls::DBGrid *>(list)}) {
        SCOPED_TRACE(g == list ? "check list" : "multi-select grid");
        test::focusTo(g);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 1, 1)); // ticks row 2
        ASSERT_TRUE(g->IsRowSelected(2));
        EXPECT_TRUE(highlighted(g, 1) || g == list); // the check list shows its tick, not a highlight
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 1, 1)); // unticks it, stays current
        ASSERT_FALSE(g->IsRowSelected(2));
        EXPECT_EQ(tbItm.RecNo(), 2);
        // An unticked current row must not keep the view's own selection colour.
        EXPECT_FALSE(highlighted(g, 1));
    }
}

TEST(SortMarkers, PlacedFromTheRightEdgeOfTheTitle)
{
    // The cell's right edge is at 100 + 80 = 180.
    const QRect cell(100, 0, 80, 21);
    QFont font;
    font.setPointSize(9);
    const QSize img(10, 12);
    const auto plain = controls::placeSortMarker(cell, controls::SortMarker::smUp, 0, font, img);
    // A 10-pixel arrow ending at 174 starts at x = 164. Its y is (21 - 12) / 2 = 4, centring it in
    // the 21-pixel title.
    EXPECT_EQ(plain.image.x() + img.width(), 180 - 6) << "arrow ends 6 pixels left of the right edge";
    EXPECT_EQ(plain.image.y(), (0 + 21 - 12) / 2);
    EXPECT_TRUE(plain.text.isEmpty());

    const auto numbered = controls::placeSortMarker(cell, controls::SortMarker::smDown, 2, font, img);
    QFont small = font;
    small.setPointSize(7);
    // The expected width is measured with the same 7-point font the marker uses, so the check does
    // not depend on the platform's font.
    const int textWidth = QFontMetrics(small).horizontalAdvance(u"(2)"_s);
    EXPECT_EQ(numbered.text, u"(2)"_s);
    EXPECT_EQ(numbered.fontPointSize, 7);
    // A sort number "(2)" pushes the arrow left by the text width plus 4 pixels.
    EXPECT_EQ(plain.image.x() - numbered.image.x(), textWidth + 4);
    // The text starts at the arrow's right end (image x + 10), level with its top.
    EXPECT_EQ(numbered.textAt, QPoint(numbered.image.x() + 10, numbered.image.y()));

    QFont unsized;
    // A font set in pixels has no point size, and the number still gets 7 points.
    unsized.setPixelSize(12); // no point size: the number uses 7 points
    EXPECT_EQ(controls::placeSortMarker(cell, controls::SortMarker::smUp, 1, unsized, img).fontPointSize, 7);
}

TEST(SortMarkers, ImagesArePairsOfArrowsInGreyAndBlue)
{
    struct Case
    {
        const char *resource;
        bool up;
        bool blue;
    };
    // Each resource is paired with its arrow direction and whether it should draw blue.
    const Case cases[] = {{"vemra_rx_mkup", true, true},
                          {"vemra_rx_mkdown", false, true},
                          {"vemra_rx_mkup_gray", true, false},
                          {"vemra_rx_mkdown_gray", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resource);
        const QImage img = controls::sortMarkerImage(QString::fromLatin1(c.resource));
        ASSERT_EQ(img.size(), QSize(10, 12));
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "transparent ground";
        // The head spans the width near its end, the shaft does not.
        const int headRow = c.up ? 4 : 7;
        const int shaftRow = c.up ? 10 : 1;
        EXPECT_GT(qAlpha(img.pixel(1, headRow)), 0);
        EXPECT_EQ(qAlpha(img.pixel(1, shaftRow)), 0);
        const QColor mid = img.pixelColor(5, shaftRow);
        // Blue counts when the shaft's middle pixel has more than 50 more blue than red; grey
        // images must fail that test.
        EXPECT_EQ(mid.blue() > mid.red() + 50, c.blue);
    }
    EXPECT_EQ(controls::sortMarkerResource(controls::SortMarker::smUp, true), u"vemra_rx_mkup"_s);
    // The resource name gains the _gray suffix when the second argument is false.
    EXPECT_EQ(controls::sortMarkerResource(controls::SortMarker::smDown, false), u"vemra_rx_mkdown_gray"_s);
}

TEST_F(EditingGrids, RxGridDrawsGreyMarkersUnlessPushedLook)
{
    auto *g = make<TvemraRxDBGrid>();
    // Marks column 0 as sorted up; by default the marker image is the grey one.
    g->SetSortMarker(0, controls::SortMarker::smUp);
    EXPECT_EQ(g->MarkerImage(controls::SortMarker::smUp), controls::sortMarkerImage(u"vemra_rx_mkup_gray"_s));
    g->SetOptions(g->Options() | controls::dgHeaderPushedLook);
    // With dgHeaderPushedLook set, the same marker uses the blue image.
    EXPECT_EQ(g->MarkerImage(controls::SortMarker::smUp), controls::sortMarkerImage(u"vemra_rx_mkup"_s));
    EXPECT_FALSE(g->grab().isNull());
}
