/*
 * Checks TKeysetPages, which returns the row at a position by reading pages of rows by key from a
 * page source, keeping a few pages and a set of marks. The first tests use ListSource, an
 * in-memory list that counts its calls. Those counters show how each row was reached: by key from
 * a neighbouring page (reads), by stepping over rows (skips and stepped), or by halving over the
 * marks (compares). The SqlPages fixture repeats the checks through TSqlPageSource over a fixture
 * database and compares them with what a TQuery shows. The constructor takes, in order, rows a
 * page, pages kept and rows between marks; RowInserted, RowRemoved, RowEdited and Reset tell the
 * pager about writes and filter changes.
 */
#include "platform/dataset/keysetpages.h"

#include "core/jetconnection.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/query.h"
#include "platform/dataset/sqlpagesource.h"
#include "support/fixturedb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace Qt::Literals::StringLiterals;
using dataset::TKeysetPages;
using dataset::TPagedRow;
using dataset::TPageKey;

namespace {

// The window over a list held in memory in its order (Null numbers last), counting what it is asked.
class ListSource final : public dataset::TPageSource
{
public:
    // The order of this vector alone is the list's order; Order values are carried but never
    // compared.
    std::vector<TPageKey> rows; // in the list's order
    int reads = 0;
    int skips = 0;
    // Reads and lookups by key leave stepped alone, so a zero here shows that no position was
    // reached by walking over rows.
    qint64 stepped = 0; // rows stepped by Skip and CountBetween
    int compares = 0;

    // Rows start just after from, or at the top when from is empty, and number at most count: from
    // at index 99 with count 8 gives rows 100..102.
    std::vector<TPagedRow> ReadAfter(const std::optional<TPageKey> &from, int count) override
    {
        ++reads;
        return take(from ? indexOf(*from) + 1 : 0, count);
    }
    // The rows end just before before, or at the end when before is empty; the start is clamped at
    // 0, so before at index 3 with count 8 gives rows 0..2.
    std::vector<TPagedRow> ReadBefore(const std::optional<TPageKey> &before, int count) override
    {
        ++reads;
        const qint64 end = before ? indexOf(*before) : qint64(rows.size());
        const qint64 start = std::max<qint64>(end - count, 0);
        return take(start, int(end - start));
    }
    // Skip stops at the end of the list: from at 99 with 8 steps gives start 100 and n = 3, and
    // returns row 102 with 3; when no row is stepped, from is returned unchanged.
    std::pair<std::optional<TPageKey>, qint64> Skip(const std::optional<TPageKey> &from, qint64 steps) override
    {
        ++skips;
        const qint64 start = from ? indexOf(*from) + 1 : 0;
        const qint64 n = std::min<qint64>(steps, qint64(rows.size()) - start);
        stepped += n;
        return {n > 0 ? std::optional(rows[size_t(start + n - 1)]) : from, n};
    }
    // CountBetween counts the rows strictly after from and before key, and gives 0 when key stands
    // at or before from.
    qint64 CountBetween(const std::optional<TPageKey> &from, const TPageKey &key) override
    {
        const qint64 n = std::max<qint64>(indexOf(key) - (from ? indexOf(*from) + 1 : 0), 0);
        stepped += n;
        return n;
    }
    // RowBefore compares list positions, so it stays right even where Order would sort otherwise,
    // as the ascending-numbers test relies on.
    bool RowBefore(const TPageKey &row, const TPageKey &key) override
    {
        ++compares;
        return indexOf(row) < indexOf(key);
    }
    // A linear search by Id; an id not in the list gives nullopt.
    std::optional<TPageKey> KeyOf(qint64 id) override
    {
        const auto it = std::find_if(rows.begin(), rows.end(), [id](const TPageKey &k) { return k.Id == id; });
        return it == rows.end() ? std::nullopt : std::optional(*it);
    }

private:
    // A key not in rows gives rows.size(), so a read after it comes back empty.
    qint64 indexOf(const TPageKey &key) const { return std::find(rows.begin(), rows.end(), key) - rows.begin(); }
    std::vector<TPagedRow> take(qint64 start, int count) const
    {
        std::vector<TPagedRow> out;
        for (auto at = size_t(start); at < rows.size() && int(out.size()) < count; ++at)
            out.push_back({rows[at], {rows[at].Order}});
        return out;
    }
};

// 103 rows: numbers descending with ties (three rows a number), the last ten without a number.
std::vector<TPageKey> listOf(int rows)
{
    std::vector<TPageKey> out;
    for (int i = 0; i < rows; ++i)
        out.push_back({i < rows - 10 ? QVariant(QString::number(900 - i / 3).rightJustified(4, u'0')) : QVariant(),
                       qint64(rows - i)});
    return out;
}

// With 103 rows and 8 rows a page the list takes 13 pages, the last one holding 7 rows.
constexpr int kPageRows = 8;
constexpr int kKeptPages = 3;
constexpr int kMarkRows = 20;

} // namespace

