// The data module over a real fixture database, opened the way the program opens it.
#include "core/dm.h"

#include "core/busy.h"
#include "core/dbpassword.h"
#include "core/frmwait.h"
#include "core/nvl.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/settings.h"
#include "platform/base/abort.h"
#include "platform/dbc/updatesql.h"
#include "support/busywatch.h"
#include "support/damagedfile.h"
#include "support/fixturedb.h"
#include "support/guifakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;

namespace {

/// Records the busy calls, so a test sees every level ended before a box.
class BusyLog final : public BusyIndicator
{
public:
    // Keeps the fake boxes so each hide can record how many boxes had been shown by then.
    // "hide(false) after 0 boxes" means the busy state ended before any box appeared.
    explicit BusyLog(gui::FakeMessageBoxes &boxes) : m_boxes(boxes) {}
    // Show is recorded by name only; text and progress are ignored.
    void DoShow(const QString &) override { calls.append(u"show"_s); }
    void DoHide(bool nested) override
    {
        calls.append(u"hide(%1) after %2 boxes"_s.arg(nested ? u"true"_s : u"false"_s).arg(m_boxes.shown().size()));
    }
    void DoText(const QString &) override {}
    void SetProgress(int) override {}
    QStringList calls;

private:
    gui::FakeMessageBoxes &m_boxes;
};

class DmTest : public ::testing::Test
{
protected:
    // The password goes to the fixture database; DmPasswordTest passes a non-empty one.
    explicit DmTest(const QString &password = {}) : db(password) {}

    void SetUp() override
    {
        // Points the program's paths at the fixture database's folder and a temporary
        // configuration folder, so OpenDB finds the fixture.
        AppPaths::init(db.dir(), cfgDir.path());
        // The lambda reads passwordSetting at each call, so a test can change it between OpenDB
        // calls.
        dm.PasswordSetting = [this] { return passwordSetting; };
        // Records the exit code instead of ending the process, so tests can check that the program
        // would have ended with code 1.
        dm.Terminate = [this](int code) { exitCodes.push_back(code); };
    }
    void TearDown() override { dm.CloseDB(); }

    FixtureDb db;
    QTemporaryDir cfgDir;
    test::GuiFakes gui;
    TDM dm;
    QString passwordSetting;
    // Exit codes passed to Terminate, in order; tests clear it before each case.
    std::vector<int> exitCodes;
};

class DmPasswordTest : public DmTest
{
protected:
    // Besides Cyrillic, the password holds a semicolon and an equals sign.
    DmPasswordTest() : DmTest(u"Сек;рет=1"_s) {}
};

/// While alive, permission checks are answered as for an ordinary user: a process run as root gets
/// "nobody" as its real user (the user those checks ask for), its effective user stays root, so files
/// are made, opened and removed as before.
class OrdinaryUserChecks
{
public:
    OrdinaryUserChecks()
    {
        // setresuid with -1 for the effective and saved ids changes only the real user, and a
        // process not run as root is left as it is.
        if (::geteuid() == 0)
            m_switched = ::setresuid(kNobody, uid_t(-1), uid_t(-1)) == 0;
    }
    ~OrdinaryUserChecks()
    {
        // Switching back is possible because the effective user is still root.
        if (m_switched)
            (void)::setresuid(0, uid_t(-1), uid_t(-1));
    }
    OrdinaryUserChecks(const OrdinaryUserChecks &) = delete;
    OrdinaryUserChecks &operator=(const OrdinaryUserChecks &) = delete;
    // True only when running as root and the switch failed, in which case root would pass the
    // permission checks the refusal cases depend on.
    bool failed() const { return ::geteuid() == 0 && !m_switched; }

private:
    // The user id of "nobody" on common Linux systems.
    static constexpr uid_t kNobody = 65534;
    bool m_switched = false;
};

QStringList columnValues(dataset::TDataSet &ds, const QString &field)
{
    QStringList values;
    // Walks the data set from its first row to the end, leaving the cursor past the last row.
    for (ds.First(); !ds.Eof(); ds.Next())
        values.append(ds.FieldByName(field).AsString());
    return values;
}

} // namespace

