// A dataset too big to keep values per row: locating by a whole-number key and the lookup and calculated
// values of its rows, over a store that counts what is read from it.
#include "platform/dataset/dataset.h"
#include "platform/dataset/memtable.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TFieldType;

namespace {

// Rows ID, Nm, Qnt kept by the store and read on demand; `reads` counts the cells read.
class StoredRows final : public TDataSet
{
public:
    struct Row
    {
        int Id;
        QString Nm;
        int Qnt;
    };

    explicit StoredRows(std::vector<Row> rows) : TDataSet(u"rows"_s), m_rows(std::move(rows)) {}
    ~StoredRows() override { Close(); }

    int reads = 0;

protected:
    void InternalOpen() override
    {
        DefineDataFields(
            {{u"ID"_s, TFieldType::ftInteger}, {u"Nm"_s, TFieldType::ftString, 40}, {u"Qnt"_s, TFieldType::ftInteger}});
        AppendStoredRecords(1, int(m_rows.size()));
    }
    QVariant ReadStoredValue(int source, int slot, TFieldType) override
    {
        ++reads;
        const Row &r = m_rows[size_t(source - 1)];
        return slot == 0 ? QVariant(r.Id) : (slot == 1 ? QVariant(r.Nm) : QVariant(r.Qnt));
    }

private:
    std::vector<Row> m_rows;
};

constexpr int kRows = 5000; // more than a small table, which is searched row by row

std::vector<StoredRows::Row> numbered(int rows)
{
    std::vector<StoredRows::Row> out;
    for (int i = 1; i <= rows; ++i)
        out.push_back({i, u"Изделие %1"_s.arg(i, 5, 10, QChar(u'0')), i % 7});
    return out;
}

int currentId(TDataSet &ds)
{
    return ds.FieldByName(u"ID"_s).AsInteger();
}

} // namespace

TEST(BigRows, LocateByAWholeNumberKeyReadsNoRowsOnceIndexed)
{
    StoredRows ds(numbered(kRows));
    ds.SetSortedFields(u"Nm DESC"_s); // the view order is not the stored order
    ds.SetFilter(u"ID <> 10"_s);
    ds.SetFiltered(true);
    ds.Open();
    const auto recNoOf = [](int id) { return id > 10 ? kRows - id + 1 : kRows - id; }; // 5000 first, no 10
    ASSERT_TRUE(ds.Locate(u"ID"_s, 1));
    EXPECT_EQ(ds.RecNo(), recNoOf(1));

    ds.reads = 0;
    for (int id = 2; id <= kRows; id += 7) {
        if (id == 10)
            continue;
        ASSERT_TRUE(ds.Locate(u"ID"_s, id)) << id;
        ASSERT_EQ(ds.RecNo(), recNoOf(id)) << id;
    }
    struct Case
    {
        const char *what;
        QVariant key;
        bool found;
    };
    const Case cases[] = {{"a whole double", 2500.0, true},
                          {"a long", qlonglong(4000), true},
                          {"a filtered row", 10, false},
                          {"no such key", kRows + 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ds.Locate(u"ID"_s, 3));
        EXPECT_EQ(ds.Locate(u"ID"_s, c.key), c.found);
        EXPECT_EQ(ds.RecNo(), recNoOf(c.found ? c.key.toInt() : 3)); // a miss stays
    }
    EXPECT_EQ(ds.reads, 0);

    // What the index cannot answer reads the rows and answers alike.
    EXPECT_FALSE(ds.Locate(u"ID"_s, QVariant()));
    EXPECT_TRUE(ds.Locate(u"ID"_s, u"2500"_s));
    EXPECT_EQ(currentId(ds), 2500);
    EXPECT_TRUE(ds.Locate(u"ID;Qnt"_s, QVariantList{14, 0}));
    EXPECT_EQ(currentId(ds), 14);
}