// One pager serves all three orders, with Reset between them, and must never keep more than
// kKeptPages pages.
TEST(KeysetPages, EveryPositionGivesItsRowForwardBackwardAndAtRandomWithinTheWindow)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages, kMarkRows);
    std::vector<qint64> order(103);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qint64(i);
    std::vector<qint64> backward(order.rbegin(), order.rend());
    std::vector<qint64> shuffled = order;
    // A fixed seed keeps the random order the same on every run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(55));
    for (const auto &[name, positions] :
         {std::pair{"forward", order}, std::pair{"backward", backward}, std::pair{"random", shuffled}}) {
        SCOPED_TRACE(name);
        pages.Reset();
        for (const qint64 at : positions) {
            const TPagedRow *row = pages.RowAt(at);
            ASSERT_NE(row, nullptr) << at;
            EXPECT_EQ(row->Key, source.rows[size_t(at)]) << at;
            EXPECT_LE(pages.KeptPages(), kKeptPages);
        }
        EXPECT_EQ(pages.RowAt(103), nullptr);
        EXPECT_EQ(pages.RowAt(-1), nullptr);
    }
}

TEST(KeysetPages, ReadingOnGoesByKeyFromTheNeighbourPageAndCountsNothing)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages, kMarkRows);
    for (qint64 at = 0; at < 103; ++at)
        ASSERT_NE(pages.RowAt(at), nullptr);
    // 13 is 103 rows over 8-row pages rounded up, so each page is read exactly once.
    EXPECT_EQ(pages.PagesRead(), 13);
    EXPECT_EQ(source.stepped, 0); // no page looked up by its position, nor the rows counted
    EXPECT_EQ(pages.RowAt(103), nullptr);
}

TEST(KeysetPages, TheLastRowsComeFromTheEndBeforeTheCountAndServeTheEndAfterIt)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages, kMarkRows);
    // Last reads from the end of the list before any count is known.
    const TPagedRow *last = pages.Last();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Key, source.rows.back());
    EXPECT_EQ(source.stepped, 0);
    EXPECT_EQ(pages.Count(), 103);
    // stepped is cleared after Count so the reads that follow are measured on their own.
    source.stepped = 0;
    const int read = pages.PagesRead();
    // The page read from the end covers positions 95..102, so both lookups are answered with no
    // further read.
    EXPECT_EQ(pages.RowAt(102)->Key, source.rows[102]); // from the rows read from the end
    EXPECT_EQ(pages.RowAt(95)->Key, source.rows[95]);
    EXPECT_EQ(pages.PagesRead(), read);
    // PageUp from the end: the page running into those rows, then the one before it, by key.
    for (qint64 at = 94; at >= 80; --at)
        EXPECT_EQ(pages.RowAt(at)->Key, source.rows[size_t(at)]) << at;
    // Walking back from 94 to 80 reads each earlier page by the key of the first row already held.
    EXPECT_EQ(source.stepped, 0);
}

TEST(KeysetPages, AShortListReadFromTheEndKnowsItsCount)
{
    ListSource source;
    source.rows = listOf(5);
    // The list is shorter than one 8-row page, so reading from the end reaches the top, which
    // gives the count with no Skip.
    TKeysetPages pages(source, kPageRows, kKeptPages, kMarkRows);
    EXPECT_EQ(pages.Last()->Key, source.rows.back());
    EXPECT_EQ(pages.KnownCount(), 5);
    EXPECT_EQ(pages.RowAt(0)->Key, source.rows.front());
    EXPECT_EQ(source.skips, 0);
    source.rows.clear();
    // After the list is emptied, Reset must drop the kept rows and count so that First, Last and
    // Count see an empty list.
    pages.Reset();
    EXPECT_EQ(pages.Last(), nullptr);
    EXPECT_EQ(pages.First(), nullptr);
    EXPECT_EQ(pages.Count(), 0);
}

