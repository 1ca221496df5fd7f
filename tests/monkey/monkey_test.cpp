// The saved failing runs replay clean, and the pieces the monkey stands on: its step files and its
// delta debugging.
#include "controls/dbgrid.h"
#include "monkey/actions.h"
#include "monkey/boxtrap.h"
#include "monkey/dbrules.h"
#include "monkey/dbwatch.h"
#include "monkey/grids.h"
#include "monkey/driver.h"
#include "monkey/runner.h"
#include "monkey/steps.h"
#include "monkey/transport.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memtable.h"
#include "printing/dmdk.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

// Steps are written as text lines and read back; tabs, line breaks, backslashes, an empty
// argument, a non-ASCII character and a negative coordinate all have to survive formatStep
// followed by parseStep.
TEST(MonkeySteps, FieldsWithTabsBreaksAndBackslashesReadBackUnchanged)
{
    const monkey::Step steps[] = {
        {u"text"_s, u"TfrmMain:frmMain:0/QLineEdit:ed:1"_s, {u"a\tb\nc\\d\\t"_s}},
        {u"text"_s, u"W:w:0"_s, {QString()}},
        {u"chr"_s, u"W:w:0"_s, {u"ё"_s}},
        {u"click"_s, u"W:w:0/QWidget:qt_scrollarea_viewport:0"_s, {u"10"_s, u"-3"_s}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.op.toStdString());
        // The round trip under test: a step formatted and then parsed must equal the original.
        const auto back = monkey::parseStep(monkey::formatStep(step));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, step);
    }
    // A line beginning with "#" is a comment and parses to nothing.
    EXPECT_FALSE(monkey::parseStep(u"# seed 5"_s));
    EXPECT_FALSE(monkey::parseStep(u"   "_s));
    // An operation with no widget path is not a step.
    EXPECT_FALSE(monkey::parseStep(u"click"_s));
}

TEST(MonkeySteps, FileKeepsOrderAndSkipsItsComments)
{
    const QTemporaryDir dir;
    const QString file = dir.filePath(u"a.steps"_s);
    const std::vector<monkey::Step> steps = {{u"key"_s, u"A:a:0"_s, {u"16777220"_s, u"0"_s}},
                                             {u"close"_s, u"B:b:0"_s, {}}};
    // The two comment lines (the seed and the failure) are written into the file, and readSteps
    // must skip them.
    monkey::writeSteps(file, steps, {u"seed 7"_s, u"error-box: x"_s});
    EXPECT_EQ(monkey::readSteps(file), steps);
}

/// Failing sets: the ones that hold every position of `needed`.
struct MinimiseCase
{
    const char *name;
    int count;
    // The positions, from 0 to count - 1, that a failing subset must contain; when this is empty
    // every subset fails, so minimise should keep nothing.
    std::set<int> needed;
};