TEST_F(DmTest, OpenDbOpensTheBaseDataSetsAndEveryOtherDataSetOpens)
{
    // An item and one service type, so the lookup fields checked below have rows to show.
    db.item(ItemRow{.id = 1, .n = u"25-0001"_s});
    db.insert(u"ServTp"_s, {{u"Nm"_s, "Ремонт"}, {u"TaxSys"_s, 1}, {u"TaxTp"_s, 6}});
    ASSERT_TRUE(dm.OpenDB());
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_TRUE(gui.boxes.shown().empty());
    using DataSets = std::initializer_list<dataset::TDataSet *>;
    // Each data set OpenDB opens by itself.
    for (dataset::TDataSet *ds :
         DataSets{&dm.tbUsr, &dm.tbSelf, &dm.tbClnt, &dm.tbDvcTp, &dm.tbBrnd, &dm.tbADt, &dm.tbUnt, &dm.tbTMC,
                  &dm.tbWrk, &dm.tbSts, &dm.qrLst, &dm.qrDBInfo, &dm.tbPrcTMC, &dm.tbPrcWrk, &dm.tbServTp, &dm.tbCfg}) {
        SCOPED_TRACE(ds->Name().toStdString());
        EXPECT_TRUE(ds->Active());
    }
    EXPECT_EQ(dm.tbSelf.FetchAllAndCount(), 1); // the workshop's own requisites only
    // TaxSys 1 and TaxTp 6 resolve through the in-memory tax tables listed in
    // InMemoryTablesHoldTheirRows.
    EXPECT_EQ(dm.tbServTp.FieldByName(u"luTaxSys"_s).AsString(), u"УСН доход"_s);
    EXPECT_EQ(dm.tbServTp.FieldByName(u"luTaxTp"_s).AsString(), u"НДС 20%"_s);
    EXPECT_EQ(dm.qrLst.FieldByName(u"luRecTp"_s).AsString(), u"Квитанция"_s);
    // The key column of the material table is read-only.
    EXPECT_TRUE(dm.tbTMC.FieldByName(u"TMCID"_s).ReadOnly());

    // This detail query follows its master: it opens with qrCshAll and closes with it.
    dm.qrCshAll.Open();
    EXPECT_TRUE(dm.qrCshAll_Dvc.Active());
    dm.qrCshAll.Close();
    EXPECT_FALSE(dm.qrCshAll_Dvc.Active());

    // Sets the parameters these queries need before opening them. "%" matches anything, so
    // qrFindPrt finds the one item.
    dm.qrFindPrt.ParamByName(u"pIssued"_s).SetAsString(u"%"_s);
    dm.qrFindPrt.ParamByName(u"pArt"_s).SetAsString(u"%"_s);
    dm.qrAuth.ParamByName(u"pUNm"_s).SetAsString(u"ADMIN"_s);
    dm.qrCurrUsrSthPrm.ParamByName(u"pUsrID"_s).SetAsInteger(1);
    for (dataset::TDataSet *ds :
         DataSets{&dm.qrDvc_TMCDoc, &dm.qrDvc_TMCMv, &dm.qrDvc_Wrk, &dm.qrDvc_Csh, &dm.qrDvc_ADt, &dm.qrCshAll,
                  &dm.qrGrpDoc, &dm.qrGrpDocRec, &dm.qrChkGrpDocRecExist, &dm.qrDocInGrpDoc, &dm.qrStsDtls,
                  &dm.qrFindPrt, &dm.qrAuth, &dm.qrCurrUsrSthPrm}) {
        SCOPED_TRACE(ds->Name().toStdString());
        EXPECT_NO_THROW(ds->Open());
        EXPECT_TRUE(ds->Active());
    }
    EXPECT_EQ(dm.qrStsDtls.FetchAllAndCount(), 4);
    EXPECT_EQ(dm.qrFindPrt.FetchAllAndCount(), 1);
    EXPECT_EQ(dm.qrAuth.FetchAllAndCount(), 1); // the name compares without letter case
}

// The clients book opens with its first screens, read through the name index in the order the book sorts
// in (Russian, letter case ignored, ё after е, ties in the order of entry): reading on joins the rows read,
// part by part, without a sort of them all, and the book ends as a sort of every client would order it.
TEST_F(DmTest, TheClientsBookOpensWithItsFirstRowsInItsOwnOrder)
{
    // Ten names covering letter case, ё against е, a Latin name and a Latin name with a diacritic.
    const QStringList names = {u"ёлкин"_s,   u"Ежов"_s,   u"жуков"_s,  u"Яшин"_s,  u"Ёлкина"_s,
                               u"абрамов"_s, u"Бобров"_s, u"Егоров"_s, u"smith"_s, u"Šimek"_s};
    for (const QString &name : names)
        db.client(name);
    // 10 << 10 is 10240. The ten passes below, n = 10, 20, … 5120, each double the clients from 10
    // to 10240, and each sets Tel to that pass's n so the copies differ.
    constexpr int kClients = 10 << 10;
    for (int n = 10; n < kClients; n *= 2)
        db.exec(u"INSERT INTO Clnt (Nm, Tel, slf) SELECT Nm, '%1', slf FROM Clnt WHERE slf = 0"_s.arg(n));
    ASSERT_TRUE(dm.OpenDB());
    // On opening, not every client has been read yet.
    EXPECT_LT(dm.tbClnt.RowsInView(), kClients);
    int parts = 0;
    // FetchMore(1) reads the next part. parts is capped at kClients, so a data set that keeps
    // reporting more rows cannot loop forever.
    while (dm.tbClnt.CanFetchMore() && parts < kClients) {
        dm.tbClnt.FetchMore(1);
        ++parts;
    }
    EXPECT_GT(parts, 1) << "a read on that found the rows out of order reads them all at once";
    EXPECT_EQ(dm.tbClnt.FetchAllAndCount(), kClients);

    // A second query over the same rows, sorted on Nm, gives the reference order.
    dataset::TQuery sorted(u"sorted"_s);
    sorted.SetConnection(&dm.DB);
    sorted.SQL = QStringList{u"SELECT * FROM Clnt WHERE slf=0;"_s};
    sorted.SetSortedFields(u"Nm"_s);
    sorted.Open();
    EXPECT_EQ(columnValues(dm.tbClnt, u"ClntID"_s), columnValues(sorted, u"ClntID"_s));
    // Each name has 1024 copies, which sort together, so row 5000 lies in the fifth block (rows
    // 4096 to 5119). Егоров being there puts four names before it: абрамов, Бобров and the two
    // Latin names.
    EXPECT_EQ(columnValues(dm.tbClnt, u"Nm"_s).mid(5000, 1), QStringList{u"Егоров"_s});
}