TEST(KeysetPages, APositionByIdReadsThePageAroundItSoItsNeighboursLineUp)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages, kMarkRows);
    // The positions sit on page edges (7 and 8), in the middle, around the last numbered row (92)
    // and the first row without a number (93), and at both ends.
    for (const qint64 at : {qint64(0), qint64(7), qint64(8), qint64(50), qint64(92), qint64(93), qint64(102)}) {
        SCOPED_TRACE(at);
        pages.Reset();
        const qint64 id = source.rows[size_t(at)].Id;
        EXPECT_EQ(pages.PositionOf(id), at);
        EXPECT_EQ(pages.RowAt(at)->Key.Id, id);
        if (at > 0) {
            EXPECT_EQ(pages.RowAt(at - 1)->Key, source.rows[size_t(at - 1)]);
        }
        if (at < 102) {
            EXPECT_EQ(pages.RowAt(at + 1)->Key, source.rows[size_t(at + 1)]);
        }
        EXPECT_EQ(pages.PositionOf(id), at); // now kept: found without the source
    }
    // An id the source cannot find has no position.
    EXPECT_EQ(pages.PositionOf(1000), std::nullopt);
}

TEST(KeysetPages, TheMarksBoundWhatADragOrALocateStepsWhereverItGoes)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages, kMarkRows);
    EXPECT_EQ(pages.Count(), 103);
    // Count walks the whole list once, stepping over all 103 rows.
    EXPECT_EQ(source.stepped, 103); // one pass
    for (const qint64 at : {qint64(99), qint64(40), qint64(19), qint64(20), qint64(61), qint64(0)}) {
        SCOPED_TRACE(at);
        source.stepped = 0;
        // RowEdited before each lookup; every drag and every locate must then step fewer than
        // kMarkRows rows, so it starts from a nearby mark rather than from the top. 19 and 20 lie
        // on either side of a mark boundary.
        pages.RowEdited();
        EXPECT_EQ(pages.RowAt(at)->Key, source.rows[size_t(at)]);
        EXPECT_LT(source.stepped, kMarkRows);
        source.stepped = 0;
        pages.RowEdited();
        EXPECT_EQ(pages.PositionOf(source.rows[size_t(at)].Id), at);
        EXPECT_LT(source.stepped, kMarkRows);
        EXPECT_LE(source.compares, 3); // halving over five marks
        source.compares = 0;
    }
}

TEST(KeysetPages, TheCountGoesOnInShortTurnsAndStartsAgainAfterAWrite)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages, kMarkRows);
    int turns = 0;
    // CountOn(1) does one turn of the count and returns true once the count is complete.
    for (; !pages.CountOn(1); ++turns) {
        EXPECT_LE(source.stepped, qint64(kMarkRows)); // one step a turn
        source.stepped = 0;
        if (turns == 2) {
            // A new row before the pass's frontier.
            source.rows.insert(source.rows.begin() + 3, TPageKey{source.rows[3].Order, 700});
            pages.RowInserted(700);
            source.stepped = 0;
        }
    }
    // Three turns before the write, then five more turns of the count started over on 104 rows;
    // the turn that finishes the count ends the loop and is not counted.
    EXPECT_EQ(turns, 5 + 3);
    EXPECT_EQ(pages.KnownCount(), 104);
    for (qint64 at = 0; at < 104; at += 5) {
        pages.RowEdited();
        EXPECT_EQ(pages.RowAt(at)->Key, source.rows[size_t(at)]) << at;
    }
}

TEST(KeysetPages, APositionComesFromTheSourcesOrderWhereTheClientsWouldDiffer)
{
    // The source orders its numbers ascending: every guess from the client's order is wrong, and the
    // halving over the marks, asking the source, still finds each row.
    ListSource source;
    for (int i = 0; i < 103; ++i)
        source.rows.push_back({QString::number(100 + i), qint64(1000 - i)});
    TKeysetPages pages(source, kPageRows, kKeptPages, kMarkRows);
    EXPECT_EQ(pages.Count(), 103);
    for (qint64 at = 0; at < 103; ++at) {
        pages.RowEdited();
        source.compares = 0;
        EXPECT_EQ(pages.PositionOf(source.rows[size_t(at)].Id), at);
        // At most five comparisons a row: each answer comes from halving over the marks with
        // RowBefore, not from guessing by number.
        EXPECT_LE(source.compares, 5);
    }
}

