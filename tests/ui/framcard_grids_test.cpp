// The item card's line grids driven with keys and the mouse: which keys add, post and delete lines, and
// the weight-based work price reached through the amount cell's button.
#include "ui/framcard.h"

#include "controls/dbedit.h"
#include "controls/dblookupcombobox.h"
#include "controls/vemradbgrid.h"
#include "core/dm.h"
#include "core/mainlink.h"
#include "core/rectypes.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "support/widgettest.h"
#include "ui/frmmain.h"
#include "appfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

/// An item card (25-0001) with one line of each kind, open on the main window, which is active.
class CardGrids : public AppFixture
{
protected:
    // Builds one stored line of each kind for item 25-0001 before dm.OpenDB, so the queries opened
    // there already hold them: a material movement under its receipt document, a work, an
    // other-data value and a money line. Then it shows the main window and opens that item's card
    // on the details page.
    void SetUp() override
    {
        AppFixture::SetUp();
        const int gold = db.material(u"Золото 585"_s, 1, 1.0);
        polish = db.work(u"Полировка"_s, u"П-1"_s, 500);
        const int colour = db.insert(u"ADt"_s, {{u"ADtNm"_s, u"Цвет"_s}});
        dvc = db.item({.recTp = rtCard, .n = u"25-0001"_s});
        // The document number is "R-" followed by the item number. The card gives an item's first
        // material document a number of this form, as the lines test in framcard_test.cpp checks.
        const int doc = db.insert(u"TMCDoc"_s, {{u"Dvc"_s, dvc}, {u"N"_s, u"R-25-0001"_s}});
        db.insert(u"TMCMv"_s,
                  {{u"TMCDoc"_s, doc}, {u"TMC"_s, gold}, {u"IBQnt"_s, 4.0}, {u"BQnt"_s, 4.0}, {u"InArt"_s, 4.0}});
        db.insert(u"DvcWrk"_s, {{u"Dvc"_s, dvc}, {u"Wrk"_s, polish}, {u"Qnt"_s, 1.0}, {u"Prc"_s, 500.0}});
        db.insert(u"DocADt"_s, {{u"DocID"_s, dvc}, {u"ADtID"_s, colour}, {u"Vle"_s, u"красный"_s}});
        db.insert(u"Csh"_s, {{u"Dvc"_s, dvc}, {u"Dt"_s, QDate(2025, 3, 3)}, {u"Amt"_s, 100.0}});
        frm = std::make_unique<TfrmMain>();
        ASSERT_TRUE(dm.OpenDB());
        frm->show();
        frm->activateWindow();
        // keys() and key() send to QApplication::focusWidget(), which stays null until the window
        // is active, so the setup stops here if activation never comes.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        card = &frm->Card();
        // Locating the list row selects the item whose card the switch to tsDtls then shows.
        ASSERT_TRUE(dm.qrLst.Locate(u"N"_s, u"25-0001"_s));
        frm->pcMain->setActivePage(frm->tsDtls);
    }
    void TearDown() override
    {
        frm.reset();
        AppFixture::TearDown();
    }

    // Finds a grid column by its field name with a linear search. A missing column records a
    // non-fatal failure and returns 0, so the caller goes on against the first column instead of
    // stopping.
    static int columnOf(controls::DBGrid *grid, const QString &field)
    {
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            if (grid->Column(i).FieldName == field)
                return i;
        }
        ADD_FAILURE() << "no column " << field.toStdString();
        return 0;
    }

    /// Clicks the cell of the grid's first row in the column of `field`.
    static void clickCell(controls::DBGrid *grid, const QString &field)
    {
        // Row 0 is the item's only line in every grid this fixture fills.
        const QModelIndex at = grid->model()->index(0, columnOf(grid, field));
        // The cell is scrolled into view first: the visualRect of a column scrolled off the
        // viewport lies outside it, and the click would miss.
        grid->scrollTo(at);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
    }

    /// Clicks the tab of `page` among the card's tabs.
    void clickTab(gui::TabPage *page)
    {
        QTabBar *bar = card->pcDtls->tabBar();
        // The tab is clicked on the tab bar rather than set with setActivePage, so the page change
        // takes the path of a user's click; the assertion confirms the click landed on that tab.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(card->pcDtls->indexOf(page)).center());
        ASSERT_EQ(card->pcDtls->activePage(), page);
    }

    /// Keys as the keyboard sends them: each to the widget holding the focus.
    static void keys(const QString &text)
    {
        // Each character is sent on its own to whichever widget holds the focus at that moment, so
        // a key that opens an editor or moves the focus hands the remaining characters to the new
        // widget.
        for (const QChar ch : text)
            test::typeText(QApplication::focusWidget(), QString(ch));
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    }

    qint64 count(const QString &sql) { return db.scalar(sql).toInt64(); }

    int dvc = 0;
    int polish = 0;
    std::unique_ptr<TfrmMain> frm;
    TframCard *card = nullptr;
};

} // namespace

