/*
 * Checks that a query opened with a first-rows limit reads only that block, reads the rest on
 * demand, and gives the same results as a full read. The fixture fills a 10000-row Item table and
 * connects `DB` to it. `setUpList` gives each test the same list, ordered by N descending, so the
 * highest ItemID comes first. The cases compare positions and counts through `current`, which
 * turns the cursor into text. The other tests cover a write while rows are pending, a value that
 * cannot be read, and when the `LongRead` notice fires.
 */
#include "core/jetconnection.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/query.h"
#include "support/fixturedb.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A list read in parts over a real database: items numbered so that the index on N gives the list's order.
const QStringList kSchema = {
    u"CREATE TABLE Item (ItemID COUNTER, N TEXT(255), Nm TEXT(255), Kind LONG, Dt DATETIME, "
    u"CONSTRAINT PrimaryKey PRIMARY KEY (ItemID))"_s,
    u"CREATE INDEX ItemN ON Item (N)"_s,
};
constexpr int kItems = 10000; // more than two of the blocks a list reads on
// The block Open reads at once: ItemIDs 10000 down to 9745.
constexpr int kFirstRows = 256;

class ReadInParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db.exec(u"INSERT INTO Item (ItemID, Kind) VALUES (1, 1)"_s);
        // Each pass copies every existing row k higher. k=1 makes row 2, k=2 makes rows 3–4, and
        // so on through k=8192, whose copies the WHERE caps at 10000.
        for (int k = 1; k < kItems; k *= 2)
            m_db.exec(u"INSERT INTO Item (ItemID, Kind) SELECT ItemID + %1, (ItemID + %1) Mod 3 FROM Item "
                      u"WHERE ItemID + %1 <= %2"_s.arg(k)
                          .arg(kItems));
        // Zero-padding makes text order match number order. Nm scatters the rows: ItemID 2 gives
        // 2*7919 = 15838, and 15838 Mod 10007 = 5831.
        m_db.exec(u"UPDATE Item SET N = Format(ItemID, '000000'), Nm = 'Имя ' & ((ItemID * 7919) Mod 10007)"_s);
        // Connects only after the rows are written, so the list sees all 10000.
        setupJetConnection(DB, m_db.path());
    }
    void TearDown() override { DB.Disconnect(); }

    // A firstRows of 0 is what the case loop uses for its reference list.
    void setUpList(dataset::TQuery &list, int firstRows)
    {
        list.SetConnection(&DB);
        list.SQL = QStringList{u"SELECT Item.* FROM Item ORDER BY Item.N DESC;"_s};
        list.SetSortedFields(u"N DESC"_s);
        list.SetFirstRows(firstRows);
    }

    FixtureDb m_db{kSchema};
    dataset::TConnection DB;
};

QString current(dataset::TDataSet &ds)
{
    // A list with no rows reports "empty" instead of reading a field.
    return ds.Eof() && ds.Bof() ? u"empty"_s
                                : u"%1 at %2"_s.arg(ds.FieldByName(u"ItemID"_s).AsString()).arg(ds.RecNo());
}

} // namespace

TEST_F(ReadInParts, OpeningReadsTheFirstRowsOnlyAndTheRestOnDemand)
{
    dataset::TQuery list(u"qrLst"_s);
    setUpList(list, kFirstRows);
    list.Open();
    EXPECT_EQ(list.RowsInView(), kFirstRows);
    EXPECT_TRUE(list.CanFetchMore());
    EXPECT_EQ(list.FieldByName(u"ItemID"_s).AsInteger(), kItems); // the highest number first

    int added = 0;
    while (list.CanFetchMore())
        added += list.FetchMore(kFirstRows);
    // 10000 - 256 = 9744 rows added by the fetches.
    EXPECT_EQ(added, kItems - kFirstRows);
    EXPECT_EQ(list.RowsInView(), kItems);
    EXPECT_EQ(current(list), u"%1 at 1"_s.arg(kItems)); // reading on leaves the cursor where it was
}