// A read of every row of a big list goes in parts and processes the messages between them (input dropped):
// the busy window appears once its delay has passed, while the read goes on: the list read to its end, a
// search by key that reads on.
TEST_F(DmTest, ReadingABigListOnShowsTheBusyWindowWhenDue)
{
    constexpr int kItems = 30000;
    db.item(1, 1);
    // Starting from item 1, each pass copies the items so far with their ids shifted by k,
    // stopping at 30000, and sets N to the new id as text.
    for (int k = 1; k < kItems; k *= 2)
        db.exec(u"INSERT INTO Dvc (DvcID, RecTp, LSts, N) SELECT DvcID + %1, RecTp, LSts, Format(DvcID + %1) FROM Dvc "
                u"WHERE DvcID + %1 <= %2"_s.arg(k)
                    .arg(kItems));
    // The wait window for the busy state; it must be hidden again after each read.
    TfrmWait wait;
    ASSERT_TRUE(dm.OpenDB());
    const struct
    {
        const char *name;
        std::function<void()> read;
        std::function<int()> rows;
    } cases[] = {
        {"the list to its end", [&] { dm.qrLst.Last(); }, [&] { return dm.qrLst.RecNo(); }},
        {"a search by key", [&] { dm.qrLst.Locate(u"DvcID"_s, 1); }, [&] { return dm.qrLst.RowsInView(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reopened so that each case starts with rows still left to read, as the assertion checks.
        dm.qrLst.Close();
        dm.qrLst.Open();
        ASSERT_TRUE(dm.qrLst.CanFetchMore());
        const test::BusyWhile busy = test::busyWindowWhile(c.read, wait, gui.clock);
        EXPECT_TRUE(busy.shown) << "the read blocked the messages until it ended";
        EXPECT_TRUE(busy.inputDropped);
        EXPECT_EQ(c.rows(), kItems);
        EXPECT_FALSE(wait.isVisible());
    }
}

TEST_F(DmTest, InMemoryTablesHoldTheirRows)
{
    // Fixed in-memory tables: six tax systems, eight tax types with their rates, and the four
    // record types.
    EXPECT_EQ(columnValues(dm.tbFRTaxSys, u"TaxSysNm"_s),
              (QStringList{u"ОСН"_s, u"УСН доход"_s, u"УСН доход-расход"_s, u"ЕНВД"_s, u"ЕСН"_s, u"ПСН"_s}));
    EXPECT_EQ(columnValues(dm.tbFRTaxTp, u"TaxTpID"_s),
              (QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
    EXPECT_EQ(columnValues(dm.tbFRTaxTp, u"TaxRate"_s),
              (QStringList{u"0"_s, u"10"_s, u"18"_s, u"0"_s, u"10"_s, u"18"_s, u"20"_s, u"20"_s}));
    // TaxTpID 7 looks up its name through the same table.
    EXPECT_EQ(dm.tbFRTaxTp.Lookup(u"TaxTpID"_s, 7, u"TaxTpNm"_s), QVariant(u"НДС 20/120"_s));
    EXPECT_EQ(columnValues(dm.tbRecTp, u"RecTpNm"_s),
              (QStringList{u"Квитанция"_s, u"Карточка изделия"_s, u"Оприходование партии"_s, u"Списание из партии"_s}));
}

TEST_F(DmTest, ListShowsEveryRecordNewestNumberFirstAndDetailsFollowIt)
{
    // Numbers are text and are listed in descending string order. A card and an item without a
    // client are listed too.
    db.item(ItemRow{.id = 1, .n = u"25-0002"_s, .clntNm = u"Иванов"_s});
    db.item(ItemRow{.id = 2, .n = u"25-0010"_s}); // no client: still listed
    db.item(ItemRow{.id = 3, .recTp = rtCard, .n = u"25-0003"_s, .oDt = QDate(2025, 4, 1)});
    db.insert(u"DocADt"_s, {{u"DocID"_s, 1}, {u"Vle"_s, "a"}});
    db.insert(u"DocADt"_s, {{u"DocID"_s, 1}, {u"Vle"_s, "b"}});
    db.insert(u"DvcWrk"_s, {{u"Dvc"_s, 2}, {u"Wrk"_s, 1}, {u"Foto"_s, false}});
    db.insert(u"Csh"_s, {{u"Dvc"_s, 1}, {u"Amt"_s, Money::fromUnits(5)}, {u"Dt"_s, QDate(2025, 3, 4)}});
    ASSERT_TRUE(dm.OpenDB());
    EXPECT_EQ(columnValues(dm.qrLst, u"N"_s), (QStringList{u"25-0010"_s, u"25-0003"_s, u"25-0002"_s}));

    // The detail queries are opened once; moving qrLst is what changes their rows.
    dm.qrDvc_ADt.Open();
    dm.qrDvc_Wrk.Open();
    dm.qrDvc_Csh.Open();
    dm.qrDocInGrpDoc.Open();
    struct Step
    {
        const char *n;
        int adt;
        int wrk;
        int csh;
    };
    // Expected detail counts per list row: item 2 has one work, item 3 has nothing, and item 1 has
    // two extra values and one payment.
    const Step steps[] = {{"25-0010", 0, 1, 0}, {"25-0003", 0, 0, 0}, {"25-0002", 2, 0, 1}};
    dm.qrLst.First();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.n);
        ASSERT_EQ(dm.qrLst.FieldByName(u"N"_s).AsString(), QString::fromUtf8(s.n));
        EXPECT_EQ(dm.qrDvc_ADt.FetchAllAndCount(), s.adt);
        EXPECT_EQ(dm.qrDvc_Wrk.FetchAllAndCount(), s.wrk);
        EXPECT_EQ(dm.qrDvc_Csh.FetchAllAndCount(), s.csh);
        dm.qrLst.Next();
    }
}

TEST_F(DmTest, NewRowsKnowTheirKeyRightAfterThePost)
{
    db.item(ItemRow{.id = 1, .n = u"25-0001"_s});
    ASSERT_TRUE(dm.OpenDB());
    dm.qrLst.Append();
    dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(1);
    dm.qrLst.FieldByName(u"RecTp"_s).SetAsInteger(rtRcpt);
    dm.qrLst.FieldByName(u"N"_s).SetAsString(u"25-0002"_s);
    ASSERT_TRUE(dm.qrLst.Post());
    // The key is filled in from the database right after Post, not at a later refresh.
    const int dvcId = dm.qrLst.FieldByName(u"DvcID"_s).AsInteger();
    EXPECT_GT(dvcId, 1);
    EXPECT_EQ(db.scalar(u"SELECT N FROM Dvc WHERE DvcID = :id"_s, {{u"id"_s, dvcId}}).toString(), u"25-0002"_s);

    // Through the money query's update object too.
    dm.qrDvc_Csh.Open();
    dm.qrDvc_Csh.Append();
    dm.qrDvc_Csh.FieldByName(u"Dvc"_s).SetAsInteger(dvcId);
    dm.qrDvc_Csh.FieldByName(u"Amt"_s).SetAsCurrency(Money::fromUnits(100));
    ASSERT_TRUE(dm.qrDvc_Csh.Post());
    const int cshId = dm.qrDvc_Csh.FieldByName(u"CshID"_s).AsInteger();
    EXPECT_GT(cshId, 0);
    EXPECT_EQ(db.scalar(u"SELECT Dvc FROM Csh WHERE CshID = :id"_s, {{u"id"_s, cshId}}).toInt64(), dvcId);
}

TEST_F(DmTest, RejectedPostIsReportedUndoneAndNotTakenForSuccess)
{
    db.item(ItemRow{.id = 1, .n = u"25-0001"_s, .clntNm = u"Иванов"_s});
    ASSERT_TRUE(dm.OpenDB());
    BusyLog busyLog(gui.boxes);
    // Installs the logger as the busy indicator and keeps the previous one to put back.
    BusyIndicator *previous = installBusy(&busyLog);
    int afterPosts = 0;
    // Counts AfterPost calls; a rejected post must not run it.
    dm.qrLst.AfterPost = [&](dataset::TDataSet &) { ++afterPosts; };

    dm.qrLst.Edit();
    dm.qrLst.FieldByName(u"ClntNm"_s).SetAsString(u"Петров"_s);
    dm.qrLst.FieldByName(u"LSts"_s).Clear(); // required by the schema
    EXPECT_FALSE(dm.qrLst.Post());
    // Restored right after the post, so later busy calls do not reach busyLog.
    installBusy(previous);

    EXPECT_TRUE(dm.qrLst.LastPostFailed());
    EXPECT_EQ(afterPosts, 0);
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    const gui::Box &box = gui.boxes.shown().front();
    EXPECT_EQ(box.kind, gui::BoxKind::Warning);
    EXPECT_EQ(box.buttons, gui::Buttons(gui::Button::Ok));
    // \r joins the general sentence to the data set's name. The provider's text follows, so the
    // box is longer than this prefix.
    EXPECT_TRUE(box.text.startsWith(u"Не удалось сохранить изменения.\rqrLst: "_s)) << box.text.toStdString();
    EXPECT_GT(box.text.size(), u"Не удалось сохранить изменения.\rqrLst: "_s.size());
    // One hide with no box shown yet: the busy state ended before the warning appeared.
    EXPECT_EQ(busyLog.calls, QStringList{u"hide(false) after 0 boxes"_s});
    // The edit is cancelled: the data set is back to browsing with the stored values.
    EXPECT_EQ(dm.qrLst.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(dm.qrLst.FieldByName(u"ClntNm"_s).AsString(), u"Иванов"_s);
    EXPECT_EQ(dm.qrLst.FieldByName(u"LSts"_s).AsInteger(), 1);

    // A rejected insert leaves no row behind.
    gui.boxes.clear();
    // An append with LSts unset breaks the same rule, and the row count stays 1.
    dm.qrLst.Append();
    dm.qrLst.FieldByName(u"N"_s).SetAsString(u"x"_s);
    EXPECT_FALSE(dm.qrLst.Post());
    EXPECT_EQ(gui.boxes.shown().size(), 1u);
    EXPECT_EQ(dm.qrLst.FetchAllAndCount(), 1);
}

TEST_F(DmTest, OwnRequisitesCannotBeAddedOrDeleted)
{
    ASSERT_TRUE(dm.OpenDB());
    // Insert and Delete on the workshop's own requisites abort with dataset::Abort and change
    // nothing.
    EXPECT_THROW(dm.tbSelf.Insert(), dataset::Abort);
    EXPECT_THROW(dm.tbSelf.Delete(), dataset::Abort);
    EXPECT_EQ(dm.tbSelf.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Clnt WHERE slf = 1"_s).toInt64(), 1);
}

TEST_F(DmTest, OtherSchemaVersionEndsTheProgram)
{
    struct Case
    {
        const char *name;
        QString sql;
    };
    const Case cases[] = {
        {"older version", u"UPDATE DBInfo SET DBVer = '20200101'"_s},
        {"Null version", u"UPDATE DBInfo SET DBVer = Null"_s},
        {"no row", u"DELETE FROM DBInfo"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The changes accumulate on the same database, and each case still fails the version
        // check.
        db.exec(c.sql);
        gui.boxes.clear();
        exitCodes.clear();
        EXPECT_FALSE(dm.OpenDB());
        ASSERT_EQ(gui.boxes.shown().size(), 1u);
        EXPECT_EQ(gui.boxes.shown().front().text, u"Неверная версия БД."_s);
        EXPECT_EQ(gui.boxes.shown().front().kind, gui::BoxKind::Warning);
        EXPECT_TRUE(gui.boxes.shown().front().caption.isEmpty()); // the application title
        EXPECT_EQ(exitCodes, std::vector<int>{1});
        // Opening stops before the later data sets.
        EXPECT_FALSE(dm.tbServTp.Active());
    }
}

// The version is read before anything opens or writes: a database of another version, or one without
// the version table, gets no class folders and shows the version message, not a missing field.
TEST_F(DmTest, VersionIsCheckedBeforeAnythingIsWritten)
{
    struct Case
    {
        const char *name;
        QStringList sql;
    };
    const Case cases[] = {
        {"older version missing a column",
         {u"UPDATE DBInfo SET DBVer = '20200101'"_s, u"ALTER TABLE Dvc DROP COLUMN PrtIn"_s}},
        {"no version table", {u"DROP TABLE DBInfo"_s}},
        {"no version column", {u"ALTER TABLE DBInfo DROP COLUMN DBVer"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database for each case, with the program's paths pointed at it.
        FixtureDb other;
        AppPaths::init(other.dir(), cfgDir.path());
        // With the class folders removed, any write by the opening would show as a change in the
        // TMC row count, since opening a sound database creates them.
        other.exec(u"DELETE FROM TMC WHERE ClsID = -2"_s);
        for (const QString &sql : c.sql)
            other.exec(sql);
        const qint64 rowsBefore = other.scalar(u"SELECT Count(*) FROM TMC"_s).toInt64();
        gui.boxes.clear();
        exitCodes.clear();
        // The refusal must come before the class folders are created.
        EXPECT_FALSE(dm.OpenDB());
        ASSERT_EQ(gui.boxes.shown().size(), 1u);
        EXPECT_EQ(gui.boxes.shown().front().text, u"Неверная версия БД."_s);
        EXPECT_EQ(exitCodes, std::vector<int>{1});
        EXPECT_EQ(other.scalar(u"SELECT Count(*) FROM TMC"_s).toInt64(), rowsBefore);
        // Closed so the next case opens its own database.
        dm.CloseDB();
    }
}

// A damaged file is no version question: the failed read of the version table shows its own text, as
// every other failure of the opening does.
TEST_F(DmTest, DamagedVersionTableShowsItsOwnError)
{
    FixtureDb other;
    AppPaths::init(other.dir(), cfgDir.path());
    // Damages the root page of the DBInfo table, so reading the version fails.
    damaged::overwriteRootPage(other.path(), u"DBInfo"_s);

    EXPECT_FALSE(dm.OpenDB());
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    const QString text = gui.boxes.shown().front().text;
    EXPECT_TRUE(text.contains(u"\n\nФайл базы данных повреждён."_s)) << text.toStdString();
    // The part after the first blank line, the user's text, has no Latin letters.
    EXPECT_FALSE(text.section(u"\n\n"_s, 1).contains(QRegularExpression(u"[A-Za-z]"_s))) << text.toStdString();
    // This is an error box, whereas the version message is a warning.
    EXPECT_EQ(gui.boxes.shown().front().kind, gui::BoxKind::Error);
    EXPECT_EQ(exitCodes, std::vector<int>{1});
}

// A damaged file is refused by the opening in the same words, and nothing is written to it: a file cut
// short inside its last page, and one whose freelist names a page the file lacks (which takes writes until
// a read meets that page).
TEST_F(DmTest, ADamagedDatabaseIsRefusedAsDamaged)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &path)> damage;
        const char *detail; ///< the Russian detail under the sentence; null: the sentence says it all
    };
    const Case cases[] = {
        {"cut short", [](const QString &path) { QFile::resize(path, QFileInfo(path).size() - 100); },
         "Подробности: файл короче, чем должен быть: "},
        {"freelist past the end",
         [](const QString &path) {
             damaged::addFreePages(path, 40);
             const auto pages = quint32(damaged::pragmaOf(path, "PRAGMA page_count"));
             // Offset 32 of an SQLite header holds the first freelist trunk page. Pointing it 7
             // pages past the last page names a free page the file lacks.
             damaged::patch(path, 32, damaged::bigEndian32(pages + 7));
         },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FixtureDb other;
        AppPaths::init(other.dir(), cfgDir.path());
        c.damage(other.path());
        // The file's bytes before opening, compared afterwards to show that nothing was written.
        const QByteArray bytes = damaged::read(other.path(), 0, QFileInfo(other.path()).size());
        gui.boxes.clear();
        exitCodes.clear();

        EXPECT_FALSE(dm.OpenDB());
        ASSERT_EQ(gui.boxes.shown().size(), 1u);
        const QString text = gui.boxes.shown().front().text;
        EXPECT_TRUE(text.contains(u"Файл базы данных повреждён."_s)) << text.toStdString();
        // A detail paragraph appears exactly when the case names one.
        EXPECT_EQ(text.contains(u"\n\nПодробности: "_s), c.detail != nullptr) << text.toStdString();
        if (c.detail) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.detail))) << text.toStdString();
        }
        EXPECT_EQ(exitCodes, std::vector<int>{1});
        EXPECT_EQ(damaged::read(other.path(), 0, QFileInfo(other.path()).size()), bytes);
        dm.CloseDB();
    }
}

// A table that fails to open late in the opening still shows its text and ends the program.
TEST_F(DmTest, LateOpeningFailureShowsItsTextAndEndsTheProgram)
{
    // Cfg and ServTp are dropped one at a time, and each failure names the table in its text.
    for (const QString &table : {u"Cfg"_s, u"ServTp"_s}) {
        SCOPED_TRACE(table.toStdString());
        FixtureDb other;
        AppPaths::init(other.dir(), cfgDir.path());
        other.exec(u"DROP TABLE "_s + table);
        gui.boxes.clear();
        exitCodes.clear();
        EXPECT_FALSE(dm.OpenDB());
        ASSERT_EQ(gui.boxes.shown().size(), 1u);
        EXPECT_EQ(gui.boxes.shown().front().kind, gui::BoxKind::Error);
        EXPECT_TRUE(gui.boxes.shown().front().text.contains(table)) << gui.boxes.shown().front().text.toStdString();
        EXPECT_EQ(exitCodes, std::vector<int>{1});
        // The connection is closed after the failure.
        EXPECT_FALSE(dm.DB.Connected());
    }
}

TEST_F(DmTest, MissingDatabaseShowsTheErrorAndEndsTheProgram)
{
    // A folder that does not exist, so there is no database file to open.
    AppPaths::init(cfgDir.path() + u"/nowhere"_s, cfgDir.path());
    EXPECT_FALSE(dm.OpenDB());
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    EXPECT_EQ(gui.boxes.shown().front().kind, gui::BoxKind::Error);
    EXPECT_FALSE(gui.boxes.shown().front().text.isEmpty());
    EXPECT_EQ(exitCodes, std::vector<int>{1});
    EXPECT_FALSE(dm.DB.Connected() && dm.qrLst.Active());
}

// A file or folder this user may not write ends the start with one box saying so, before the login
// could write to it or the first change were lost.
TEST_F(DmTest, ADatabaseThatMayNotBeWrittenEndsTheStart)
{
    using P = QFile::Permission;
    // Read and write for everyone: this file or folder may be written.
    const QFile::Permissions all = P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup | P::ReadOther
                                   | P::WriteOther;
    const QFile::Permissions readOnly = P::ReadOwner | P::ReadGroup | P::ReadOther;
    // The execute bits let the folder be entered, so they are added to every folder case.
    const QFile::Permissions search = P::ExeOwner | P::ExeGroup | P::ExeOther;
    struct Case
    {
        const char *name;
        QFile::Permissions file;
        QFile::Permissions folder;
        bool refused;
    };
    const Case cases[] = {
        {"read-only file", readOnly, all | search, true},
        {"read-only folder", all, readOnly | search, true},
        {"both writable", all, all | search, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FixtureDb other;
        AppPaths::init(other.dir(), cfgDir.path());
        ASSERT_TRUE(QFile::setPermissions(other.path(), c.file));
        ASSERT_TRUE(QFile::setPermissions(other.dir(), c.folder));
        gui.boxes.clear();
        exitCodes.clear();
        bool opened = false;
        {
            // Runs the opening as an ordinary user, since root would pass the permission checks.
            const OrdinaryUserChecks asUser;
            ASSERT_FALSE(asUser.failed());
            opened = dm.OpenDB();
        }
        EXPECT_EQ(opened, !c.refused);
        // The writable case opens normally and shows no box.
        if (!c.refused) {
            EXPECT_TRUE(gui.boxes.shown().empty());
            dm.CloseDB();
            continue;
        }
        ASSERT_EQ(gui.boxes.shown().size(), 1u);
        const QString text = gui.boxes.shown().front().text;
        EXPECT_EQ(gui.boxes.shown().front().kind, gui::BoxKind::Error);
        EXPECT_TRUE(text.startsWith(u"Не удалось открыть базу данных "_s)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(u"\n\nПрограмме не разрешено изменять базу данных: файл или его папка доступны "
                                  u"только для чтения. Дайте пользователю право записи в них и запустите программу "
                                  u"снова."_s))
            << text.toStdString();
        EXPECT_EQ(exitCodes, std::vector<int>{1});
        EXPECT_FALSE(dm.DB.Connected());
    }
}

// A save the database refuses because another seat deleted the row says so in the user's words.
TEST_F(DmTest, ARowDeletedByAnotherSeatIsToldInTheUsersWords)
{
    db.item(ItemRow{.id = 1, .n = u"25-0001"_s, .clntNm = u"Иванов"_s});
    ASSERT_TRUE(dm.OpenDB());
    // Deleted behind the data module's back, after its rows have been read.
    db.exec(u"DELETE FROM Dvc WHERE DvcID = 1"_s);
    dm.qrLst.Edit();
    dm.qrLst.FieldByName(u"ClntNm"_s).SetAsString(u"Петров"_s);
    EXPECT_FALSE(dm.qrLst.Post());
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    EXPECT_EQ(gui.boxes.shown().front().text,
              u"Не удалось сохранить изменения.\rqrLst: Эту запись изменил или удалил другой пользователь, поэтому "
              u"изменения не сохранены. Данные будут перечитаны из базы: проверьте их и при необходимости внесите "
              u"изменения снова."_s);
    EXPECT_TRUE(dm.qrLst.IsEmpty()); // read again
}

TEST_F(DmTest, MissingMaterialClassFoldersAreCreatedOnOpening)
{
    // Removes the folders of class -2, so the opening has one to create.
    db.exec(u"DELETE FROM TMC WHERE ClsID = -2"_s);
    ASSERT_TRUE(dm.OpenDB());
    EXPECT_EQ(
        db.scalar(u"SELECT Count(*) FROM TMC WHERE IsFld = 1 AND ClsID = -2 AND TMCNm = 'ДК' AND UpID = 0"_s).toInt64(),
        1);
    // With it restored, there are three class folders with negative ids.
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM TMC WHERE IsFld = 1 AND ClsID < 0"_s).toInt64(), 3);
}

TEST_F(DmTest, SharedSettingsRoundTripThroughCfgData)
{
    ASSERT_TRUE(dm.OpenDB());
    // Starts from empty shared settings, so the saved text holds just one value.
    SharedIni().setLines({});
    SharedIni().writeString(u"AutoNum"_s, u"Fmt"_s, u"N[N]/[YY]"_s);
    dm.SaveCfg();
    // Saved as ini text with CRLF line ends.
    EXPECT_EQ(db.scalar(u"SELECT Data FROM Cfg"_s).toString(), u"[AutoNum]\r\nFmt=N[N]/[YY]"_s);

    // Replaces the stored text behind the data module's back.
    db.exec(u"UPDATE Cfg SET Data = '[AutoNum]' & Chr(13) & Chr(10) & 'NumCharCnt=6'"_s);
    dm.LoadCfg(false); // without a refresh the row read at opening counts
    EXPECT_EQ(SharedIni().readString(u"AutoNum"_s, u"Fmt"_s, {}), u"N[N]/[YY]"_s);
    // A refresh rereads the row and replaces the whole shared settings, so Fmt, which is not in
    // the new text, is gone.
    dm.LoadCfg(true);
    EXPECT_EQ(SharedIni().readInteger(u"AutoNum"_s, u"NumCharCnt"_s, 4), 6);
    EXPECT_FALSE(SharedIni().valueExists(u"AutoNum"_s, u"Fmt"_s));

    dm.CloseDB();
    SharedIni().writeString(u"Other"_s, u"X"_s, u"1"_s);
    dm.SaveCfg(); // not connected: nothing written, nothing thrown
    EXPECT_FALSE(db.scalar(u"SELECT Data FROM Cfg"_s).toString().contains(u"Other"_s));
}

TEST_F(DmTest, PostAndCancelIfEditActOnlyOnEditingDataSets)
{
    db.item(ItemRow{.id = 1, .n = u"1"_s});
    TDM::PostIfEdit(dm.qrLst); // closed: nothing
    ASSERT_TRUE(dm.OpenDB());
    TDM::PostIfEdit(dm.qrLst); // browsing: nothing
    dm.qrLst.Edit();
    dm.qrLst.FieldByName(u"N"_s).SetAsString(u"2"_s);
    // PostDS posts the pending edit.
    TDM::PostDS(dm.qrLst);
    EXPECT_EQ(dm.qrLst.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(db.scalar(u"SELECT N FROM Dvc"_s).toString(), u"2"_s);
    dm.qrLst.Edit();
    dm.qrLst.FieldByName(u"N"_s).SetAsString(u"3"_s);
    // Cancel restores the value last posted.
    TDM::CancelIfEdit(dm.qrLst);
    EXPECT_EQ(dm.qrLst.FieldByName(u"N"_s).AsString(), u"2"_s);
}

TEST_F(DmPasswordTest, PasswordComesFromTheScrambledSetting)
{
    passwordSetting = EncodeStr(u"wrong"_s);
    QString providerText;
    try {
        // Opening with the wrong password directly yields the provider's own text, which the box
        // must end with.
        openDatabase(db.path(), u"wrong"_s);
    } catch (const dbc::DbError &e) {
        providerText = e.message();
    }
    ASSERT_FALSE(providerText.isEmpty());
    // The stored setting decodes to "wrong", so OpenDB fails the same way.
    EXPECT_FALSE(dm.OpenDB());
    ASSERT_EQ(gui.boxes.shown().size(), 1u);
    EXPECT_EQ(gui.boxes.shown().front().kind, gui::BoxKind::Error);
    EXPECT_TRUE(gui.boxes.shown().front().text.startsWith(u"Не удалось открыть базу данных "_s));
    EXPECT_TRUE(gui.boxes.shown().front().text.endsWith(u"\n\n"_s + providerText));
    EXPECT_EQ(exitCodes, std::vector<int>{1});

    gui.boxes.clear();
    exitCodes.clear();
    // The same data module, now with the right password, opens with no box and no exit.
    passwordSetting = EncodeStr(u"Сек;рет=1"_s);
    EXPECT_TRUE(dm.OpenDB());
    EXPECT_TRUE(gui.boxes.shown().empty());
    EXPECT_TRUE(exitCodes.empty());
}

TEST(DbPassword, ScrambledSettingDecodes)
{
    struct Case
    {
        const char *name;
        QString plain;
    };
    const Case cases[] = {{"empty", {}}, {"latin", u"pa$$w0rd"_s}, {"cyrillic and separators", u"Пароль;=\" x"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString stored = EncodeStr(c.plain);
        // Empty text encodes to empty. Any other text encodes to something non-empty that does not
        // contain the plain text.
        EXPECT_NE(stored.isEmpty(), !c.plain.isEmpty());
        if (!c.plain.isEmpty()) {
            EXPECT_FALSE(stored.contains(c.plain));
        }
        EXPECT_EQ(DecodeStr(stored), c.plain);
    }
    EXPECT_EQ(DecodeStr(u"12345"_s), QString()); // not a whole number of units
    EXPECT_EQ(DecodeStr(u"zzzz"_s), QString());  // not hex
    // A 200-character text decodes to 126 characters.
    EXPECT_EQ(DecodeStr(EncodeStr(QString(200, u'a'))).size(), 126);
}

TEST(NullDefaults, NvlAndVarTo)
{
    struct NvlCase
    {
        const char *name;
        QVariant value;
        QVariant def;
        QVariant want;
    };
    // Nvl converts the value to the type of the default, so 2.6 rounds to 3 and 1 becomes true.
    // With a default type it does not convert to, such as a date, the value comes back unchanged.
    const NvlCase nvl[] = {
        {"Null gives the default", QVariant(), 0, 0},
        {"text to integer", u"12"_s, 0, 12},
        {"integer to text", 7, u""_s, u"7"_s},
        {"double to integer rounds", 2.6, 0, 3},
        {"text to double", u"1.5"_s, 0.0, 1.5},
        {"integer to Boolean", 1, false, true},
        {"other default type: unchanged", u"x"_s, QVariant(QDate(2025, 1, 1)), u"x"_s},
    };
    for (const NvlCase &c : nvl) {
        SCOPED_TRACE(c.name);
        const QVariant got = Nvl(c.value, c.def);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(got.typeId(), c.want.typeId());
    }
    // A money default turns "3.25" into raw 32500, four decimals.
    EXPECT_EQ(Nvl(u"3.25"_s, QVariant::fromValue(Money())).value<Money>(), Money::fromRaw(32500));
    // Text that does not convert throws DbError rather than giving the default.
    EXPECT_THROW(Nvl(u"abc"_s, 0), dbc::DbError);

    // Null gives 0, Money(), empty text or 0.0. The value 12.5 becomes raw 125000.
    EXPECT_EQ(TDM::VarToID(QVariant()), 0);
    EXPECT_EQ(TDM::VarToID(u"42"_s), 42);
    EXPECT_EQ(TDM::VarToCurr(QVariant()), Money());
    EXPECT_EQ(TDM::VarToCurr(12.5), Money::fromRaw(125000));
    EXPECT_EQ(TDM::VarToStrDef(QVariant()), QString());
    EXPECT_EQ(TDM::VarToStrDef(5), u"5"_s);
    EXPECT_EQ(TDM::VarToFloatDef(QVariant()), 0.0);
    EXPECT_EQ(TDM::VarToFloatDef(u"2.5"_s), 2.5);
}