// Runs the same steps on each of the four line grids. Down past the last line and Insert must add
// no line, and typing then Enter either posts or leaves the edit open. Ctrl+Del removes the line
// only in the money grid, after its question.
TEST_F(CardGrids, GridsAddNoLinesAndOnlyTheMoneyGridDeletes)
{
    struct Case
    {
        const char *name;
        gui::TabPage *tab;
        controls::DBGrid *grid;
        QString field;     ///< a cell to type into
        QString typed;     ///< ... and what to type
        QString storedSql; ///< the stored value of that cell
        bool enterPosts;   ///< Enter posts the line
        bool deletes;      ///< Ctrl+Del deletes the line (after the question)
        QString rowsSql;   ///< the number of stored lines
    };
    // The item's id as text, appended to the two line counts that are limited to this item.
    const QString item = QString::number(dvc);
    const Case cases[] = {
        {"materials", card->tsDtlsTMC, card->dbgTMCArt, u"IBQnt"_s, u"5"_s, u"SELECT IBQnt FROM TMCMv"_s, true, false,
         u"SELECT Count(*) FROM TMCMv"_s},
        {"works", card->tsWrkTMC, card->dbgWrk, u"Qnt"_s, u"3"_s, u"SELECT Qnt FROM DvcWrk"_s, true, false,
         u"SELECT Count(*) FROM DvcWrk"_s},
        {"other data", card->tsDtlsADt, card->dbgDtlsADt, u"Vle"_s, u"синий"_s, u"SELECT Vle FROM DocADt"_s, false,
         false, u"SELECT Count(*) FROM DocADt WHERE DocID = "_s + item},
        {"money", card->tsDtlsMny, card->dbgDtlsCsh, u"Amt"_s, u"250"_s, u"SELECT Amt FROM Csh"_s, true, true,
         u"SELECT Count(*) FROM Csh WHERE Dvc = "_s + item},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clickTab(c.tab);
        ASSERT_TRUE(c.grid->isVisible());
        dataset::TDataSet *ds = c.grid->DataSet();
        ASSERT_NE(ds, nullptr);

        clickCell(c.grid, c.field);
        // Two Downs from the only line would append a new one in a grid that appends past its end;
        // the state and line count below show that none does.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        EXPECT_EQ(ds->State(), dataset::TDataSetState::dsBrowse) << "Down on the last line appended one";
        EXPECT_EQ(ds->FetchAllAndCount(), 1);
        key(Qt::Key_Insert);
        EXPECT_EQ(ds->State(), dataset::TDataSetState::dsBrowse) << "Insert started a line";

        // Clicking the cell again puts the focus back in it before typing.
        clickCell(c.grid, c.field);
        keys(c.typed);
        key(Qt::Key_Return);
        // Only the other-data grid keeps its line in edit after Enter (enterPosts false), so its
        // value is read from the field; the other grids' values are read back from the database.
        EXPECT_EQ(ds->State() == dataset::TDataSetState::dsBrowse, c.enterPosts);
        if (c.enterPosts) {
            // Both sides are compared as numbers, so the typed "5" matches a stored 5.0; each
            // table holds one row, so the scalar reads this very line.
            EXPECT_EQ(db.scalar(c.storedSql).toString().toDouble(), c.typed.toDouble());
        } else {
            EXPECT_EQ(ds->FieldByName(c.field).AsString(), c.typed);
        }
        // A line still in edit is posted first, so Ctrl+Del acts on a stored line and the count
        // below includes it.
        if (ds->State() != dataset::TDataSetState::dsBrowse) {
            ASSERT_TRUE(ds->Post());
        }

        // The Yes answer is queued only where the question is expected; the texts check below
        // shows that the other grids raise no box at all.
        if (c.deletes)
            gui.boxes.answer(gui::Button::Yes);
        key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(count(c.rowsSql), c.deletes ? 0 : 1);
        EXPECT_EQ(gui.boxes.texts(), c.deletes ? QStringList{u"Удалить запись?"_s} : QStringList());
        // Cleared so that each case starts with no recorded boxes.
        gui.boxes.clear();
    }
}