TEST_F(ReadInParts, EveryWayOfReachingTheRowsGivesWhatAWholeReadGives)
{
    struct Case
    {
        const char *name;
        std::function<QString(dataset::TQuery &)> run;
    };
    const Case cases[] = {
        {"record count", [](dataset::TQuery &l) { return QString::number(l.FetchAllAndCount()); }},
        {"last",
         [](dataset::TQuery &l) {
             l.Last();
             return current(l) + (l.Eof() ? u" eof"_s : u""_s);
         }},
        {"next to the end",
         [](dataset::TQuery &l) {
             int moves = 0;
             for (l.First(); !l.Eof(); l.Next())
                 ++moves;
             return QString::number(moves) + u' ' + current(l);
         }},
        {"move by past the rows read",
         [](dataset::TQuery &l) { return QString::number(l.MoveBy(5000)) + u' ' + current(l); }},
        {"move by past the end",
         [](dataset::TQuery &l) { return QString::number(l.MoveBy(20000)) + u' ' + current(l); }},
        {"rec no past the rows read",
         [](dataset::TQuery &l) {
             // Record 9000 in descending order is ItemID 10000 - 9000 + 1 = 1001.
             l.SetRecNo(9000);
             return current(l);
         }},
        {"locate a key read last",
         [](dataset::TQuery &l) { return QString::number(l.Locate(u"ItemID"_s, 3)) + u' ' + current(l); }},
        {"locate a key that is not there",
         [](dataset::TQuery &l) { return QString::number(l.Locate(u"ItemID"_s, kItems + 1)) + u' ' + current(l); }},
        {"locate by a text",
         [](dataset::TQuery &l) {
             // The stored text begins with a capital letter, so only a case-insensitive locate
             // finds it.
             return QString::number(l.Locate(u"Nm"_s, u"имя 17"_s, dataset::TLocateOption::loCaseInsensitive)) + u' '
                    + current(l);
         }},
        {"lookup", [](dataset::TQuery &l) { return l.Lookup(u"ItemID"_s, 2, u"N"_s).toString() + u' ' + current(l); }},
        {"sort by a title",
         [](dataset::TQuery &l) {
             l.SetSortedFields(u"Nm"_s);
             const QString first = current(l);
             l.Last();
             return first + u' ' + current(l);
         }},
        {"filter",
         [](dataset::TQuery &l) {
             // Kind is ItemID Mod 3. The first passing row is 9998, and 2, 5, …, 9998 gives 3333
             // rows.
             l.SetFilter(u"Kind = 2"_s);
             l.SetFiltered(true);
             const QString first = current(l);
             return first + u' ' + QString::number(l.FetchAllAndCount());
         }},
        {"filter passing no first row",
         [](dataset::TQuery &l) {
             // ItemIDs 1–9 are the last nine rows, so none of the first 256 pass and the filter
             // must read on to find any.
             l.SetFilter(u"ItemID < 10"_s);
             l.SetFiltered(true);
             return QString::number(l.IsEmpty()) + u' ' + current(l) + u' ' + QString::number(l.FetchAllAndCount());
         }},
        {"refresh on a row read late",
         [](dataset::TQuery &l) {
             // ItemID 10 sits at record 9991, far past the first block.
             l.Locate(u"ItemID"_s, 10);
             l.Refresh();
             return current(l);
         }},
        {"append goes after every row",
         [](dataset::TQuery &l) {
             // N '000000' sorts below every other N, so in descending order the new row goes after
             // all of them.
             l.Append();
             l.FieldByName(u"N"_s).SetAsString(u"000000"_s);
             l.Post();
             // Its key is the counter's next, which differs from run to run.
             return u"%1 of %2"_s.arg(l.RecNo()).arg(l.FetchAllAndCount());
         }},
    };
    // Each case runs on a full read first, and its text becomes what the partial read must
    // reproduce.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dataset::TQuery whole(u"qrWhole"_s);
        setUpList(whole, 0);
        whole.Open();
        const QString expected = c.run(whole);
        whole.Close();
        // Only an appended row can have an ItemID above kItems. Deleting it gives each run the
        // same 10000 rows.
        m_db.exec(u"DELETE FROM Item WHERE ItemID > %1"_s.arg(kItems)); // an appended row

        dataset::TQuery parts(u"qrLst"_s);
        setUpList(parts, kFirstRows);
        parts.Open();
        // Without pending rows, both runs would be full reads and the comparison would prove
        // nothing.
        ASSERT_TRUE(parts.CanFetchMore());
        EXPECT_EQ(c.run(parts), expected);
        parts.Close();
        m_db.exec(u"DELETE FROM Item WHERE ItemID > %1"_s.arg(kItems));
    }
}

