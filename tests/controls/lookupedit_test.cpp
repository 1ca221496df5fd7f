/*
 * Drives TvemraDBLookupEdit over the fixture's client list qrClnt, reached through dsClnt, and can
 * bind it to the ClntID field of tbGrpDoc. Each test builds an edit through lookup(), focuses it,
 * and acts on it through keys, the mouse and fakes.clock. Typing opens the popup with an
 * hourglass, and the list is searched and its cursor moved only once 500 ms have passed on that
 * clock. Results are read from the edit's text and KeyValue, the list's current row, the document
 * field and the count of OnSelect calls. Key values read from the edit are strings, while the
 * bound field holds the integer.
 */
#include "controls/vemradblookupedit.h"
#include "controls/lookupfixture.h"
#include "controls/keylog.h"
#include "platform/base/dberror.h"
#include "platform/dataset/field.h"
#include "support/widgettest.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QtTest/QTest>

#include <utility>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;

namespace {

// Adds helpers to LookupFixture for building and reading edits; selects counts the OnSelect calls
// of every edit built here.
class LookupEdit : public LookupFixture
{
protected:
    /// A lookup edit over the clients by name, placed in the window, focused.
    TvemraDBLookupEdit *lookup(bool boundToDoc = false, bool onlyFromList = false)
    {
        // The window owns the edit and each call makes a new one, so a test that builds several
        // deletes the old ones itself.
        auto *e = new TvemraDBLookupEdit(&window);
        e->setObjectName(u"edClnt"_s);
        e->setGeometry(10, 10, 250, 24);
        e->SetLookupSource(&dsClnt);
        e->SetLookupField(u"ClntID"_s);
        e->SetLookupDisplay(u"Nm"_s);
        e->SetOnlyFromListValues(onlyFromList);
        // Binding is optional: unbound edits hold the key only in themselves, while bound ones
        // write it to tbGrpDoc's ClntID.
        if (boundToDoc) {
            e->SetDataSource(&dsGrpDoc);
            e->SetDataField(u"ClntID"_s);
        }
        // Every OnSelect call is counted, so tests can tell a choice the person made from one set
        // by program.
        e->OnSelect = [this](QObject *) { ++selects; };
        window.show();
        return e;
    }
    void focus(TvemraCustomDBLookupEdit *e) { test::focusTo(e->Edit()); }
    /// Replaces the text as a person does: select all, type.
    void type(TvemraCustomDBLookupEdit *e, const QString &text)
    {
        // Selecting all first makes the typed text replace the old text instead of being inserted
        // at the cursor.
        e->Edit()->selectAll();
        test::typeText(e->Edit(), text);
    }
    // The search moves qrClnt's cursor, so the current name shows where a search landed even when
    // no key was set.
    QString currentName() { return qrClnt.FieldByName(u"Nm"_s).AsString(); }
    QVariant docClient() { return tbGrpDoc.FieldByName(u"ClntID"_s).Value(); }
    // A struck-out font marks text that matches no row of the list.
    static bool struckOut(const TvemraCustomDBLookupEdit *e) { return e->Edit()->font().strikeOut(); }

    int selects = 0;
};

} // namespace

TEST_F(LookupEdit, TypingShowsHourglassThenFirstMatchAfterThePause)
{
    auto *e = lookup(false, true);
    focus(e);
    type(e, u"ив"_s);
    EXPECT_TRUE(e->PopupVisible());
    EXPECT_TRUE(e->PopUp()->Searching());
    // The pause is 500 ms: at 499 the hourglass still shows, and one more millisecond starts the
    // search.
    fakes.clock.advance(499);
    EXPECT_TRUE(e->PopUp()->Searching());
    fakes.clock.advance(1);
    EXPECT_FALSE(e->PopUp()->Searching());
    EXPECT_TRUE(e->PopupVisible());
    EXPECT_EQ(currentName(), u"Иваненко"_s); // first in the list's order, letter case ignored
    EXPECT_TRUE(e->KeyValue().isNull());     // a partial match sets no key
    EXPECT_FALSE(struckOut(e));              // still a possible start while the list shows it

    // Upper case still matches Иванов exactly, so the key is set; it reads back as the id in
    // string form.
    type(e, u"ИВАНОВ"_s);
    fakes.clock.advance(500);
    EXPECT_EQ(e->KeyValue(), QVariant(QString::number(ivanov)));
    EXPECT_FALSE(struckOut(e));
    EXPECT_EQ(selects, 0); // nothing chosen while the list is open

    type(e, u"Иванович"_s);
    fakes.clock.advance(500);
    EXPECT_FALSE(e->PopupVisible()); // nothing matched: the list closes
    EXPECT_TRUE(e->KeyValue().isNull());
    EXPECT_TRUE(struckOut(e));
}