TEST(BigRows, LocateFollowsDeletesEditsAndRepeatedKeys)
{
    std::vector<StoredRows::Row> rows = numbered(kRows);
    rows.push_back({7, u"Я повтор"_s, 0}); // sorts first: a repeated key finds the first row shown
    StoredRows ds(std::move(rows));
    ds.SetSortedFields(u"Nm DESC"_s);
    ds.Open();
    ASSERT_TRUE(ds.Locate(u"ID"_s, 7));
    EXPECT_EQ(ds.FieldByName(u"Nm"_s).AsString(), u"Я повтор"_s);
    EXPECT_EQ(ds.RecNo(), 1);

    ds.Delete();
    ASSERT_TRUE(ds.Locate(u"ID"_s, 7));
    EXPECT_EQ(ds.FieldByName(u"Nm"_s).AsString(), u"Изделие 00007"_s);
    ds.Delete();
    EXPECT_FALSE(ds.Locate(u"ID"_s, 7));

    ASSERT_TRUE(ds.Locate(u"ID"_s, 8));
    ds.Edit();
    ds.FieldByName(u"ID"_s).SetAsInteger(kRows + 8);
    ds.Post();
    EXPECT_FALSE(ds.Locate(u"ID"_s, 8));
    ASSERT_TRUE(ds.Locate(u"ID"_s, kRows + 8));
    EXPECT_EQ(ds.FieldByName(u"Nm"_s).AsString(), u"Изделие 00008"_s);

    // A row being inserted is in the view only and is found there.
    ds.Append();
    ds.FieldByName(u"ID"_s).SetAsInteger(kRows + 100);
    EXPECT_EQ(ds.Lookup(u"ID"_s, kRows + 100, u"ID"_s).toInt(), kRows + 100);
    ds.Cancel();
}

TEST(BigRows, LocateByKeyFollowsTheViewAsItsOrderAndFilterChange)
{
    std::vector<StoredRows::Row> rows = numbered(kRows);
    rows.push_back({7, u"Я повтор"_s, 0});
    StoredRows ds(std::move(rows));
    ds.SetSortedFields(u"Nm DESC"_s);
    ds.Open();
    ASSERT_TRUE(ds.Locate(u"ID"_s, 7));
    ds.reads = 0;
    ASSERT_TRUE(ds.Locate(u"ID"_s, 8));
    ASSERT_TRUE(ds.Locate(u"ID"_s, 7)); // a repeated key is answered by the index too
    EXPECT_EQ(ds.reads, 0);
    EXPECT_EQ(ds.RecNo(), 1);

    ds.SetSortedFields(u"Nm"_s); // the repeated row now last
    ASSERT_TRUE(ds.Locate(u"ID"_s, 7));
    EXPECT_EQ(ds.RecNo(), 7);
    EXPECT_EQ(ds.FieldByName(u"Nm"_s).AsString(), u"Изделие 00007"_s);

    ds.SetFilter(u"Qnt <> 0"_s); // drops both rows of 7
    ds.SetFiltered(true);
    EXPECT_FALSE(ds.Locate(u"ID"_s, 7));
    ASSERT_TRUE(ds.Locate(u"ID"_s, 8));
    EXPECT_EQ(ds.RecNo(), 7);
    ds.SetFiltered(false);
    ASSERT_TRUE(ds.Locate(u"ID"_s, 8));
    EXPECT_EQ(ds.RecNo(), 8);

    ds.Append(); // cancelled: the view is as before
    ds.Cancel();
    ASSERT_TRUE(ds.Locate(u"ID"_s, kRows));
    EXPECT_EQ(ds.RecNo(), kRows);
}