TEST(MonkeyMinimise, KeepsExactlyTheStepsTheFailureNeeds)
{
    const MinimiseCase cases[] = {
        {"one step at the end", 100, {99}},     {"one step at the start", 100, {0}}, {"two far apart", 64, {3, 60}},
        {"three neighbours", 50, {20, 21, 22}}, {"every step", 5, {0, 1, 2, 3, 4}},  {"none at all", 10, {}},
        {"a single step run", 1, {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        const auto m = monkey::minimise(
            c.count,
            [&](const std::vector<int> &keep) {
                ++asked;
                // minimise never asks about the whole list, because it already takes the whole
                // list to fail.
                EXPECT_NE(int(keep.size()), c.count) << "the whole set is taken to fail";
                // The positions a query keeps arrive in ascending order.
                EXPECT_TRUE(std::is_sorted(keep.begin(), keep.end()));
                const std::set<int> have(keep.begin(), keep.end());
                // The subset fails exactly when it holds every needed position.
                return std::includes(have.begin(), have.end(), c.needed.begin(), c.needed.end());
            },
            [&] { return asked < 1000; });
        EXPECT_EQ(std::set<int>(m.kept.begin(), m.kept.end()), c.needed);
        EXPECT_TRUE(m.minimal);
        EXPECT_LT(asked, 1000);
    }
}

TEST(MonkeyMinimise, StopsWhenToldWithAFailingSetMarkedNotMinimal)
{
    int asked = 0;
    const auto m = monkey::minimise(
        1000,
        [&](const std::vector<int> &keep) {
            ++asked;
            // Only even-sized subsets containing 500 fail, so minimising is still far from done
            // when the budget runs out after 5 queries.
            return std::find(keep.begin(), keep.end(), 500) != keep.end() && keep.size() % 2 == 0;
        },
        [&] { return asked < 5; });
    // Exactly 5 queries show that the budget is checked before each query and that none is made
    // once it returns false.
    EXPECT_EQ(asked, 5);
    // Even when stopped early, the result is a set known to fail, so it still holds position 500.
    EXPECT_NE(std::find(m.kept.begin(), m.kept.end(), 500), m.kept.end());
    EXPECT_FALSE(m.minimal);
}

TEST(MonkeyCutDown, SpentBudgetSavesTheWholeListWithoutReplaying)
{
    const QTemporaryDir dir;
    const std::vector<monkey::Step> steps = {{u"key"_s, u"A:a:0"_s, {u"16777220"_s, u"0"_s}},
                                             {u"close"_s, u"B:b:0"_s, {}}};
    // QDeadlineTimer(0) has already expired, so cutDown has no time to replay and saves the list
    // as it is under the given name.
    monkey::cutDown(dir.filePath(u"out"_s), u"seed-9"_s, steps, dir.filePath(u"work"_s), 600, QDeadlineTimer(0));
    EXPECT_EQ(monkey::readSteps(dir.filePath(u"out/seed-9.steps"_s)), steps);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"work/replay"_s))) << "no replay was started";
}

/// A demo database, watched, and a connection of the test's own beside the watch's.
class MonkeyDbWatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first check, told that no windows are open, must find the fresh demo database
        // unchanged.
        monkey::makeProgramFolder(dir.path());
        ASSERT_FALSE(watch.check({}));
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db); }

    // Members are built in the order they are declared, so dir exists before path is formed from
    // it and path exists before watch is given it.
    const QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"gmr.mdb"_s);
    monkey::DbWatch watch{path};
    sqlite3 *db = nullptr;
};

/// A change between two checks, with only `window` in use.
struct WriteCase
{
    const char *window;
    const char *sql;
    bool allowed;
};

// Every case writes through the test's own connection on the same database, so each check sees
// only the change made since the previous case's check.
TEST_F(MonkeyDbWatch, ATableChangesUnnoticedOnlyUnderAWindowThatWritesIt)
{
    const WriteCase cases[] = {
        {"TfrmHdBk", "UPDATE PrcTMC SET PrcIn = PrcIn + 1", true},
        {"TfrmHdBk", "UPDATE PrcWrk SET Prc = Prc + 1", true},
        {"TfrmHdBk", "UPDATE Brnd SET BrndNm = BrndNm || 'x'", true},
        {"TfrmHdBk", "UPDATE Usr SET UsrNm = UsrNm || 'x'", false},
        {"TfrmTreeHB", "UPDATE PrcTMC SET PrcIn = PrcIn + 1", false},
        {"TfrmTreeHB", "UPDATE TMC SET TMCNm = TMCNm || 'x'", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.window) + ": " + c.sql);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // A statement that changed no rows would prove nothing about the watch.
        ASSERT_GT(sqlite3_changes(db), 0);
        const auto broken = watch.check({QString::fromLatin1(c.window)});
        // No failure is expected exactly when the window in use is allowed to write that table.
        EXPECT_EQ(!broken, c.allowed) << (broken ? broken->text.toStdString() : std::string());
    }
}

