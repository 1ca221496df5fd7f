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
    std::vector<TPageKey> rows; // in the list's order
    int reads = 0;
    int counts = 0;
    int keysAt = 0;

    std::vector<TPagedRow> ReadAfter(const std::optional<TPageKey> &from, int count) override
    {
        ++reads;
        const auto start = from ? std::find(rows.begin(), rows.end(), *from) + 1 : rows.begin();
        return take(start, count);
    }
    std::vector<TPagedRow> ReadBefore(const std::optional<TPageKey> &before, int count) override
    {
        ++reads;
        const auto end = before ? std::find(rows.begin(), rows.end(), *before) : rows.end();
        const auto start = end - std::min<qint64>(count, end - rows.begin());
        return take(start, int(end - start));
    }
    std::optional<TPageKey> KeyAt(qint64 position) override
    {
        ++keysAt;
        if (rows.empty())
            return std::nullopt;
        return rows[size_t(std::min<qint64>(position, qint64(rows.size()) - 1))];
    }
    qint64 Count() override
    {
        ++counts;
        return qint64(rows.size());
    }
    qint64 CountBefore(const TPageKey &key) override
    {
        ++counts;
        return std::find(rows.begin(), rows.end(), key) - rows.begin();
    }
    std::optional<TPageKey> KeyOf(qint64 id) override
    {
        const auto it = std::find_if(rows.begin(), rows.end(), [id](const TPageKey &k) { return k.Id == id; });
        return it == rows.end() ? std::nullopt : std::optional(*it);
    }

private:
    std::vector<TPagedRow> take(std::vector<TPageKey>::iterator start, int count)
    {
        std::vector<TPagedRow> out;
        for (auto it = start; it != rows.end() && int(out.size()) < count; ++it)
            out.push_back({*it, {it->Order}});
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

constexpr int kPageRows = 8;
constexpr int kKeptPages = 3;

} // namespace

TEST(KeysetPages, EveryPositionGivesItsRowForwardBackwardAndAtRandomWithinTheWindow)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages);
    std::vector<qint64> order(103);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qint64(i);
    std::vector<qint64> backward(order.rbegin(), order.rend());
    std::vector<qint64> shuffled = order;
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
    TKeysetPages pages(source, kPageRows, kKeptPages);
    for (qint64 at = 0; at < 103; ++at)
        ASSERT_NE(pages.RowAt(at), nullptr);
    EXPECT_EQ(pages.PagesRead(), 13);
    EXPECT_EQ(source.keysAt, 0); // no page looked up by its position
    EXPECT_EQ(source.counts, 0); // nor the rows counted
    EXPECT_EQ(pages.RowAt(103), nullptr);
}

TEST(KeysetPages, TheLastRowsComeFromTheEndBeforeTheCountAndServeTheEndAfterIt)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages);
    const TPagedRow *last = pages.Last();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Key, source.rows.back());
    EXPECT_EQ(source.counts, 0);
    EXPECT_EQ(pages.Count(), 103);
    const int read = pages.PagesRead();
    EXPECT_EQ(pages.RowAt(102)->Key, source.rows[102]); // from the rows read from the end
    EXPECT_EQ(pages.RowAt(95)->Key, source.rows[95]);
    EXPECT_EQ(pages.PagesRead(), read);
    // PageUp from the end: the page running into those rows, then the one before it, by key.
    for (qint64 at = 94; at >= 80; --at)
        EXPECT_EQ(pages.RowAt(at)->Key, source.rows[size_t(at)]) << at;
    EXPECT_EQ(source.keysAt, 0);
}

TEST(KeysetPages, AShortListReadFromTheEndKnowsItsCount)
{
    ListSource source;
    source.rows = listOf(5);
    TKeysetPages pages(source, kPageRows, kKeptPages);
    EXPECT_EQ(pages.Last()->Key, source.rows.back());
    EXPECT_EQ(pages.KnownCount(), 5);
    EXPECT_EQ(pages.RowAt(0)->Key, source.rows.front());
    EXPECT_EQ(source.counts, 0);
    source.rows.clear();
    pages.Reset();
    EXPECT_EQ(pages.Last(), nullptr);
    EXPECT_EQ(pages.First(), nullptr);
    EXPECT_EQ(pages.Count(), 0);
}