TEST(BigRows, LocateByKeyOverDenseSparseAndNegativeKeys)
{
    struct Case
    {
        const char *what;
        std::function<int(int i)> idOf; // of the i-th stored row, from 1
        std::vector<int> missing;
    };
    const Case cases[] = {
        {"counter IDs", [](int i) { return i; }, {0, -1, kRows + 1}},
        {"negative keys", [](int i) { return i - kRows / 2; }, {-kRows / 2, kRows / 2 + 1}},
        {"sparse keys", [](int i) { return i * 1000 - 7; }, {-7, 1000 - 6, kRows * 1000}},
        {"counter IDs and a far key", [](int i) { return i == kRows ? 2'000'000'000 : i; }, {kRows, 1'999'999'999}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<StoredRows::Row> rows = numbered(kRows);
        for (StoredRows::Row &r : rows)
            r.Id = c.idOf(r.Id);
        StoredRows ds(std::move(rows));
        ds.SetSortedFields(u"Nm DESC"_s);
        ds.Open();
        ASSERT_TRUE(ds.Locate(u"ID"_s, c.idOf(1)));
        ds.reads = 0;
        for (int i = 1; i <= kRows; i += 13) {
            ASSERT_TRUE(ds.Locate(u"ID"_s, c.idOf(i))) << i;
            ASSERT_EQ(ds.RecNo(), kRows - i + 1) << i;
        }
        for (const int id : c.missing) {
            ASSERT_TRUE(ds.Locate(u"ID"_s, c.idOf(3)));
            EXPECT_FALSE(ds.Locate(u"ID"_s, id)) << id;
            EXPECT_EQ(ds.RecNo(), kRows - 2) << id; // a miss stays
        }
        EXPECT_EQ(ds.reads, 0);
    }
}

TEST(BigRows, LocateFindsRowsAddedOutsideTheKeyRange)
{
    StoredRows ds(numbered(kRows));
    ds.Open();
    ASSERT_TRUE(ds.Locate(u"ID"_s, 1));
    for (const int id : {-5, 0, kRows + 1, 900'000'000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(ds.Locate(u"ID"_s, id));
        ds.Append();
        ds.FieldByName(u"ID"_s).SetAsInteger(id);
        ds.FieldByName(u"Nm"_s).SetAsString(u"Новое %1"_s.arg(id));
        ds.Post();
        ASSERT_TRUE(ds.Locate(u"ID"_s, 2));
        ASSERT_TRUE(ds.Locate(u"ID"_s, id));
        EXPECT_EQ(ds.FieldByName(u"Nm"_s).AsString(), u"Новое %1"_s.arg(id));
        ASSERT_TRUE(ds.Locate(u"ID"_s, kRows));
        EXPECT_EQ(ds.RecNo(), kRows);
    }
    ASSERT_TRUE(ds.Locate(u"ID"_s, 900'000'000));
    ds.Delete();
    EXPECT_FALSE(ds.Locate(u"ID"_s, 900'000'000));
    ASSERT_TRUE(ds.Locate(u"ID"_s, -5));
    EXPECT_EQ(ds.RecNo(), kRows + 1);
}

TEST(BigRows, CalculatedValuesAreKeptForRecentRowsOnlyAndStayRight)
{
    StoredRows ds(numbered(kRows));
    int calcs = 0;
    ds.AddCalcField(u"clcTitle"_s, TFieldType::ftString, 60);
    ds.OnCalcFields = [&](TDataSet &d) {
        ++calcs;
        d.FieldByName(u"clcTitle"_s)
            .SetAsString(d.FieldByName(u"Nm"_s).AsString() + u'/' + d.FieldByName(u"Qnt"_s).AsString());
    };
    ds.Open();
    dataset::TField &title = ds.FieldByName(u"clcTitle"_s);
    EXPECT_EQ(title.AsString(), u"Изделие 00001/1"_s);
    EXPECT_EQ(title.AsString(), u"Изделие 00001/1"_s);
    EXPECT_EQ(calcs, 1); // kept while read again

    for (ds.First(); !ds.Eof(); ds.Next())
        ASSERT_EQ(title.AsString(), u"Изделие %1/%2"_s.arg(ds.RecNo(), 5, 10, QChar(u'0')).arg(ds.RecNo() % 7));
    EXPECT_EQ(calcs, kRows);
    // The first row's values went to later rows: read again, they are computed again and the same.
    ds.First();
    EXPECT_EQ(title.AsString(), u"Изделие 00001/1"_s);
    EXPECT_EQ(calcs, kRows + 1);

    // The edit buffer computes its own values; the row keeps its own until it is posted.
    ds.Edit();
    ds.FieldByName(u"Qnt"_s).SetAsInteger(9);
    EXPECT_EQ(title.AsString(), u"Изделие 00001/9"_s);
    {
        const TDataSet::TRecordScope stored(ds, u"ID"_s, 2);
        EXPECT_EQ(title.AsString(), u"Изделие 00002/2"_s);
    }
    ds.Cancel();
    EXPECT_EQ(title.AsString(), u"Изделие 00001/1"_s);
    ds.Edit();
    ds.FieldByName(u"Qnt"_s).SetAsInteger(5);
    ds.Post();
    EXPECT_EQ(title.AsString(), u"Изделие 00001/5"_s);
}

TEST(BigRows, AFilterFieldEqualsNumberJudgesOnlyTheRowsWithThatNumber)
{
    StoredRows ds(numbered(kRows)); // Qnt = ID % 7
    ds.Open();
    struct Case
    {
        QString filter;
        std::function<bool(int id)> passes;
        bool lookedUp = true; // only the rows with the number are judged
    };
    const Case cases[] = {
        {u"Qnt = 3"_s, [](int id) { return id % 7 == 3; }},   {u"4 = [Qnt]"_s, [](int id) { return id % 7 == 4; }},
        {u"Qnt = 5.0"_s, [](int id) { return id % 7 == 5; }}, {u"Qnt = 2.5"_s, [](int) { return false; }, false},
        {u"Qnt = -1"_s, [](int) { return false; }},           {u"ID = 77"_s, [](int id) { return id == 77; }},
    };
    ds.SetFiltered(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        ds.SetFilter(c.filter);
        ds.reads = 0;
        ds.Refilter();
        std::vector<int> shown;
        for (int recNo = 1; recNo <= ds.FetchAllAndCount(); ++recNo) {
            const TDataSet::TRecordScope row(ds, recNo);
            shown.push_back(currentId(ds));
        }
        std::vector<int> expected;
        for (int id = 1; id <= kRows; ++id) {
            if (c.passes(id))
                expected.push_back(id);
        }
        EXPECT_EQ(shown, expected); // in stored order
        if (c.lookedUp) {
            EXPECT_LE(ds.reads, int(expected.size()) + ds.FetchAllAndCount()); // not every row of the table
        }
    }

    // OnFilterRecord still has the last word; an edited row is found under its new number.
    ds.SetFilter(u"Qnt = 3"_s);
    ds.OnFilterRecord = [](TDataSet &d, bool &accept) { accept = d.FieldByName(u"ID"_s).AsInteger() > 4000; };
    ds.Refilter();
    EXPECT_EQ(ds.FetchAllAndCount(), (kRows - 4000) / 7);
    ds.OnFilterRecord = nullptr;
    ds.SetFiltered(false);
    ASSERT_TRUE(ds.Locate(u"ID"_s, 1));
    ds.Edit();
    ds.FieldByName(u"Qnt"_s).SetAsInteger(3);
    ds.Post();
    ds.SetFiltered(true);
    ASSERT_TRUE(ds.Locate(u"ID"_s, 1));
    EXPECT_EQ(ds.RecNo(), 1);
}

// A keyed read of a big table by a whole-number key finds the first row of a key, keys of 32 bits or larger.
TEST(BigRows, KeyedReadsFindTheFirstRowOfAKeyWhateverItsSize)
{
    const qint64 far = qint64(1) << 40;
    for (const bool withFarKey : {false, true}) {
        SCOPED_TRACE(withFarKey ? "a key past 32 bits" : "keys of 32 bits");
        dataset::TMemTable t(u"t"_s);
        t.AddField(u"ID"_s, TFieldType::ftLargeint);
        t.AddField(u"Nm"_s, TFieldType::ftString, 20);
        t.CreateDataSet();
        for (int i = 1; i <= kRows; ++i)
            t.AppendRecord({i, u"n%1"_s.arg(i)});
        t.AppendRecord({7, u"повтор"_s});
        if (withFarKey)
            t.AppendRecord({far, u"далеко"_s});
        const auto nameOf = [&](const QVariant &key) {
            const TDataSet::TRecordScope scope(t, u"ID"_s, key);
            return scope.Found() ? t.FieldByName(u"Nm"_s).AsString() : u"-"_s;
        };
        EXPECT_EQ(nameOf(7), u"n7"_s);
        EXPECT_EQ(nameOf(1), u"n1"_s);
        EXPECT_EQ(nameOf(kRows), u"n%1"_s.arg(kRows));
        for (const qint64 missing : {qint64(0), qint64(-1), qint64(kRows + 1), far + 1})
            EXPECT_EQ(nameOf(missing), u"-"_s) << missing;
        EXPECT_EQ(nameOf(far), withFarKey ? u"далеко"_s : u"-"_s);
    }
}