TEST(KeysetPages, AnEditReadsItsRowsPageAgainAtOnceAndFindsItWithoutTheSource)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages, kMarkRows);
    EXPECT_EQ(pages.Count(), 103);
    const qint64 id = source.rows[50].Id;
    EXPECT_EQ(pages.PositionOf(id), 50);
    source.stepped = 0;
    source.compares = 0;
    // RowEdited with an id reads that row's page again straight away.
    pages.RowEdited(id);
    const int reads = source.reads;
    EXPECT_EQ(pages.PositionOf(id), 50);
    // Row 48 shares an 8-row page with row 50 (positions 48..55), so it comes from the page just
    // read.
    EXPECT_EQ(pages.RowAt(48)->Key, source.rows[48]);
    EXPECT_EQ(source.reads, reads);
    EXPECT_EQ(source.stepped + source.compares, 0);
}

TEST(KeysetPages, NewAndRemovedRowsKeepTheCountAndMarksExactWithoutAnotherPass)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages, kMarkRows);
    EXPECT_EQ(pages.Count(), 103);
    const auto everyRowInPlace = [&] {
        ASSERT_EQ(pages.Count(), qint64(source.rows.size())); // moved, not counted again
        for (size_t at = 0; at < source.rows.size(); at += 7) {
            source.stepped = 0;
            pages.RowEdited();
            EXPECT_EQ(pages.RowAt(qint64(at))->Key, source.rows[at]) << "dragged to " << at;
            pages.RowEdited();
            EXPECT_EQ(pages.PositionOf(source.rows[at].Id), qint64(at)) << "located " << at;
            EXPECT_LT(source.stepped, 2 * kMarkRows);
        }
    };
    // A new row numbered like the row at 40, before a mark; one at the top; one without a number.
    source.rows.insert(source.rows.begin() + 41, TPageKey{source.rows[40].Order, 500});
    EXPECT_EQ(pages.RowInserted(500), 41);
    // "9999" sorts above every other number, so the row goes to the top.
    source.rows.insert(source.rows.begin(), TPageKey{u"9999"_s, 501});
    EXPECT_EQ(pages.RowInserted(501), 0);
    // A row with no number goes last; after the two inserts before it, the list has 105 rows, so
    // it stands at 105.
    source.rows.push_back(TPageKey{QVariant(), 0});
    EXPECT_EQ(pages.RowInserted(0), 105);
    everyRowInPlace();
    // A mark's own row removed, then the first row.
    const qint64 markRow = kMarkRows * 2 - 1;
    const qint64 markId = source.rows[size_t(markRow)].Id;
    source.rows.erase(source.rows.begin() + markRow);
    pages.RowRemoved(markRow, markId);
    const qint64 firstId = source.rows.front().Id;
    source.rows.erase(source.rows.begin());
    pages.RowRemoved(0, firstId);
    everyRowInPlace();
}

TEST(KeysetPages, AResetForgetsTheCountForANewFilter)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages, kMarkRows);
    EXPECT_EQ(pages.Count(), 103);
    // Dropping even ids leaves the 52 odd ids from 1 to 103.
    std::erase_if(source.rows, [](const TPageKey &k) { return k.Id % 2 == 0; });
    pages.Reset();
    EXPECT_EQ(pages.Count(), qint64(source.rows.size()));
    EXPECT_EQ(pages.RowAt(30)->Key, source.rows[30]);
    // Only the page holding row 30 was read after the Reset, so it is the only page kept.
    EXPECT_EQ(pages.KeptPages(), 1);
}