TEST_F(LookupEdit, ExactMatchWritesTheBoundField)
{
    // Bound to the document, the edit opens with the text of the client already stored there.
    auto *e = lookup(true);
    EXPECT_EQ(e->Text(), u"Петров"_s);
    focus(e);
    type(e, u"сидоров"_s);
    fakes.clock.advance(500);
    EXPECT_EQ(e->KeyValue(), QVariant(QString::number(sidorov)));
    // The exact match writes the integer key to the document at once, which puts tbGrpDoc into
    // edit.
    EXPECT_EQ(docClient(), QVariant(sidorov));
    EXPECT_EQ(tbGrpDoc.State(), TDataSetState::dsEdit);
    test::pressKey(e->Edit(), Qt::Key_Return);
    EXPECT_FALSE(e->PopupVisible());
    // After Return the text takes the list's spelling, Сидоров, not the lower-case typing.
    EXPECT_EQ(e->Text(), u"Сидоров"_s);
}

TEST_F(LookupEdit, UnknownKeyEmptiesTheTextButIsWrittenToTheField)
{
    auto *e = lookup(true);
    e->SetKeyValue(ivanenko);
    EXPECT_EQ(e->Text(), u"Иваненко"_s);
    EXPECT_EQ(docClient(), QVariant(ivanenko));
    // A key missing from the list clears both the text and KeyValue, yet the field still receives
    // 9999, and no call reaches OnSelect.
    e->SetKeyValue(9999);
    EXPECT_TRUE(e->Text().isEmpty());
    EXPECT_TRUE(e->KeyValue().isNull());
    EXPECT_EQ(docClient(), QVariant(9999));
    EXPECT_EQ(selects, 0);
}

TEST_F(LookupEdit, TextSetByProgramSearchesAtOnceWithoutOnSelect)
{
    auto *e = lookup();
    // Text set by program skips the 500 ms pause; lower case still finds Петров.
    e->SetText(u"петров"_s);
    EXPECT_EQ(e->KeyValue(), QVariant(QString::number(petrov)));
    EXPECT_FALSE(e->PopupVisible());
    EXPECT_EQ(e->PopUp(), nullptr); // searched in the list itself: no popup is made to stay hidden
    EXPECT_EQ(selects, 0);
}

TEST_F(LookupEdit, SecondDisplayFieldIsSearchedAndShown)
{
    auto *e = lookup();
    e->SetLookupDisplay(u"Nm;Tel"_s);
    // Display index 1 picks Tel out of "Nm;Tel", so the text shows and searches the phone, "+7 900
    // " followed by the id.
    e->SetLookupDisplayIndex(1);
    e->SetKeyValue(petrov);
    EXPECT_EQ(e->Text(), u"+7 900 "_s + QString::number(petrov));
    e->SetText(u"+7 900 "_s + QString::number(sidorov));
    EXPECT_EQ(e->KeyValue(), QVariant(QString::number(sidorov)));
}

