#include "controls/dbgrid.h"
#include "controls/dblookupcombobox.h"
#include "core/jetconnection.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/query.h"
#include "support/fixturedb.h"
#include "support/guifakes.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;
using controls::DBGrid;

namespace {

// A grid over a list read in parts from a real database: the view shows the rows read and asks for more.
const QStringList kSchema = {
    u"CREATE TABLE Item (ItemID COUNTER, N TEXT(255), Dt DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (ItemID))"_s,
    u"CREATE INDEX ItemN ON Item (N)"_s,
};
constexpr int kItems = 5000;
constexpr int kFirstRows = 256;

class GridReadInParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db.exec(u"INSERT INTO Item (ItemID) VALUES (1)"_s);
        for (int k = 1; k < kItems; k *= 2)
            m_db.exec(
                u"INSERT INTO Item (ItemID) SELECT ItemID + %1 FROM Item WHERE ItemID + %1 <= %2"_s.arg(k).arg(kItems));
        m_db.exec(u"UPDATE Item SET N = Format(ItemID, '000000')"_s);
        setupJetConnection(DB, m_db.path());
        list.SetConnection(&DB);
        list.SQL = QStringList{u"SELECT Item.* FROM Item ORDER BY Item.N DESC;"_s};
        list.SetSortedFields(u"N DESC"_s);
        list.SetFirstRows(kFirstRows);
        source.SetDataSet(&list);
        grid = new DBGrid(&window);
        grid->AddColumn(u"N"_s, u"Номер"_s, 80);
        grid->SetDataSource(&source);
        window.resize(400, 300);
        grid->resize(400, 300);
    }
    void TearDown() override { DB.Disconnect(); }

    /// Drags the scroll bar to its end until the view asks for no more rows (bounded, in case it never stops).
    void scrollToTheEnd()
    {
        QScrollBar *bar = grid->verticalScrollBar();
        for (int i = 0; i < 1000 && grid->model()->canFetchMore({}); ++i) {
            bar->setValue(bar->maximum());
            QApplication::processEvents();
        }
    }
    QString lastShown() const
    {
        const QAbstractItemModel &m = *grid->model();
        return m.data(m.index(m.rowCount() - 1, 0)).toString();
    }

    test::GuiFakes fakes;
    FixtureDb m_db{kSchema};
    dataset::TConnection DB;
    dataset::TQuery list{u"qrLst"_s};
    dataset::TDataSource source;
    QWidget window;
    DBGrid *grid = nullptr;
};

} // namespace

TEST_F(GridReadInParts, ShowsTheFirstRowsAtOnceAndEveryRowOnceScrolledToTheEnd)
{
    list.Open();
    window.show();
    EXPECT_EQ(grid->model()->rowCount(), kFirstRows);
    EXPECT_EQ(lastShown(), u"%1"_s.arg(kItems - kFirstRows + 1, 6, 10, QChar(u'0')));
    scrollToTheEnd();
    EXPECT_FALSE(list.CanFetchMore());
    EXPECT_EQ(grid->model()->rowCount(), kItems);
    EXPECT_EQ(lastShown(), u"000001"_s);
    EXPECT_EQ(list.RecNo(), 1); // scrolling the view reads rows; it does not move the cursor
}

TEST_F(GridReadInParts, TheRestIsReadInIdleTurns)
{
    list.Open();
    window.show();
    for (int i = 0; i < 1000 && list.CanFetchMore(); ++i)
        QApplication::processEvents();
    EXPECT_FALSE(list.CanFetchMore());
    EXPECT_EQ(grid->model()->rowCount(), kItems);
}

TEST_F(GridReadInParts, AReadThatFailsShowsItsTextInABoxOnce)
{
    // A date no calendar holds, in a row after the first ones, written past the provider's checks.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(m_db.path().toUtf8().constData(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, "UPDATE Item SET Dt = 1e10 WHERE ItemID = 1000", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    list.Open();
    window.show();
    for (int i = 0; i < 100; ++i)
        QApplication::processEvents(); // the idle turns meet the row and stop
    ASSERT_EQ(fakes.boxes.shown().size(), 1u);
    EXPECT_TRUE(fakes.boxes.texts().front().contains(u"Dt"_s)) << fakes.boxes.texts().front().toStdString();
    EXPECT_TRUE(list.CanFetchMore());
    scrollToTheEnd(); // the view asks again, and is told again
    EXPECT_GE(fakes.boxes.shown().size(), 2u);
}

// While the scroll bar's handle is held the idle turns read nothing, so the range under the mouse stays; the
// reading goes on once the handle is let go.
TEST_F(GridReadInParts, TheIdleReadingWaitsWhileTheScrollBarsHandleIsHeld)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    list.Open();
    grid->doItemsLayout(); // the range of the first rows, before any idle turn
    QScrollBar *bar = grid->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QStyleOptionSlider handle;
    handle.initFrom(bar);
    handle.subControls = QStyle::SC_All;
    handle.orientation = bar->orientation();
    handle.minimum = bar->minimum();
    handle.maximum = bar->maximum();
    handle.sliderPosition = bar->sliderPosition();
    handle.sliderValue = bar->value();
    handle.singleStep = bar->singleStep();
    handle.pageStep = bar->pageStep();
    const QPoint onHandle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &handle, QStyle::SC_ScrollBarSlider, bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, onHandle);
    ASSERT_TRUE(bar->isSliderDown());
    const int range = bar->maximum();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    EXPECT_EQ(bar->maximum(), range);
    EXPECT_EQ(grid->model()->rowCount(), kFirstRows);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, onHandle);
    for (int i = 0; i < 1000 && list.CanFetchMore(); ++i)
        QApplication::processEvents();
    EXPECT_FALSE(list.CanFetchMore());
    EXPECT_EQ(grid->model()->rowCount(), kItems);
}

TEST_F(GridReadInParts, ALookupBoxListsTheRowsReadWithoutReadingOn)
{
    list.Open();
    auto *box = new controls::DBLookupComboBox(&window);
    box->SetKeyField(u"ItemID"_s);
    box->SetListField(u"N"_s);
    box->SetListSource(&source);
    EXPECT_EQ(box->count(), kFirstRows);
    EXPECT_TRUE(list.CanFetchMore()); // filling a control is no reason to read the database
}