namespace {

// The same over a real database through the list's own kind of statement: numbers repeated, differing in
// letter case and missing, so the keyset's ties and Nulls are all met across page boundaries.
const QStringList kSchema = {
    u"CREATE TABLE Item (ItemID COUNTER, N TEXT(255), Nm TEXT(255), Kind LONG, "
    u"CONSTRAINT PrimaryKey PRIMARY KEY (ItemID))"_s,
    u"CREATE INDEX ItemN ON Item (N)"_s,
};

class SqlPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The numbers differ only in letter case in two pairs ("25-000a" and "25-000A", "Б-1" and
        // "б-2"), so ties and case meet across the 4-row pages used below.
        const QString numbers[] = {u"25-0001"_s, u"25-0002"_s, u"25-000a"_s, u"25-000A"_s,
                                   u"Б-1"_s,     u"б-2"_s,     u"25-0003"_s, u"26-0001"_s};
        for (int id = 1; id <= 61; ++id) {
            // Every id divisible by 9 has no number (six rows among 61); every id divisible by 3
            // is named "Петрова" (20 rows).
            const QVariant n = id % 9 == 0 ? QVariant() : QVariant(numbers[(id * 5) % 8]);
            m_db.insert(u"Item"_s, {{u"ItemID"_s, id},
                                    {u"N"_s, n.isValid() ? SqlArg(n.toString()) : SqlArg(nullptr)},
                                    {u"Nm"_s, id % 3 == 0 ? u"Петрова"_s : u"Иванов"_s},
                                    {u"Kind"_s, id % 4}});
        }
        setupJetConnection(DB, m_db.path());
        list.SetConnection(&DB);
        list.SQL = kLines;
        list.SetSortedFields(u"N DESC"_s);
        // "%" matches every name, so by default the list shows all 61 rows.
        list.ParamByName(u"pNm"_s).SetAsString(u"%"_s);
    }
    void TearDown() override { DB.Disconnect(); }

    // The ids the list shows today: the whole read, sorted by the client sort.
    std::vector<qint64> shownToday()
    {
        // Reading the whole list through the query gives the order the pages must reproduce.
        list.Open();
        std::vector<qint64> ids;
        for (list.First(); !list.Eof(); list.Next())
            ids.push_back(list.FieldByName(u"ItemID"_s).AsInteger());
        list.Close();
        return ids;
    }

    const QStringList kLines = {u"SELECT Item.* "_s, u"FROM Item "_s, u"WHERE (Item.Nm ALike :pNm) "_s, QString(),
                                u"ORDER BY Item.N DESC;"_s};
    FixtureDb m_db{kSchema};
    dataset::TConnection DB;
    dataset::TQuery list{u"qrLst"_s};
};

} // namespace

TEST_F(SqlPages, PagesShowTheListsOrderWithItsFilterEveryWayTheyAreRead)
{
    for (const QString &filter : {u"%"_s, u"%петр%"_s}) {
        SCOPED_TRACE(filter.toStdString());
        list.ParamByName(u"pNm"_s).SetAsString(filter);
        const std::vector<qint64> today = shownToday();
        ASSERT_FALSE(today.empty());
        dataset::TSqlPageSource source(DB, u"N"_s, u"ItemID"_s);
        source.SetText(list.SQL, list.Params());
        // Pages of 4 rows, 3 kept, a mark every 5 rows, so 61 rows cross many page and mark
        // boundaries.
        TKeysetPages pages(source, 4, 3, 5);
        const auto idAt = [&](qint64 at) {
            const TPagedRow *row = pages.RowAt(at);
            return row ? row->Key.Id : -1;
        };
        for (size_t at = 0; at < today.size(); ++at)
            EXPECT_EQ(idAt(qint64(at)), today[at]) << "forward " << at;
        EXPECT_EQ(idAt(qint64(today.size())), -1);

        pages.Reset();
        // After a Reset, Last is read from the end before any count, like the in-memory case.
        EXPECT_EQ(pages.Last()->Key.Id, today.back());
        EXPECT_EQ(pages.Count(), qint64(today.size()));
        for (size_t at = today.size(); at-- > 0;)
            EXPECT_EQ(idAt(qint64(at)), today[at]) << "backward " << at;

        for (const size_t at : {size_t(13), size_t(2), today.size() - 1, size_t(7), size_t(0), today.size() / 2}) {
            pages.Reset();
            EXPECT_EQ(idAt(qint64(at)), today[at]) << "dragged to " << at;
            EXPECT_EQ(pages.PositionOf(today[at]), qint64(at));
            pages.Reset();
            EXPECT_EQ(pages.PositionOf(today[at]), qint64(at)) << "located " << today[at];
            if (at + 1 < today.size()) {
                EXPECT_EQ(idAt(qint64(at + 1)), today[at + 1]);
            }
        }
        // The Item table has four columns: ItemID, N, Nm and Kind.
        EXPECT_EQ(pages.RowAt(0)->Values.size(), size_t(4)); // every column of the row

        // With the count and its marks: every position and every row's position.
        pages.Reset();
        EXPECT_EQ(pages.Count(), qint64(today.size()));
        for (size_t at = 0; at < today.size(); ++at) {
            pages.RowEdited();
            EXPECT_EQ(idAt(qint64(at)), today[at]) << "dragged with marks to " << at;
            pages.RowEdited();
            EXPECT_EQ(pages.PositionOf(today[at]), qint64(at)) << "located with marks " << today[at];
        }
    }
}