TEST_F(LookupEdit, PopupIsMadeOnFirstDropDownFromTheSettingsGivenBefore)
{
    auto *e = lookup();
    TPopUpColumn tel;
    tel.SetFieldName(u"Tel"_s);
    TPopUpColumn name;
    name.SetFieldName(u"Nm"_s);
    // These settings are given before any popup exists: Tel then Nm as columns, three rows, search
    // anywhere and a font 4 points larger. Each is checked on the popup made later.
    e->PopUpColumns() = {tel, name};
    e->SetDropDownCount(3);
    e->SetSearchOnlyFromBegin(false);
    QFont big = e->font();
    big.setPointSize(big.pointSize() + 4);
    e->setFont(big);
    EXPECT_EQ(e->PopUp(), nullptr);

    e->SetKeyValue(petrov); // the options' first column is the display column
    EXPECT_EQ(e->Text(), u"+7 900 "_s + QString::number(petrov));
    EXPECT_EQ(e->PopUp(), nullptr);

    focus(e);
    // The first button click builds the popup and shows it; the second click closes it.
    QTest::mouseClick(e->Button(), Qt::LeftButton);
    ASSERT_TRUE(e->PopupVisible());
    TPopUpForm *p = e->PopUp();
    ASSERT_EQ(p->Grid().ColumnCount(), 2);
    EXPECT_EQ(p->Grid().Column(0).FieldName, u"Tel"_s);
    EXPECT_EQ(p->Grid().DataSource(), &dsClnt);
    // The popup grid takes the edit's enlarged font.
    EXPECT_EQ(p->Grid().font(), big);
    EXPECT_EQ(p->RowCount(), 5);
    QTest::mouseClick(e->Button(), Qt::LeftButton);
    EXPECT_FALSE(e->PopupVisible());

    type(e, u"0 "_s + QString::number(sidorov)); // inside the phone: not from the beginning
    fakes.clock.advance(500);
    EXPECT_EQ(currentName(), u"Сидоров"_s);
}