TEST_F(MonkeyDbWatch, TheUsersTheRunLogsInAsCanLogInAgainBeforeASession)
{
    // As the users window leaves them: passwords typed, a user switched off, another user with a password.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE Usr SET UsrPwd = 'x', Enabled = 0; "
                           "INSERT INTO Usr (UsrNm, UsrPwd, UsrPrm, Enabled) VALUES ('Кассир2', 'y', '00', -1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    // After this call only Admin and the user named here are enabled with no password, and only
    // that user's rights are set (to "1E"); every other user is left as it was.
    watch.allowLogins(u"Мастер"_s, u"1E"_s);
    std::map<std::string, std::string> users;
    // Each user's password ("-" when null), Enabled flag and rights are packed into one string,
    // for example "- -1 1E".
    sqlite3_exec(
        db, "SELECT UsrNm, coalesce(UsrPwd, '-') || ' ' || Enabled || ' ' || coalesce(UsrPrm, '-') FROM Usr",
        [](void *out, int, char **values, char **) {
            (*static_cast<std::map<std::string, std::string> *>(out))[values[0]] = values[1];
            // Returning 0 lets sqlite3_exec go on to the next row.
            return 0;
        },
        &users, nullptr);
    // Only the restricted user's rights are set: Admin's stay what they were.
    EXPECT_EQ(users["Admin"].substr(0, 5), "- -1 ");
    EXPECT_EQ(users["Мастер"], "- -1 1E");
    EXPECT_EQ(users["Кассир"], "x 0 00");
    EXPECT_EQ(users["Кассир2"], "y -1 00");
    // The change is the run's own: no window is blamed for it.
    EXPECT_FALSE(watch.check({u"TfrmMain"_s}));
}

/// A change between two checks of the stored data's rules, and what it breaks (empty: nothing).
struct RuleCase
{
    const char *name;
    QByteArray sql;
    // The kind of Failure the change must produce; an empty string means the rules must still
    // hold.
    const char *broken;
    // Whether the step is taken as the restricted user rather than Admin.
    bool restricted = false;
    // The keys, by table, that the step had highlighted; in the delete cases only a row the step
    // had highlighted may be deleted.
    std::map<QString, std::set<qint64>> highlighted = {};
};