TEST_F(ReadInParts, AWriteWhileRowsArePendingNeitherWaitsNorLosesRows)
{
    dataset::TQuery list(u"qrLst"_s);
    setUpList(list, kFirstRows);
    list.Open();
    ASSERT_TRUE(list.CanFetchMore());

    // A write of another dataset on the same connection, then one of the list itself.
    dataset::TQuery write(u"qrWrite"_s);
    write.SetConnection(&DB);
    write.SQL = QStringList{
        u"INSERT INTO Item (ItemID, N, Nm, Kind) VALUES (%1, '999999', 'Новое', 1)"_s.arg(kItems + 1)};
    EXPECT_EQ(write.ExecSQL(), 1);
    // Edits the current row, ItemID 10000, while the rest of the read is still pending.
    list.Edit();
    list.FieldByName(u"Nm"_s).SetAsString(u"Исправлено"_s);
    ASSERT_TRUE(list.Post());
    EXPECT_EQ(m_db.scalar(u"SELECT Nm FROM Item WHERE ItemID = %1"_s.arg(kItems)).toString(), u"Исправлено"_s);

    EXPECT_EQ(list.FetchAllAndCount(), kItems); // every row of the read, none twice
    // ItemID 1 is last in descending order, so it sits at record kItems.
    EXPECT_TRUE(list.Locate(u"ItemID"_s, 1));
    EXPECT_EQ(list.RecNo(), kItems);
    list.Refresh();
    // Only a refresh picks up the row inserted by the other dataset.
    EXPECT_EQ(list.FetchAllAndCount(), kItems + 1);
}

TEST_F(ReadInParts, AValueThatCannotBeReadFailsTheReadEveryTimeItIsAsked)
{
    // A date no calendar holds, in a row after the first ones, written past the provider's checks.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(m_db.path().toUtf8().constData(), &raw), SQLITE_OK);
    // ItemID 5000 is record 5001, past the first block, so Open succeeds and only reading on hits
    // the bad date.
    const QByteArray damage = "UPDATE Item SET Dt = 1e10 WHERE ItemID = " + QByteArray::number(kItems - 5000);
    EXPECT_EQ(sqlite3_exec(raw, damage.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    dataset::TQuery list(u"qrLst"_s);
    setUpList(list, kFirstRows);
    list.Open();
    EXPECT_THROW(list.FetchAll(), dbc::DbError);
    EXPECT_THROW(list.FetchAllAndCount(), dbc::DbError); // never a count of the rows before it
    // The failed reads leave the rest of the rows still pending.
    EXPECT_TRUE(list.CanFetchMore());
}

TEST_F(ReadInParts, ReadingOnForALocateOrACountShowsTheBusyNoticeAndARowReadDoesNot)
{
    int longReads = 0;
    // Counts each read wrapped in the busy notice and still performs it.
    DB.LongRead = [&](const std::function<void()> &read) {
        ++longReads;
        read();
    };
    dataset::TQuery list(u"qrLst"_s);
    setUpList(list, kFirstRows);
    list.Open();
    // ItemID 9990 is record 11, inside the first block, so nothing is read on.
    EXPECT_TRUE(list.Locate(u"ItemID"_s, kItems - 10)); // among the first rows
    EXPECT_EQ(longReads, 0);
    EXPECT_TRUE(list.Locate(u"ItemID"_s, 3000)); // read on until found, not to the end
    EXPECT_EQ(longReads, 1);
    // The locate for 3000 (record 7001) stopped once it found the row, so rows remain to fetch.
    EXPECT_TRUE(list.CanFetchMore());
    EXPECT_EQ(list.FetchAllAndCount(), kItems);
    EXPECT_EQ(longReads, 2);
}