TEST_F(LookupEdit, DisplayListSplitsWithoutTrimming)
{
    EXPECT_EQ(TvemraCustomDBLookupEdit::SplitDisplay(u"A;B"_s), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(TvemraCustomDBLookupEdit::SplitDisplay(u"A;;B;"_s), (QStringList{u"A"_s, QString(), u"B"_s}));
    EXPECT_EQ(TvemraCustomDBLookupEdit::SplitDisplay(u" A ; B"_s), (QStringList{u" A "_s, u" B"_s}));
}

// Enter and Escape over bound, OnlyFromListValues, popup visible and hourglass visible. The control
// is entered on Петров; then one of three situations is made:
//   Hidden   - another key set by program, popup closed;
//   Searched - "Сид" typed and searched: popup on Сидоров, no key;
//   Typing   - "Сидоров" typed, the pause not over: popup with the hourglass.
TEST_F(LookupEdit, EnterAndEscapeByState)
{
    enum Situation { Hidden, Searched, Typing };
    struct Case
    {
        const char *name;
        bool bound, only;
        Situation situation;
        Qt::Key key;
        const char *wantText;
        int wantKey; // 0: none
        int wantSelects;
        bool wantPopup;
    };
    // P and S are turned into the ids petrov and sidorov where the key is checked; 0 means no key
    // is expected.
    const int P = 3, S = 4; // placeholders for Петров and Сидоров
    const Case cases[] = {
        {"hidden, enter does nothing", false, false, Hidden, Qt::Key_Return, "Сидоров", S, 0, false},
        {"hidden, escape restores", false, false, Hidden, Qt::Key_Escape, "Петров", P, 1, false},
        {"hidden only, escape restores", false, true, Hidden, Qt::Key_Escape, "Петров", P, 1, false},
        {"bound hidden, escape puts the old value", true, false, Hidden, Qt::Key_Escape, "Петров", P, 1, false},
        {"bound only hidden, enter does nothing", true, true, Hidden, Qt::Key_Return, "Сидоров", S, 0, false},
        {"searched, enter takes the row", false, false, Searched, Qt::Key_Return, "Сидоров", S, 1, false},
        {"only searched, enter takes the row", false, true, Searched, Qt::Key_Return, "Сидоров", S, 1, false},
        {"bound searched, enter takes the row", true, false, Searched, Qt::Key_Return, "Сидоров", S, 1, false},
        {"bound only searched, enter", true, true, Searched, Qt::Key_Return, "Сидоров", S, 1, false},
        {"searched, escape keeps the typing", false, false, Searched, Qt::Key_Escape, "Сид", 0, 0, false},
        {"bound searched, escape keeps the typing", true, false, Searched, Qt::Key_Escape, "Сид", 0, 0, false},
        {"only searched, escape restores quietly", false, true, Searched, Qt::Key_Escape, "Петров", P, 0, false},
        {"bound only searched, escape restores", true, true, Searched, Qt::Key_Escape, "Петров", P, 0, false},
        {"typing, enter searches and closes", false, false, Typing, Qt::Key_Return, "Сидоров", S, 0, false},
        {"only typing, enter searches", false, true, Typing, Qt::Key_Return, "Сидоров", S, 0, false},
        {"bound typing, enter", true, false, Typing, Qt::Key_Return, "Сидоров", S, 0, false},
        {"bound only typing, enter", true, true, Typing, Qt::Key_Return, "Сидоров", S, 0, false},
        {"typing, escape after an exact match", false, false, Typing, Qt::Key_Escape, "Петров", P, 1, false},
        {"bound typing, escape restores the field", true, false, Typing, Qt::Key_Escape, "Петров", P, 1, false},
        {"only typing, escape restores quietly", false, true, Typing, Qt::Key_Escape, "Петров", P, 0, false},
        {"bound only typing, escape", true, true, Typing, Qt::Key_Escape, "Петров", P, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A bound case may leave tbGrpDoc in edit; cancelling returns the document to Петров
        // before the next case.
        if (tbGrpDoc.State() != TDataSetState::dsBrowse)
            tbGrpDoc.Cancel();
        selects = 0;
        auto *e = lookup(c.bound, c.only);
        // Unbound edits start on Петров by key, and bound ones take it from the document.
        if (!c.bound)
            e->SetKeyValue(petrov);
        focus(e);
        switch (c.situation) {
        // In Hidden, the key changes to Сидоров by program while the popup stays closed.
        case Hidden: e->SetKeyValue(sidorov); break;
        case Searched:
            type(e, u"Сид"_s);
            fakes.clock.advance(500);
            break;
        case Typing: type(e, u"Сидоров"_s); break;
        }
        test::pressKey(e->Edit(), c.key);
        const int wantKey = c.wantKey == P ? petrov : c.wantKey == S ? sidorov : 0;
        EXPECT_EQ(e->Text(), QString::fromUtf8(c.wantText));
        // KeyValue is a string, so the expected id is turned into one; no key means an invalid
        // QVariant.
        EXPECT_EQ(e->KeyValue(), wantKey ? QVariant(QString::number(wantKey)) : QVariant());
        EXPECT_EQ(selects, c.wantSelects);
        EXPECT_EQ(e->PopupVisible(), c.wantPopup);
        if (c.bound && wantKey) {
            EXPECT_EQ(docClient(), QVariant(wantKey));
        }
        // Deleting the edit leaves the window with one lookup edit per case.
        delete e;
    }
}

TEST_F(LookupEdit, KeysMoveTheListWhileItShows)
{
    auto *e = lookup();
    // With DropDownCount 2 a page step is 1 row. PageDown goes from record 2 to 3, PageUp back to
    // 2, and Up to 1.
    e->SetDropDownCount(2);
    focus(e);
    qrClnt.First();
    test::pressKey(e->Edit(), Qt::Key_Down); // opens
    ASSERT_TRUE(e->PopupVisible());
    EXPECT_EQ(qrClnt.RecNo(), 1);
    test::pressKey(e->Edit(), Qt::Key_Down);
    EXPECT_EQ(qrClnt.RecNo(), 2);
    test::pressKey(e->Edit(), Qt::Key_PageDown); // DropDownCount - 1
    EXPECT_EQ(qrClnt.RecNo(), 3);
    test::pressKey(e->Edit(), Qt::Key_PageUp);
    test::pressKey(e->Edit(), Qt::Key_Up);
    EXPECT_EQ(qrClnt.RecNo(), 1);
    test::pressKey(e->Edit(), Qt::Key_Up); // at the start the list closes
    EXPECT_FALSE(e->PopupVisible());
}

TEST_F(LookupEdit, ReadOnlyNeverOpensThePopup)
{
    auto *e = lookup();
    // Read-only blocks typing, Down and the button alike, so there is no popup and the text stays
    // empty.
    e->SetReadOnly(true);
    focus(e);
    test::typeText(e->Edit(), u"Ив"_s);
    test::pressKey(e->Edit(), Qt::Key_Down);
    QTest::mouseClick(e->Button(), Qt::LeftButton);
    EXPECT_FALSE(e->PopupVisible());
    EXPECT_TRUE(e->Text().isEmpty());
}

TEST_F(LookupEdit, PopupHeightInRows)
{
    struct Case
    {
        const char *name;
        int count;
        bool titles;
        int rows;
    };
    // Height is expected as row height times rows plus two frame widths. Both 8 and 0 give 10
    // rows, and titles add one; with 20 px rows and a 1 px frame, 10 rows give 202 px.
    const Case cases[] = {{"eight", 8, false, 10}, {"none", 0, false, 10}, {"none with titles", 0, true, 11}};
    auto *e = lookup();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPopUpFormOptions o = e->PopUpFormOptions();
        o.DropDownCount = c.count;
        o.ShowTitles = c.titles;
        e->SetPopUpFormOptions(o);
        // ButtonClick opens the popup and a second call closes it, so each case opens it anew
        // under the new options.
        e->ButtonClick();
        ASSERT_TRUE(e->PopupVisible());
        TPopUpForm *p = e->PopUp();
        EXPECT_EQ(p->height(), p->Grid().verticalHeader()->defaultSectionSize() * c.rows + 2 * p->frameWidth());
        EXPECT_EQ(p->width(), e->width());
        e->ButtonClick();
        EXPECT_FALSE(e->PopupVisible());
    }
}

TEST_F(LookupEdit, PopupOpensAboveWhenItWouldLeaveTheScreen)
{
    auto *e = lookup();
    const QRect screen = e->screen()->geometry();
    window.move(0, 0);
    e->ButtonClick();
    // Near the top of the screen, the popup's top edge meets the edit's bottom edge.
    EXPECT_EQ(e->PopUp()->geometry().top(), e->mapToGlobal(QPoint(0, e->height())).y());
    e->ButtonClick();
    // Sitting 60 px above the screen bottom leaves too little room below, so the popup must end at
    // the edit's top. QRect::bottom() is one pixel short of the edge, hence the +1.
    window.move(0, screen.bottom() - 60);
    QApplication::processEvents();
    e->ButtonClick();
    EXPECT_EQ(e->PopUp()->geometry().bottom() + 1, e->mapToGlobal(QPoint(0, 0)).y());
}

TEST_F(LookupEdit, FilterAnywhereAndTheListsFilterIsRestored)
{
    bool ownCalled = false;
    // The list's own record filter accepts every row and only notes that it ran, so the test can
    // see it still runs beside the edit's filter.
    qrClnt.OnFilterRecord = [&](dataset::TDataSet &, bool &accept) {
        ownCalled = true;
        accept = true;
    };
    // Kept to check that the handler is put back after the popup closes.
    const auto own = qrClnt.OnFilterRecord;
    qrClnt.SetFilter(u"ClntID > 0"_s);
    qrClnt.SetFiltered(true);

    auto *e = lookup();
    // With the filter feature on and search anywhere, typing filters the list to the names that
    // contain the text instead of moving to one of them.
    e->SetUseFilterFeature(true);
    e->SetSearchOnlyFromBegin(false);
    focus(e);
    type(e, u"ов"_s);
    fakes.clock.advance(500);
    ASSERT_TRUE(e->PopupVisible());
    EXPECT_EQ(qrClnt.FetchAllAndCount(), 3); // Иванов, Петров, Сидоров: "ов" anywhere
    EXPECT_TRUE(ownCalled);                  // the list's own filter still has its say
    test::pressKey(e->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(e->PopupVisible());
    // Escape restores the handler, the filter text and the Filtered flag, and all 4 clients pass
    // again.
    EXPECT_TRUE(qrClnt.OnFilterRecord == own);
    EXPECT_EQ(qrClnt.Filter(), u"ClntID > 0"_s);
    EXPECT_TRUE(qrClnt.Filtered());
    EXPECT_EQ(qrClnt.FetchAllAndCount(), 4);
}

TEST_F(LookupEdit, AcceptRecordEventFiltersFromTheOpening)
{
    auto *e = lookup();
    // Only names that start with П pass while the popup is open.
    e->SetOnLookupAcceptRecord(
        [](dataset::TDataSet &ds, bool &accept) { accept = ds.FieldByName(u"Nm"_s).AsString().startsWith(u"П"_s); });
    EXPECT_EQ(qrClnt.FetchAllAndCount(), 4);
    e->ButtonClick();
    EXPECT_EQ(qrClnt.FetchAllAndCount(), 1);
    e->ButtonClick();
    // Closing lifts the filter without leaving Filtered switched on.
    EXPECT_EQ(qrClnt.FetchAllAndCount(), 4);
    EXPECT_FALSE(qrClnt.Filtered());
}

TEST_F(LookupEdit, ClickOnARowAcceptsItAndAPressOutsideCloses)
{
    auto *outside = new QWidget(&window);
    outside->setGeometry(300, 10, 80, 30); // beside the popup, which hangs below the edit
    auto *e = lookup();
    focus(e);
    e->ButtonClick();
    TPopUpForm *p = e->PopUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
    // Row 2 of the popup grid, the third in the list's order, holds Петров.
    const QRect row = p->Grid().visualRect(p->Grid().model()->index(2, 0));
    QTest::mouseClick(p->Grid().viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(e->PopupVisible());
    EXPECT_EQ(e->Text(), u"Петров"_s);
    EXPECT_EQ(e->KeyValue(), QVariant(QString::number(petrov)));
    EXPECT_EQ(selects, 1);
    // Accepting a row by click hands focus back to the edit.
    EXPECT_TRUE(e->Edit()->hasFocus());

    e->ButtonClick();
    QTest::mousePress(e->Edit(), Qt::LeftButton); // on the control: stays open
    QTest::mouseRelease(e->Edit(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(e->PopupVisible());
    // A press on another widget of the window closes the popup.
    QTest::mousePress(outside, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(e->PopupVisible());
}

TEST_F(LookupEdit, SearchDoesNotMoveWhenTheCurrentRowMatches)
{
    auto *e = lookup();
    // The list already stands on Сидоров before the typing starts.
    qrClnt.Locate(u"ClntID"_s, sidorov);
    int scrolls = 0;
    qrClnt.AfterScroll = [&](dataset::TDataSet &) { ++scrolls; };
    focus(e);
    type(e, u"Сидоров"_s);
    fakes.clock.advance(500);
    // There is no AfterScroll: when the current row matches, the search leaves the cursor where it
    // is yet still sets the key.
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(e->KeyValue(), QVariant(QString::number(sidorov)));
}

TEST_F(LookupEdit, LeavingUnboundWithoutAKeyEmptiesTheText)
{
    auto *next = new QLineEdit(&window);
    next->setGeometry(10, 60, 100, 24);
    auto *e = lookup(false, true);
    focus(e);
    type(e, u"Иванович"_s);
    fakes.clock.advance(500);
    ASSERT_TRUE(e->KeyValue().isNull());
    // Leaving with only-from-list on and no key empties the text, and the leaving counts as one
    // select.
    next->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(e->Text().isEmpty());
    EXPECT_EQ(selects, 1);
}

TEST_F(LookupEdit, NameErrors)
{
    auto *e = lookup();
    e->SetDataSource(&dsGrpDoc);
    try {
        e->SetDataField(u"NoSuch"_s);
        ADD_FAILURE() << "no error";
    } catch (const dbc::DbError &err) {
        EXPECT_EQ(err.message(), u"edClnt: Field not found: NoSuch"_s);
    }
    // A field name that throws is not kept.
    EXPECT_TRUE(e->DataField().isEmpty());
    try {
        e->SetLookupDisplay(u"Nm;Adr"_s);
        ADD_FAILURE() << "no error";
    } catch (const dbc::DbError &err) {
        EXPECT_EQ(err.message(), u"edClnt: Field not found: qrClnt.Adr"_s);
    }
    // A display list that throws is still kept as given, unlike DataField.
    EXPECT_EQ(e->LookupDisplay(), u"Nm;Adr"_s);
    try {
        // dsClnt is the lookup source itself, so using it as the data source would link the edit
        // to its own list.
        e->SetDataSource(&dsClnt);
        ADD_FAILURE() << "no error";
    } catch (const dbc::DbError &err) {
        EXPECT_EQ(err.message(), u"edClnt: Circular data link"_s);
    }
}

TEST_F(LookupEdit, NameEditedInTheListShowsAtOnce)
{
    auto *e = lookup();
    e->SetKeyValue(petrov);
    ASSERT_EQ(e->Text(), u"Петров"_s);
    qrClnt.Edit();
    qrClnt.FieldByName(u"Nm"_s).SetAsString(u"Петров-Водкин"_s);
    // Posting the new name in the list updates the shown text with no action on the edit.
    ASSERT_TRUE(qrClnt.Post());
    EXPECT_EQ(e->Text(), u"Петров-Водкин"_s);
    EXPECT_EQ(e->KeyValue(), QVariant(QString::number(petrov)));
}

TEST_F(LookupEdit, DestroyedWhileFocusedCallsNothingOfItsOwn)
{
    auto *e = lookup(true);
    int exits = 0;
    e->OnExit = [&exits](QObject *) { ++exits; };
    e->OnEditingDone = [&exits](QObject *) { ++exits; };
    focus(e);
    ASSERT_TRUE(e->Edit()->hasFocus());
    // Deleting the edit while it holds focus must call neither OnExit nor OnEditingDone, even
    // after pending events run.
    delete e;
    QApplication::processEvents();
    EXPECT_EQ(exits, 0);
}

TEST_F(LookupEdit, AKeySentToTheControlReachesItsEditOnceAndOtherwiseGoesOn)
{
    // Keys that reach the control itself while its edit has no focus (as after a box closed): the edit gets
    // each once; one it ignores goes on to the window instead of back and forth between control and edit.
    KeyLog log;
    // The log on the window catches, once each, the keys the edit leaves.
    window.installEventFilter(&log);
    auto *e = lookup();
    auto *other = new QLineEdit(&window);
    other->setGeometry(10, 60, 100, 24);
    other->show();
    test::focusTo(other);
    ASSERT_FALSE(e->Edit()->hasFocus());
    QTest::keyClick(e, Qt::Key_F3);
    // The edit takes Ctrl+A, so only F3 and Shift+F4 reach the window.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(log.keys, (std::vector<int>{Qt::Key_F3, Qt::Key_F4})) << "the edit took Ctrl+A, not F3 or Shift+F4";
    QTest::keyClick(e, Qt::Key_P);
    EXPECT_EQ(e->Text(), u"p"_s);
    // A printable key lands in the edit, and nothing more reaches the window.
    EXPECT_EQ(log.keys.size(), 2u);
}

// The list is searched with the edit read-only; keys a person types on meanwhile are kept and land after the
// search, in their order, so the name typed is the one stored. A search whose key write is refused still gives
// the edit back to the typing.
TEST_F(LookupEdit, KeysTypedWhileTheListIsSearchedLandAfterItAndARefusedWriteLeavesTheEditTyping)
{
    auto *e = lookup(true);
    focus(e);
    type(e, u"Ив"_s);
    bool typedOn = false;
    qrClnt.AfterScroll = [&](dataset::TDataSet &) {
        // std::exchange makes the handler act on the first scroll only; later scrolls just return.
        if (std::exchange(typedOn, true))
            return;
        EXPECT_TRUE(e->Edit()->isReadOnly()) << "the search runs on the text as it was";
        // Keys typed while the search runs on the read-only edit must be held and applied after
        // the search ends.
        test::typeText(e->Edit(), u"ан"_s);
    };
    fakes.clock.advance(500);
    ASSERT_TRUE(typedOn) << "the search moved to the first match";
    test::typeText(e->Edit(), u"ов"_s);
    QApplication::processEvents();
    EXPECT_EQ(e->Text(), u"Иванов"_s);
    fakes.clock.advance(500);
    test::pressKey(e->Edit(), Qt::Key_Return);
    tbGrpDoc.Post();
    // The stored id shows that the held keys made the text Иванов before Return took the match.
    EXPECT_EQ(db.scalar(u"SELECT ClntID FROM GrpDoc"_s).toInt64(), ivanov);

    qrClnt.AfterScroll = nullptr;
    // A validation that always throws refuses the key write that the next search makes.
    tbGrpDoc.FieldByName(u"ClntID"_s).OnValidate = [](dataset::TField &) {
        throw dbc::DbError(u"Контрагент не подходит."_s);
    };
    type(e, u"Сидоров"_s);
    fakes.clock.advance(500);
    EXPECT_EQ(fakes.boxes.texts(), QStringList{u"Контрагент не подходит."_s});
    // After the refusal the edit is writable and the hourglass is gone, so further typing appends
    // to Сидоров.
    EXPECT_FALSE(e->Edit()->isReadOnly());
    EXPECT_FALSE(e->PopUp()->Searching()) << "the hourglass";
    test::typeText(e->Edit(), u"а"_s);
    QApplication::processEvents();
    EXPECT_EQ(e->Text(), u"Сидорова"_s);
}