TEST_F(SqlPages, WritesMoveTheMarksAsTheListMoves)
{
    dataset::TSqlPageSource source(DB, u"N"_s, u"ItemID"_s);
    source.SetText(list.SQL, list.Params());
    TKeysetPages pages(source, 4, 3, 5);
    EXPECT_EQ(pages.Count(), qint64(shownToday().size()));
    dataset::TQuery write(u"qrWrite"_s);
    write.SetConnection(&DB);
    const auto run = [&](const QString &sql) {
        write.SQL = QStringList{sql};
        write.ExecSQL();
    };
    const auto everyRowInPlace = [&](const char *after) {
        const std::vector<qint64> today = shownToday();
        ASSERT_EQ(pages.Count(), qint64(today.size())) << after;
        for (size_t at = 0; at < today.size(); ++at) {
            pages.RowEdited();
            EXPECT_EQ(pages.RowAt(qint64(at))->Key.Id, today[at]) << after << ", dragged to " << at;
            pages.RowEdited();
            EXPECT_EQ(pages.PositionOf(today[at]), qint64(at)) << after << ", located " << today[at];
        }
    };
    run(u"INSERT INTO Item (ItemID, N, Nm) VALUES (100, '25-0002', 'Новый')"_s);
    // The new row repeats an existing number, and the next one has none, so both a tie and the
    // group without numbers grow.
    EXPECT_TRUE(pages.RowInserted(100).has_value());
    run(u"INSERT INTO Item (ItemID, Nm) VALUES (101, 'Без номера')"_s);
    EXPECT_TRUE(pages.RowInserted(101).has_value());
    everyRowInPlace("two new rows");
    std::vector<qint64> today = shownToday();
    const qint64 fifth = today[5];
    // The row at position 5 is deleted, then its position and id are passed to RowRemoved.
    run(u"DELETE FROM Item WHERE ItemID = %1"_s.arg(fifth));
    pages.RowRemoved(5, fifth);
    everyRowInPlace("a delete");
    // An edit that moves the row: out of its place, into its new one.
    today = shownToday();
    run(u"UPDATE Item SET N = '00-0000' WHERE ItemID = %1"_s.arg(today[2]));
    // A changed number moves the row, so it is told as a removal from position 2 followed by an
    // insertion under the same id.
    pages.RowRemoved(2, today[2]);
    pages.RowInserted(today[2]);
    everyRowInPlace("a number changed");
}

TEST_F(SqlPages, ARowTheFilterLeavesOutHasNoPosition)
{
    list.ParamByName(u"pNm"_s).SetAsString(u"Петрова"_s);
    dataset::TSqlPageSource source(DB, u"N"_s, u"ItemID"_s);
    source.SetText(list.SQL, list.Params());
    TKeysetPages pages(source, 4, 3, 5);
    // Id 1 is not divisible by 3, so its name is "Иванов" and the filter leaves it out.
    EXPECT_EQ(pages.PositionOf(1), std::nullopt); // "Иванов"
    // Of the ids 1..61, the 20 that are divisible by 3 carry "Петрова".
    EXPECT_EQ(pages.Count(), 20);
}

TEST_F(SqlPages, ARowWrittenThroughTheConnectionIsFoundAgainWhereItNowStands)
{
    dataset::TSqlPageSource source(DB, u"N"_s, u"ItemID"_s);
    source.SetText(list.SQL, list.Params());
    TKeysetPages pages(source, 4, 3, 5);
    const std::vector<qint64> before = shownToday();
    const qint64 at = pages.PositionOf(before[20]).value_or(-1);
    EXPECT_EQ(at, 20);
    dataset::TQuery write(u"qrWrite"_s);
    write.SetConnection(&DB);
    // Only the name changes; N, the ordering column, stays the same, and "%" still matches, so the
    // row keeps position 20.
    write.SQL = QStringList{u"UPDATE Item SET Nm = 'Сидоров' WHERE ItemID = %1"_s.arg(before[20])};
    write.ExecSQL();
    pages.RowEdited();
    EXPECT_EQ(pages.PositionOf(before[20]), 20);
}