TEST_F(CardGrids, WeightBasedWorkPriceMenuOpensFromTheAmountCellsButton)
{
    // The live settings are copied, and the guard writes their TCfgValues part back on every way
    // out of the test, failed assertions included, so the weight-based price does not reach later
    // tests.
    const TLiveCfg saved = LiveCfg();
    const auto restore = qScopeGuard([saved] { static_cast<TCfgValues &>(LiveCfg()) = saved; });
    LiveCfg().WrkPrcOnWgh = true;
    LiveCfg().WrkPrcOnWghPrc = 100;
    frm->pcMain->setActivePage(frm->tsLst);
    frm->pcMain->setActivePage(frm->tsDtls); // the card again, with the weight-based price on
    clickTab(card->tsWrkTMC);
    // Kept to check below that typing into the read-only editor leaves the amount unchanged.
    const QString amount = dm.qrDvc_Wrk.FieldByName(u"clcAmnt"_s).DisplayText();

    clickCell(card->dbgWrk, u"clcAmnt"_s);
    // F2 opens the cell's in-place editor, which carries the button.
    key(Qt::Key_F2);
    QWidget *editor = card->dbgWrk->InplaceEditor();
    ASSERT_NE(editor, nullptr) << "the amount cell has no editor for its button";
    auto *text = editor->findChild<QLineEdit *>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    keys(u"9"_s);
    EXPECT_EQ(dm.qrDvc_Wrk.FieldByName(u"clcAmnt"_s).DisplayText(), amount);

    auto *button = editor->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(card->pmWrkPrc->isVisible()) << "the menu did not open";
    // The menu item is clicked at the centre of its geometry in the shown menu.
    QTest::mouseClick(card->pmWrkPrc, Qt::LeftButton, {}, card->pmWrkPrc->actionGeometry(card->miWrkPrcOnWgh).center());
    // The fixture's material line has BQnt and InArt both 4.0, the value that lands in Qnt here.
    EXPECT_EQ(dm.qrDvc_Wrk.FieldByName(u"Qnt"_s).AsFloat(), 4.0); // the metal weight per piece
    // The price equals the WrkPrcOnWghPrc of 100 set above.
    EXPECT_EQ(TDM::VarToCurr(dm.qrDvc_Wrk.FieldByName(u"Prc"_s).Value()), Money::fromUnits(100));
    // Posted so that the line is stored before the card is left.
    ASSERT_TRUE(dm.qrDvc_Wrk.Post());

    frm->pcMain->setActivePage(frm->tsLst);
    // The setting is switched off while the list is shown, so reopening the card reads it off
    // again.
    LiveCfg().WrkPrcOnWgh = false;
    frm->pcMain->setActivePage(frm->tsDtls);
    clickTab(card->tsWrkTMC);
    clickCell(card->dbgWrk, u"clcAmnt"_s);
    key(Qt::Key_F2);
    EXPECT_EQ(card->dbgWrk->InplaceEditor(), nullptr) << "without the weight-based price the amount has no button";
}

// The pieces of a new batch are typed into «Кол-во изд.»: a whole number of at least one.
TEST_F(CardGrids, ABatchCountIsAWholeNumberOfAtLeastOne)
{
    // A new record is begun from the list's add button, which switches to the card.
    frm->pcMain->setActivePage(frm->tsLst);
    QTest::mouseClick(frm->tbLstAdd, Qt::LeftButton);
    ASSERT_EQ(frm->pcMain->activePage(), frm->tsDtls);
    card->lcbRecTp->setCurrentIndex(card->lcbRecTp->findData(rtPrtIn));
    // The test calls the change handler itself after setting the index.
    card->lcbRecTpChange();
    ASSERT_TRUE(card->dbePrtQnt->isVisible());
    // A new batch starts with one piece.
    ASSERT_EQ(dm.qrLst.FieldByName(u"PrtQnt"_s).AsInteger(), 1);
    for (const QString &refused : {u"-3"_s, u"0"_s}) { // a comma cannot even be typed into a whole number
        SCOPED_TRACE(refused.toStdString());
        QTest::mouseClick(card->dbePrtQnt, Qt::LeftButton);
        // Each refused value raises exactly one box and leaves PrtQnt at 1.
        test::enterText(card->dbePrtQnt, refused);
        EXPECT_EQ(gui.boxes.shown().size(), 1u);
        EXPECT_EQ(dm.qrLst.FieldByName(u"PrtQnt"_s).AsInteger(), 1);
        gui.boxes.clear();
    }
    // A whole number above one is taken with no box.
    test::enterText(card->dbePrtQnt, u"2"_s);
    EXPECT_EQ(dm.qrLst.FieldByName(u"PrtQnt"_s).AsInteger(), 2);
    EXPECT_EQ(gui.boxes.texts(), QStringList());
}