TEST(MonkeyDbRules, EachRuleOfTheStoredDataIsHeldToWhatTheStepWrote)
{
    const QDate today(2025, 3, 20);
    // Dates are stored as days counted from 1899-12-30, so 2025-03-20 is day 45736, and "45736.5"
    // in the case list is noon of that day.
    const QString day = QString::number(QDate(1899, 12, 30).daysTo(today));
    // The receipt is the Dvc row with the lowest DvcID among those with RecTp 1.
    const QByteArray receipt = "(SELECT min(DvcID) FROM Dvc WHERE RecTp = 1)";
    const RuleCase cases[] = {
        {"a material line balanced", "UPDATE TMCMv SET InArt = 10, Rmd = 0, Loss = 8, BQnt = 10.8 WHERE TMCMvID = 1",
         ""},
        {"a material line off by more than a cent",
         "UPDATE TMCMv SET InArt = 10, Rmd = 0, Loss = 8, BQnt = 10.82 WHERE TMCMvID = 1", "balance"},
        {"a receipt issued with its date", "UPDATE Dvc SET LSts = 4, ODt = 45000 WHERE DvcID = " + receipt, ""},
        {"a receipt issued without a date", "UPDATE Dvc SET LSts = 4, ODt = NULL WHERE DvcID = " + receipt, "status"},
        {"an open receipt with a date", "UPDATE Dvc SET LSts = 2, ODt = 45000 WHERE DvcID = " + receipt, "status"},
        {"a batch with a date", "UPDATE Dvc SET ODt = 45000 WHERE DvcID = (SELECT min(DvcID) FROM Dvc WHERE RecTp = 3)",
         "status"},
        {"a line naming a document never there", "UPDATE TMCMv SET TMCDoc = 99999 WHERE TMCMvID = 1", "link"},
        {"an item deleted from the list, its lines left",
         "DELETE FROM Dvc WHERE DvcID = (SELECT Dvc FROM DvcWrk LIMIT 1)", ""},
        {"a work deleted in its book, its lines left", "DELETE FROM Wrk WHERE WrkID = (SELECT min(Wrk) FROM DvcWrk)",
         ""},
        {"a work line naming a work never there", "UPDATE DvcWrk SET Wrk = 99999 WHERE DvcWrkID = 1", "link"},
        {"a money line naming a work line deleted", "DELETE FROM DvcWrk WHERE DvcWrkID = (SELECT min(DvcWrk) FROM Csh)",
         ""},
        {"a money line naming a work line never there", "UPDATE Csh SET DvcWrk = 99999 WHERE CshID = 1", "link"},
        {"a line stamped today", "UPDATE Csh SET [_Dt] = " + day.toLatin1() + ".5 WHERE CshID = 1", ""},
        {"a line stamped another day", "UPDATE Csh SET [_Dt] = 40000 WHERE CshID = 1", "date"},
        {"a new item numbered in this year", "INSERT INTO Dvc (LSts, RecTp, N) VALUES (1, 1, '25-0420')", ""},
        {"a new item numbered in another year", "INSERT INTO Dvc (LSts, RecTp, N) VALUES (1, 1, '24-0420')", "number"},
        {"the restricted user deletes a receipt", "DELETE FROM Dvc WHERE DvcID = " + receipt, "rights", true},
        {"Admin deletes a receipt", "DELETE FROM Dvc WHERE DvcID = " + receipt, ""},
        {"the restricted user changes a receipt's accept date", "UPDATE Dvc SET Dt = Dt + 1 WHERE DvcID = " + receipt,
         "rights", true},
        {"the restricted user changes a client", "UPDATE Clnt SET Tel = 'x' WHERE slf = 0", "rights", true},
        {"the restricted user changes the own requisites", "UPDATE Clnt SET Tel = 'x' WHERE slf <> 0", "", true},
        {"the highlighted money line deleted", "DELETE FROM Csh WHERE CshID = 2", "", false, {{u"Csh"_s, {2}}}},
        {"another money line deleted", "DELETE FROM Csh WHERE CshID = 3", "delete", false, {{u"Csh"_s, {2}}}},
        {"two money lines deleted", "DELETE FROM Csh WHERE CshID IN (2, 3)", "delete", false, {{u"Csh"_s, {2}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir dir;
        // Every case starts from a fresh demo folder, so one case's change never reaches the next.
        monkey::makeProgramFolder(dir.path());
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(QDir(dir.path()).filePath(u"gmr.mdb"_s)).constData(), &db), SQLITE_OK);
        monkey::DbRules rules;
        // With dayBefore and dayAfter both set to the fixed day, only rows stamped on 2025-03-20
        // count as written by this step, and only numbers in year 25 count as this year's.
        monkey::StepContext step{.dayBefore = today, .dayAfter = today, .restricted = c.restricted};
        ASSERT_FALSE(rules.check(db, step)) << "the demo data keep the rules";
        ASSERT_EQ(sqlite3_exec(db, c.sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // The highlighted keys are given only to the check made after the change, not to the
        // baseline check.
        step.highlighted = c.highlighted;
        const auto broken = rules.check(db, step);
        EXPECT_EQ(broken ? broken->kind.toStdString() : std::string(), c.broken)
            << (broken ? broken->text.toStdString() : std::string());
        sqlite3_close(db);
    }
}

/// What is done to a grid in step with its dataset, and whether it then shows another row than the record.
struct GridCase
{
    const char *name;
    std::function<void(controls::DBGrid &)> change;
    bool off;
};

TEST(MonkeyGrids, AGridHighlightingAnotherRowThanItsRecordIsSeen)
{
    const GridCase cases[] = {
        {"left in step", [](controls::DBGrid &) {}, false},
        {"the row highlight left behind",
         [](controls::DBGrid &g) {
             g.selectionModel()->select(g.model()->index(0, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
         },
         true},
        {"a second row highlighted",
         [](controls::DBGrid &g) { g.selectionModel()->select(g.model()->index(1, 0), QItemSelectionModel::Select); },
         true},
        {"nothing highlighted", [](controls::DBGrid &g) { g.selectionModel()->clear(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        // A table with three records whose IDs are 1 to 3, enough for a row other than the current
        // one to be highlighted.
        dataset::TMemTable tb{u"tb"_s};
        tb.AddField(u"ID"_s, dataset::TFieldType::ftInteger);
        tb.CreateDataSet();
        for (int id = 1; id <= 3; ++id)
            tb.AppendRecord({id});
        dataset::TDataSource ds(&tb);
        auto *grid = new controls::DBGrid(&window);
        grid->SetDataSource(&ds);
        grid->AddColumn(u"ID"_s);
        grid->ColumnsChanged();
        // visibleGrids looks only at visible top-level windows, so the window is shown and its
        // events are processed before the first check.
        window.show();
        QCoreApplication::processEvents();
        // A freshly shown grid has to start in step with its record, otherwise the cases below
        // would prove nothing.
        ASSERT_FALSE(monkey::gridOffItsRecord());
        c.change(*grid);
        const auto off = monkey::gridOffItsRecord();
        EXPECT_EQ(off.has_value(), c.off) << (off ? off->text.toStdString() : std::string());
    }
}

/// Windows open when a run ends: the close-down shuts every one of them.
struct CloseDownCase
{
    const char *name;
    bool menu;
    bool modal;
    bool mainOpen;
    // A parentless dialog, which closing the main window does not take down with it.
    bool leftOver;
};

TEST(MonkeyCloseDown, ClosesEveryWindowStillOpen)
{
    const CloseDownCase cases[] = {
        {"a popup over the main window", true, false, true, false},
        {"a modal window over the main window", false, true, true, false},
        {"a window left open after the main window closed", false, false, false, true},
        {"a window left open beside the main window", false, false, true, true},
        {"all of them", true, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget main;
        QMenu menu(&main);
        menu.addAction(u"a"_s);
        // The menu and the modal dialog are children of main; leftOver has no parent.
        QDialog modal(&main);
        modal.setModal(true);
        QDialog leftOver;
        // Windows are shown in this order, so the popup menu, when present, is shown last and ends
        // up on top.
        std::vector<QWidget *> open;
        if (c.mainOpen)
            open.push_back(&main);
        if (c.leftOver)
            open.push_back(&leftOver);
        if (c.modal)
            open.push_back(&modal);
        if (c.menu)
            open.push_back(&menu);
        for (QWidget *w : open) {
            w->show();
            QCoreApplication::processEvents();
        }
        int steps = 0;
        // Each call closes one window and reports whether it found one to close; the cap of 10
        // stops a loop that never ends.
        while (steps < 10 && monkey::closeNextWindow(&main)) {
            ++steps;
            QCoreApplication::processEvents();
        }
        // Exactly one call is needed for each window that was open.
        EXPECT_EQ(steps, int(open.size()));
        for (QWidget *w : open)
            EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    }
}

/// Steps into windows: a box's text, or nothing for another window.
struct BoxTrapCase
{
    const char *name;
    // One entry per step: the text of the box that received the step, or nothing when the step
    // went to any other window.
    std::vector<std::optional<QString>> steps;
    bool trapped;
};

TEST(MonkeyBoxTrap, ABoxAnsweredAgainAndAgainFailsTheRunByItsText)
{
    const QString box = u"Неверная дата."_s;
    const auto times = [](int n, const std::optional<QString> &step) {
        return std::vector<std::optional<QString>>(size_t(n), step);
    };
    // Takes its first list by value and returns it with the second appended, so the cases can be
    // built from pieces.
    const auto join = [](std::vector<std::optional<QString>> a, const std::vector<std::optional<QString>> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<std::optional<QString>> alternating;
    for (int i = 0; i < 30; ++i) {
        alternating.push_back(box);
        alternating.push_back(u"Сохранить изменения?"_s);
    }
    const BoxTrapCase cases[] = {
        {"answered as often as the limit", times(5, box), true},
        {"answered once less", times(4, box), false},
        {"a key or click reached another window between", join(times(3, box), join({std::nullopt}, times(3, box))),
         false},
        {"boxes of other texts in turn", alternating, false},
        {"a box of another text first", join({u"Удалить?"_s}, times(5, box)), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The watch is built with a limit of 5.
        monkey::BoxTrapWatch watch(5);
        std::optional<monkey::Failure> failure;
        for (const auto &step : c.steps) {
            // Only the first failure is kept; later steps can report again.
            if (auto f = watch.stepInto(step); f && !failure)
                failure = f;
        }
        EXPECT_EQ(failure.has_value(), c.trapped);
        if (failure) {
            EXPECT_EQ(failure->kind, u"trap"_s);
            // The failure names the box whose answers go round in a circle.
            EXPECT_TRUE(failure->text.contains(box)) << failure->text.toStdString();
        }
    }
}

TEST(MonkeyWay, AFiscalSessionReachesTheStateRegisterDialog)
{
    // The way the weighted buttons make likely: the print dialog, report 9's receipt for the current item,
    // then the receipt's print button. The item needs a UIN and an issue date (an item not issued has its
    // prices hidden: a receipt of nought, its print button disabled).
    const QString login = u"TfrmAuth:frmAuth:0/QStackedWidget:nb:0/QWidget:nbpAuth:0/TvemraDBLookupEdit:lcbNm:0/"
                          "TEditForDBLookup:edit:0"_s;
    const QString pages = u"TfrmMain:frmMain:0/QWidget:pnlMain:0/gui::PageControl:pcMain:0"_s;
    struct Way
    {
        const char *name;
        std::vector<monkey::Step> toTheItem;
    };
    const Way ways[] = {
        {"the item the list opens on, a sold card with its UIN", {}},
        {"an issued receipt, given a UIN on its card",
         {
             {u"click"_s,
              pages
                  + u"/QStackedWidget::0/gui::TabPage:tsLst:0/controls::RxDBGrid:dbgLst:0/"
                    "QWidget:qt_scrollarea_viewport:0"_s,
              {u"100"_s, u"150"_s}},
             {u"click"_s, pages + u"/QTabBar:tabBar:0"_s, {u"196"_s, u"12"_s}},
             {u"text"_s,
              pages
                  + u"/QStackedWidget::0/gui::TabPage:tsDtls:0/TframCard:framCard:0/QWidget:pnlDtlsInfo:0/"
                    "QGroupBox:gbInfo:0/controls::DBEdit:dbeUIN:0"_s,
              {u"6430000000012345"_s}},
         }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // Every way starts with a fiscal session preset and a login as Admin, typed into the login
        // field and confirmed with Return and the OK button.
        std::vector<monkey::Step> steps = {
            {u"preset"_s, u"session"_s, {u"fiscal"_s}},
            {u"text"_s, login, {u"Admin"_s}},
            {u"key"_s, login, {QString::number(Qt::Key_Return), u"0"_s}},
            {u"click"_s, u"TfrmAuth:frmAuth:0/QPushButton:btOk:0"_s, {u"20"_s, u"10"_s}},
        };
        steps.insert(steps.end(), way.toTheItem.begin(), way.toTheItem.end());
        steps.insert(
            steps.end(),
            {
                {u"click"_s, u"TfrmMain:frmMain:0/QToolBar:tlbMain:0/QToolButton:btPrn:0"_s, {u"15"_s, u"15"_s}},
                {u"click"_s, u"TfrmPrn:frmPrn:0/QGroupBox:rgRpt:0/QRadioButton:rgRpt_8:0"_s, {u"20"_s, u"9"_s}},
                {u"click"_s, u"TfrmPrn:frmPrn:0/QWidget:pnlBtn:0/QPushButton:btPreview:0"_s, {u"20"_s, u"10"_s}},
                // The receipt window opens once this step has been taken.
                {u"key"_s, u"TfrmPrn:frmPrn:0"_s, {QString::number(Qt::Key_Down), u"0"_s}},
                {u"click"_s, u"TfrmFPrn:frmFPrn:0/QPushButton:btPrn:0"_s, {u"20"_s, u"10"_s}},
                {u"key"_s, u"TfrmFPrn:frmFPrn:0"_s, {QString::number(Qt::Key_Down), u"0"_s}},
                {u"key"_s, u"TfrmDMDK:frmDMDK:0"_s, {QString::number(Qt::Key_Escape), u"0"_s}},
            });
        const QTemporaryDir work;
        // The steps run in a separate process over a new folder, as a saved replay is.
        const auto result = monkey::replayInChild(steps, work.path(), 120);
        ASSERT_FALSE(result.failed) << result.kind.toStdString() << ": " << result.text.toStdString();
        // The child prints a "windows:" line listing, separated by spaces, the class of each
        // top-level window the run reached.
        const QRegularExpression windows(u"^windows: (.*)$"_s, QRegularExpression::MultilineOption);
        EXPECT_TRUE(windows.match(result.output).captured(1).split(u' ').contains(u"TfrmDMDK"_s))
            << result.output.toStdString();
    }
}

TEST(MonkeyNetwork, TheSenderReachesTheRunsOwnModuleAndNothingBeyondTheMachine)
{
    const monkey::ScopedLocalNetwork network;
    const monkey::FakeTransportModule module;
    struct Case
    {
        const char *name;
        QString host;
        int port;
        QString barcode; // with the receipt number 1, its digits choose the module's answer
        QString failure; // how the answer starts; empty: success
    };
    // The first three cases talk to the local fake module; the last one sends to a host outside
    // the machine, which the scoped network closes at once.
    const Case cases[] = {
        {"success", module.host(), module.port(), u"1000000000000002"_s, {}},
        {"an error with its code", module.host(), module.port(), u"0000000000000000"_s, u"3: "_s},
        {"an error alone", module.host(), module.port(), u"1000000000000000"_s, u"Нет связи"_s},
        {"another host, closed at once", u"gmr-monkey.invalid"_s, 15243, u"1"_s, u"104 "_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const QUrl url = DMDKUrl(c.host, c.port, error);
        ASSERT_TRUE(url.isValid()) << error.toStdString();
        TDMDKPost post;
        std::optional<QString> failure;
        // A non-empty first argument is a failure to send; otherwise the answer body is examined,
        // and an empty string means success.
        QObject::connect(&post, &TDMDKPost::finished, &post, [&](const QString &f, const QByteArray &body) {
            failure = f.isEmpty() ? DMDKAnswerError(body).value_or(QString()) : f;
        });
        TDMDKCheque cheque;
        cheque.number = u"1"_s;
        cheque.barcode = c.barcode;
        post.start(url, DMDKRequest(url, DMDKBody(DMDKXml(cheque))), 60'000);
        // qWaitFor processes events until finished has set the failure, for at most 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return failure.has_value(); }, 10'000));
        // Success needs an empty string; any other case needs the failure to begin with the
        // expected text.
        EXPECT_TRUE(c.failure.isEmpty() ? failure->isEmpty() : failure->startsWith(c.failure))
            << failure->toStdString();
    }
}

/// Every saved failing run of the monkey, replayed in a process of its own over a fresh demo database.
class MonkeyReplay : public ::testing::TestWithParam<std::string>
{
};

TEST_P(MonkeyReplay, RunsClean)
{
    const QTemporaryDir work;
    // Each saved file is read and replayed in its own child process over a new folder, and must
    // finish without a failure.
    const auto result = monkey::replayInChild(monkey::readSteps(QString::fromStdString(GetParam())), work.path(), 240);
    EXPECT_FALSE(result.failed) << result.kind.toStdString() << ": " << result.text.toStdString() << "\n"
                                << result.output.toStdString();
}

std::vector<std::string> replayFiles()
{
    std::vector<std::string> files;
    // The folder is fixed when the test is built, and its .steps files are taken in name order.
    const QDir dir(QStringLiteral(MONKEY_REPLAY_DIR));
    for (const QString &name : dir.entryList({u"*.steps"_s}, QDir::Files, QDir::Name))
        files.push_back(dir.filePath(name).toStdString());
    return files;
}

// Without this, having no saved replay files would itself be reported as an error.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MonkeyReplay);
INSTANTIATE_TEST_SUITE_P(Saved, MonkeyReplay, ::testing::ValuesIn(replayFiles()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             QString name = QFileInfo(QString::fromStdString(info.param)).baseName();
                             // GoogleTest names may contain only letters, digits and underscores,
                             // so "seed-9.steps", for example, becomes the test "seed_9".
                             name.replace(QRegularExpression(u"[^A-Za-z0-9]"_s), u"_"_s);
                             return name.toStdString();
                         });

} // namespace