TEST(KeysetPages, APositionByIdReadsThePageAroundItSoItsNeighboursLineUp)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages);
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
    EXPECT_EQ(pages.PositionOf(1000), std::nullopt);
}

TEST(KeysetPages, AWriteMovesTheCountAndTheRowsReadAgainShowIt)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages);
    EXPECT_EQ(pages.Count(), 103);
    ASSERT_NE(pages.RowAt(40), nullptr);
    // A new row numbered between the rows at 40 and 41, then a delete of the first row.
    source.rows.insert(source.rows.begin() + 41, TPageKey{source.rows[40].Order, 500});
    pages.RowsChanged(+1);
    EXPECT_EQ(pages.Count(), 104);
    EXPECT_EQ(pages.PositionOf(500), 41);
    EXPECT_EQ(pages.RowAt(42)->Key, source.rows[42]);
    source.rows.erase(source.rows.begin());
    pages.RowsChanged(-1);
    EXPECT_EQ(pages.Count(), 103);
    EXPECT_EQ(pages.PositionOf(500), 40);
    EXPECT_EQ(pages.First()->Key, source.rows.front());
    EXPECT_EQ(source.counts, 3); // the count once; the positions by key
}

TEST(KeysetPages, AResetForgetsTheCountForANewFilter)
{
    ListSource source;
    source.rows = listOf(103);
    TKeysetPages pages(source, kPageRows, kKeptPages);
    EXPECT_EQ(pages.Count(), 103);
    std::erase_if(source.rows, [](const TPageKey &k) { return k.Id % 2 == 0; });
    pages.Reset();
    EXPECT_EQ(pages.Count(), qint64(source.rows.size()));
    EXPECT_EQ(pages.RowAt(30)->Key, source.rows[30]);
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
        const QString numbers[] = {u"25-0001"_s, u"25-0002"_s, u"25-000a"_s, u"25-000A"_s,
                                   u"Б-1"_s,     u"б-2"_s,     u"25-0003"_s, u"26-0001"_s};
        for (int id = 1; id <= 61; ++id) {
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
        list.ParamByName(u"pNm"_s).SetAsString(u"%"_s);
    }
    void TearDown() override { DB.Disconnect(); }

    // The ids the list shows today: the whole read, sorted by the client sort.
    std::vector<qint64> shownToday()
    {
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
        TKeysetPages pages(source, 4, 3);
        const auto idAt = [&](qint64 at) {
            const TPagedRow *row = pages.RowAt(at);
            return row ? row->Key.Id : -1;
        };
        for (size_t at = 0; at < today.size(); ++at)
            EXPECT_EQ(idAt(qint64(at)), today[at]) << "forward " << at;
        EXPECT_EQ(idAt(qint64(today.size())), -1);

        pages.Reset();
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
        EXPECT_EQ(pages.RowAt(0)->Values.size(), size_t(4)); // every column of the row
    }
}

TEST_F(SqlPages, ARowTheFilterLeavesOutHasNoPosition)
{
    list.ParamByName(u"pNm"_s).SetAsString(u"Петрова"_s);
    dataset::TSqlPageSource source(DB, u"N"_s, u"ItemID"_s);
    source.SetText(list.SQL, list.Params());
    TKeysetPages pages(source, 4, 3);
    EXPECT_EQ(pages.PositionOf(1), std::nullopt); // "Иванов"
    EXPECT_EQ(pages.Count(), 20);
}

TEST_F(SqlPages, ARowWrittenThroughTheConnectionIsFoundAgainWhereItNowStands)
{
    dataset::TSqlPageSource source(DB, u"N"_s, u"ItemID"_s);
    source.SetText(list.SQL, list.Params());
    TKeysetPages pages(source, 4, 3);
    const std::vector<qint64> before = shownToday();
    const qint64 at = pages.PositionOf(before[20]).value_or(-1);
    EXPECT_EQ(at, 20);
    dataset::TQuery write(u"qrWrite"_s);
    write.SetConnection(&DB);
    write.SQL = QStringList{u"UPDATE Item SET Nm = 'Сидоров' WHERE ItemID = %1"_s.arg(before[20])};
    write.ExecSQL();
    pages.RowsChanged(0);
    EXPECT_EQ(pages.PositionOf(before[20]), 20);
}
