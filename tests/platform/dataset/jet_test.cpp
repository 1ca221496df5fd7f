#include "core/jetconnection.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/query.h"
#include "platform/dataset/readonlyquery.h"
#include "platform/dataset/table.h"
#include "platform/ado/ado.h"
#include "platform/base/oledate.h"
#include "support/fixturedb.h"
#include "support/localzone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using dataset::TFieldType;

namespace {

// The datasets over a real database, through the ADO driver and the Jet provider. Its tables, of the
// test's own: items of a kind with a status that must be set, the kinds, and extra lines of an item.
const QStringList kSchema = {
    u"CREATE TABLE Item (ItemID COUNTER, N TEXT(255), Nm TEXT(255), Nts MEMO, Kind LONG, Sts LONG NOT NULL, "
    u"Tp LONG, Dt DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (ItemID))"_s,
    u"CREATE TABLE Kind (KindID COUNTER, KindNm TEXT(255))"_s,
    u"CREATE TABLE Extra (ExtraID COUNTER, ItemID LONG, Vle TEXT(40))"_s,
    u"CREATE TABLE Cell (CellID COUNTER, Txt TEXT(40), Num LONG, Wt DOUBLE, Amt CURRENCY, Dt DATETIME, Flg YESNO)"_s,
};

class JetDataSets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db.insert(u"Kind"_s, {{u"KindID"_s, 1}, {u"KindNm"_s, "Кольцо"}});
        m_db.insert(u"Kind"_s, {{u"KindID"_s, 2}, {u"KindNm"_s, "Серьги"}});
        addItem(1, u"25-0001"_s, u"Иванов"_s, 2);
        addItem(2, u"25-0002"_s, u"Петров"_s, 1);
        setupJetConnection(DB, m_db.path());
        tbKind.SetConnection(&DB);
        tbKind.SetTableName(u"Kind"_s);
        qrLst.SetConnection(&DB);
        qrLst.SQL = QStringList{u"SELECT Item.* "_s, u"FROM Item "_s, QString(), u"ORDER BY Item.N DESC;"_s};
    }
    void addItem(int id, const QString &n, const QString &nm, int kind)
    {
        m_db.insert(u"Item"_s, {{u"ItemID"_s, id},
                                {u"N"_s, n},
                                {u"Nm"_s, nm},
                                {u"Kind"_s, kind},
                                {u"Sts"_s, 1},
                                {u"Tp"_s, 1},
                                {u"Dt"_s, QDate(2025, 3, 3)}});
    }
    void TearDown() override { DB.Disconnect(); }

    FixtureDb m_db{kSchema};
    dataset::TConnection DB;
    dataset::TTable tbKind{u"tbKind"_s};
    dataset::TQuery qrLst{u"qrLst"_s};
};

} // namespace

TEST_F(JetDataSets, ListWithLookupEditInsertAndDelete)
{
    auto &lu = qrLst.AddLookupField(u"luKind"_s, TFieldType::ftString, u"Kind"_s, &tbKind, u"KindID"_s, u"KindNm"_s);
    tbKind.Open();
    qrLst.Open();
    ASSERT_EQ(qrLst.FetchAllAndCount(), 2);
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0002"_s); // newest number first
    EXPECT_EQ(lu.AsString(), u"Кольцо"_s);

    qrLst.Edit();
    qrLst.FieldByName(u"Nm"_s).SetAsString(u"Сидоров"_s);
    EXPECT_TRUE(qrLst.Post());
    EXPECT_EQ(m_db.scalar(u"SELECT Nm FROM Item WHERE ItemID = 2"_s), OleVariant::fromString(u"Сидоров"_s));

    qrLst.Append();
    qrLst.FieldByName(u"Tp"_s).SetAsInteger(1);
    qrLst.FieldByName(u"Sts"_s).SetAsInteger(1);
    qrLst.FieldByName(u"N"_s).SetAsString(u"25-0003"_s);
    EXPECT_TRUE(qrLst.Post());
    const int id = qrLst.FieldByName(u"ItemID"_s).AsInteger();
    EXPECT_GT(id, 2);
    EXPECT_EQ(m_db.scalar(u"SELECT N FROM Item WHERE ItemID = "_s + QString::number(id)),
              OleVariant::fromString(u"25-0003"_s));

    EXPECT_TRUE(qrLst.Delete());
    EXPECT_EQ(m_db.scalar(u"SELECT Count(*) FROM Item"_s).toInt64(), 2);
}

TEST_F(JetDataSets, RejectedPostStaysInInsertWithTheProvidersText)
{
    qrLst.Open();
    qrLst.Append();
    qrLst.FieldByName(u"N"_s).SetAsString(u"x"_s); // Sts is NOT NULL in the schema
    EXPECT_THROW(qrLst.Post(), dbc::DbError);
    EXPECT_TRUE(qrLst.LastPostFailed());
    EXPECT_EQ(qrLst.State(), TDataSetState::dsInsert);
    qrLst.Cancel();
    EXPECT_EQ(qrLst.FetchAllAndCount(), 2);
}

TEST_F(JetDataSets, DetailFollowsTheMaster)
{
    m_db.insert(u"Extra"_s, {{u"ItemID"_s, 1}});
    m_db.insert(u"Extra"_s, {{u"ItemID"_s, 1}});
    m_db.insert(u"Extra"_s, {{u"ItemID"_s, 2}});
    dataset::TDataSource dsLst(&qrLst);
    dataset::TQuery qrExtra(u"qrExtra"_s);
    qrExtra.SetConnection(&DB);
    qrExtra.SQL = QStringList{u"SELECT * FROM Extra WHERE (ItemID = :ItemID);"_s};
    qrExtra.SetDataSource(&dsLst);
    qrLst.Open();
    qrExtra.Open();
    EXPECT_EQ(qrExtra.FetchAllAndCount(), 1); // item 2 comes first
    qrLst.Next();
    EXPECT_EQ(qrExtra.FetchAllAndCount(), 2);
}

// A text field's size is the characters its column holds (the provider's size counts bytes); a longer text
// set into it keeps that many.
TEST_F(JetDataSets, TextFieldsAreSizedInCharacters)
{
    dataset::TQuery qrExtra(u"qrExtra"_s);
    qrExtra.SetConnection(&DB);
    qrExtra.SQL = QStringList{u"SELECT * FROM Extra;"_s};
    qrExtra.Open();
    qrLst.Open();
    tbKind.Open();
    EXPECT_EQ(qrLst.FieldByName(u"Nm"_s).Size(), 255);
    EXPECT_EQ(qrExtra.FieldByName(u"Vle"_s).Size(), 40);
    EXPECT_EQ(tbKind.FieldByName(u"KindNm"_s).Size(), 255);

    qrLst.Edit();
    qrLst.FieldByName(u"Nm"_s).SetAsString(QString(300, u'щ'));
    ASSERT_TRUE(qrLst.Post());
    EXPECT_EQ(m_db.scalar(u"SELECT Nm FROM Item WHERE ItemID = 2"_s).toString(), QString(255, u'щ'));
}

// A cleared text is stored as Null, not as an empty text; blanks are a value.
TEST_F(JetDataSets, ClearedTextIsStoredAsNull)
{
    qrLst.Open();
    struct Case
    {
        const char *column;
        QString text;
        bool storedNull;
    };
    const Case cases[] = {{"Nm", QString(), true}, {"Nm", u""_s, true}, {"Nts", u""_s, true}, {"Nm", u" "_s, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        qrLst.Edit();
        qrLst.FieldByName(QString::fromLatin1(c.column)).SetAsString(u"x"_s);
        ASSERT_TRUE(qrLst.Post());
        qrLst.Edit();
        qrLst.FieldByName(QString::fromLatin1(c.column)).SetAsString(c.text);
        EXPECT_EQ(qrLst.FieldByName(QString::fromLatin1(c.column)).IsNull(), c.storedNull);
        ASSERT_TRUE(qrLst.Post());
        const OleVariant stored = m_db.scalar(u"SELECT %1 FROM Item WHERE ItemID = 2"_s.arg(QLatin1String(c.column)));
        EXPECT_EQ(stored.isNull(), c.storedNull);
    }
}

// A "?" or a parameter name inside a comment is no marker: the parameters after it keep their values.
TEST_F(JetDataSets, CommentsInTheTextDoNotShiftTheParameters)
{
    dataset::TQuery q{u"q"_s};
    q.SetConnection(&DB);
    q.SQL = QStringList{u"SELECT N FROM Item -- which one? :n"_s, u"WHERE Kind = :tp /* and ? more */ AND Nm = :nm"_s};
    q.ParamByName(u"tp"_s).Value = 2;
    q.ParamByName(u"nm"_s).Value = u"Иванов"_s;
    q.Open();
    ASSERT_EQ(q.FetchAllAndCount(), 1);
    EXPECT_EQ(q.FieldByName(u"N"_s).AsString(), u"25-0001"_s);
}

TEST_F(JetDataSets, EditedRowKeepsItsValuesAndCancelGoesBackToTheReadOnes)
{
    qrLst.Open();
    dataset::TField &nm = qrLst.FieldByName(u"Nm"_s);
    ASSERT_EQ(nm.AsString(), u"Петров"_s);
    // The rows read at opening stay as read while the database changes under them.
    m_db.exec(u"UPDATE Item SET Nm = 'Кузнецов' WHERE ItemID = 1"_s);
    {
        const dataset::TDataSet::TRecordScope second(qrLst, 2);
        EXPECT_EQ(nm.AsString(), u"Иванов"_s);
    }

    qrLst.Edit();
    nm.SetAsString(u"Сидоров"_s);
    EXPECT_EQ(nm.AsString(), u"Сидоров"_s);
    EXPECT_EQ(nm.OldValue().toString(), u"Петров"_s);
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0002"_s);
    qrLst.Cancel();
    EXPECT_EQ(nm.AsString(), u"Петров"_s);
    EXPECT_EQ(nm.OldValue().toString(), u"Петров"_s);

    qrLst.Edit();
    nm.SetAsString(u"Сидоров"_s);
    ASSERT_TRUE(qrLst.Post());
    qrLst.Next();
    EXPECT_EQ(nm.AsString(), u"Иванов"_s);
    qrLst.Prior();
    EXPECT_EQ(nm.AsString(), u"Сидоров"_s);
    EXPECT_EQ(qrLst.FieldByName(u"Kind"_s).AsInteger(), 1);
    EXPECT_EQ(nm.OldValue().toString(), u"Сидоров"_s);

    qrLst.Refresh();
    EXPECT_EQ(nm.AsString(), u"Сидоров"_s);
    qrLst.Next();
    EXPECT_EQ(nm.AsString(), u"Кузнецов"_s);
}

TEST_F(JetDataSets, RefreshUnderAFilterReadsAndFiltersAgain)
{
    qrLst.SetFilter(u"Nm = 'Петров'"_s);
    qrLst.SetFiltered(true);
    qrLst.Open();
    ASSERT_EQ(qrLst.FetchAllAndCount(), 1);
    addItem(3, u"25-0003"_s, u"Петров"_s, 1);
    m_db.exec(u"UPDATE Item SET Nm = 'Петров' WHERE ItemID = 1"_s);

    qrLst.Refresh();
    ASSERT_EQ(qrLst.FetchAllAndCount(), 3);
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0002"_s); // stays on its row
    QStringList numbers;
    for (qrLst.First(); !qrLst.Eof(); qrLst.Next())
        numbers << qrLst.FieldByName(u"N"_s).AsString();
    EXPECT_EQ(numbers, (QStringList{u"25-0003"_s, u"25-0002"_s, u"25-0001"_s}));

    m_db.exec(u"UPDATE Item SET Nm = 'Иванов' WHERE ItemID = 3"_s);
    qrLst.First();
    qrLst.Refresh();
    EXPECT_EQ(qrLst.FetchAllAndCount(), 2);
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0002"_s);
}

TEST_F(JetDataSets, LookupIntoATableReadOnDemand)
{
    auto &lu = qrLst.AddLookupField(u"luKind"_s, TFieldType::ftString, u"Kind"_s, &tbKind, u"KindID"_s, u"KindNm"_s);
    tbKind.Open();
    qrLst.Open();
    EXPECT_EQ(lu.AsString(), u"Кольцо"_s);
    dataset::TField &name = tbKind.FieldByName(u"KindNm"_s);
    {
        const dataset::TDataSet::TRecordScope row(tbKind, u"KindID"_s, 2);
        EXPECT_TRUE(row.Found());
        EXPECT_EQ(name.AsString(), u"Серьги"_s);
    }
    {
        const dataset::TDataSet::TRecordScope row(tbKind, u"KindID"_s, 9);
        EXPECT_FALSE(row.Found());
        EXPECT_TRUE(name.IsNull());
    }

    // A row of the table being edited answers key reads with its pending value; a posted one keeps it.
    ASSERT_TRUE(tbKind.Locate(u"KindID"_s, 1));
    tbKind.Edit();
    name.SetAsString(u"Кольцо обручальное"_s);
    {
        const dataset::TDataSet::TRecordScope row(tbKind, u"KindID"_s, 1);
        EXPECT_EQ(name.AsString(), u"Кольцо обручальное"_s);
    }
    ASSERT_TRUE(tbKind.Post());
    EXPECT_EQ(lu.AsString(), u"Кольцо обручальное"_s);

    // A row appended to the table serves lookups at once; a deleted one no longer does.
    tbKind.Append();
    name.SetAsString(u"Браслет"_s);
    ASSERT_TRUE(tbKind.Post());
    const int added = tbKind.FieldByName(u"KindID"_s).AsInteger();
    qrLst.Edit();
    qrLst.FieldByName(u"Kind"_s).SetAsInteger(added);
    EXPECT_EQ(lu.AsString(), u"Браслет"_s);
    qrLst.Cancel();
    ASSERT_TRUE(tbKind.Locate(u"KindID"_s, 2));
    ASSERT_TRUE(tbKind.Delete());
    qrLst.Next(); // item 1 is of type 2
    EXPECT_TRUE(lu.IsNull());
    EXPECT_EQ(qrLst.FieldByName(u"Kind"_s).AsInteger(), 2);
}

TEST_F(JetDataSets, BookmarksHoldAcrossSortingButNotAcrossARefresh)
{
    qrLst.Open();
    qrLst.Last();
    const dataset::TBookmark mark = qrLst.GetBookmark();
    qrLst.SetSortedFields(u"N"_s); // the reverse of the read order
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0001"_s);
    qrLst.Last();
    qrLst.GotoBookmark(mark);
    EXPECT_EQ(qrLst.RecNo(), 1);
    qrLst.SetSortedFields(u"N DESC"_s); // the order the rows were read in
    EXPECT_EQ(qrLst.RecNo(), 2);

    qrLst.Refresh();
    EXPECT_FALSE(qrLst.BookmarkValid(mark));
    EXPECT_THROW(qrLst.GotoBookmark(mark), dbc::DbError);
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0001"_s);
    const dataset::TBookmark fresh = qrLst.BookmarkAt(1);
    qrLst.GotoBookmark(fresh);
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0002"_s);
}

TEST_F(JetDataSets, RefreshRefusedForOtherColumnsKeepsTheRowsShown)
{
    qrLst.Open();
    qrLst.SQL = QStringList{u"SELECT ItemID, N FROM Item ORDER BY N;"_s};
    EXPECT_THROW(qrLst.Refresh(), dbc::DbError);
    EXPECT_EQ(qrLst.FetchAllAndCount(), 2);
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0002"_s);
    EXPECT_EQ(qrLst.FieldByName(u"Nm"_s).AsString(), u"Петров"_s);
    qrLst.Next();
    EXPECT_EQ(qrLst.FieldByName(u"Nm"_s).AsString(), u"Иванов"_s);
}

// Dates sort by time, also before 1899-12-30 where the stored fraction counts the other way, and a
// posted row's own value sorts among the stored ones.
TEST_F(JetDataSets, DatesSortByTimeWhateverTheirStoredForm)
{
    const auto at = [](int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0)); };
    m_db.exec(u"DELETE FROM Item"_s);
    const std::vector<std::pair<QString, QDateTime>> items = {
        {u"A"_s, at(1899, 12, 29, 18)}, {u"B"_s, at(1899, 12, 29, 6)},  {u"C"_s, at(1899, 12, 30, 12)},
        {u"D"_s, at(2025, 1, 1, 0)},    {u"E"_s, at(1899, 12, 28, 23)},
    };
    for (const auto &[n, dt] : items)
        m_db.insert(u"Item"_s, {{u"N"_s, n}, {u"Dt"_s, dt}, {u"Sts"_s, 1}, {u"Tp"_s, 1}});
    qrLst.Open();
    const auto order = [&] {
        QString out;
        for (qrLst.First(); !qrLst.Eof(); qrLst.Next())
            out += qrLst.FieldByName(u"N"_s).AsString();
        return out;
    };
    qrLst.SetSortedFields(u"Dt"_s);
    EXPECT_EQ(order(), u"EBACD"_s);
    qrLst.SetSortedFields(u"Dt DESC"_s);
    EXPECT_EQ(order(), u"DCABE"_s);

    ASSERT_TRUE(qrLst.Locate(u"N"_s, u"D"_s, {}));
    qrLst.Edit();
    qrLst.FieldByName(u"Dt"_s).SetAsDateTime(at(1899, 12, 29, 12));
    ASSERT_TRUE(qrLst.Post());
    EXPECT_EQ(order(), u"CADBE"_s);
}

// A time that local time skips (a daylight-saving gap) reads as stored, beside ordinary times of the same
// list, and a row edited and posted keeps it.
TEST_F(JetDataSets, ATimeInADaylightSavingGapReadsAndIsWrittenBackAsStored)
{
    const ScopedLocalZone zone("Europe/Berlin");
    const QDateTime gap(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC); // wall clock only
    const QDateTime summer(QDate(2024, 7, 1), QTime(9, 0));
    m_db.insert(u"Item"_s, {{u"ItemID"_s, 3}, {u"N"_s, "25-0003"}, {u"Dt"_s, gap}, {u"Sts"_s, 1}, {u"Tp"_s, 1}});
    m_db.insert(u"Item"_s, {{u"ItemID"_s, 4}, {u"N"_s, "25-0004"}, {u"Dt"_s, summer}, {u"Sts"_s, 1}, {u"Tp"_s, 1}});
    qrLst.Open();
    ASSERT_TRUE(qrLst.Locate(u"N"_s, u"25-0004"_s, {}));
    EXPECT_EQ(qrLst.FieldByName(u"Dt"_s).AsDateTime(), summer);
    ASSERT_TRUE(qrLst.Locate(u"N"_s, u"25-0003"_s, {}));
    const QDateTime read = qrLst.FieldByName(u"Dt"_s).AsDateTime();
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.date(), gap.date());
    EXPECT_EQ(read.time(), gap.time());

    qrLst.Edit();
    qrLst.FieldByName(u"Nm"_s).SetAsString(u"Сидоров"_s);
    qrLst.FieldByName(u"Dt"_s).SetAsDateTime(read);
    ASSERT_TRUE(qrLst.Post());
    EXPECT_DOUBLE_EQ(m_db.scalar(u"SELECT Dt FROM Item WHERE ItemID = 3"_s).realValue(), oledate::fromDateTime(gap));
}

// Names and notes as the store keeps them sort as comparing their values does (without letter case, Ё right
// after Е, Null first, equal names in the order read), either way, and so do rows edited since.
TEST_F(JetDataSets, StoredTextsSortAsTheirValuesCompare)
{
    m_db.exec(u"DELETE FROM Item"_s);
    const QString names[] = {u"Ёлкин 2"_s,    u"ёлкин 10"_s,    u"Елкин"_s,       u"елка"_s,        u"Smith 7"_s,
                             u"smith 7"_s,    u"Šimek"_s,       u"šIMEK 1"_s,     u"12"_s,          u""_s,
                             QString(),       u"Иванов Пётр"_s, u"иванов петр"_s, u"ИВАНОВ ПЁТР"_s, u"\uFEFFАнна"_s,
                             u"\U0001F600"_s, u"a\uFFFF"_s};
    const int count = int(std::size(names));
    for (int i = 0; i < 3 * count; ++i) {
        const QString &nm = names[i * 5 % count];
        m_db.insert(u"Item"_s,
                    {{u"ItemID"_s, i + 1},
                     {u"N"_s, QString::number(i)},
                     {u"Nm"_s, nm.isNull() ? SqlArg(nullptr) : SqlArg(nm)},
                     {u"Nts"_s, names[i * 7 % count].isNull() ? SqlArg(nullptr) : SqlArg(names[i * 7 % count])},
                     {u"Sts"_s, 1}});
    }
    qrLst.SQL = QStringList{u"SELECT * FROM Item;"_s};
    qrLst.Open();
    qrLst.Last();
    qrLst.Edit();
    qrLst.FieldByName(u"Nm"_s).SetAsString(u"ЕЛКИН"_s);
    ASSERT_TRUE(qrLst.Post());
    // (id, name, notes) in the order read
    std::vector<std::tuple<int, QVariant, QVariant>> read;
    for (qrLst.First(); !qrLst.Eof(); qrLst.Next())
        read.emplace_back(qrLst.FieldByName(u"ItemID"_s).AsInteger(), qrLst.FieldByName(u"Nm"_s).Value(),
                          qrLst.FieldByName(u"Nts"_s).Value());
    using Row = std::tuple<int, QVariant, QVariant>;
    const auto byNm = [](const Row &a, const Row &b) {
        return dataset::compareValues(std::get<1>(a), std::get<1>(b), true);
    };
    const auto byNts = [](const Row &a, const Row &b) {
        return dataset::compareValues(std::get<2>(a), std::get<2>(b), true);
    };
    const struct
    {
        const char *key;
        std::function<bool(const Row &, const Row &)> less;
    } sorts[] = {
        {"Nm", [&](const Row &a, const Row &b) { return byNm(a, b) < 0; }},
        {"Nm DESC", [&](const Row &a, const Row &b) { return byNm(a, b) > 0; }},
        {"Nts", [&](const Row &a, const Row &b) { return byNts(a, b) < 0; }},
        {"Nts DESC, Nm",
         [&](const Row &a, const Row &b) { return byNts(a, b) != 0 ? byNts(a, b) > 0 : byNm(a, b) < 0; }},
    };
    for (const auto &[key, less] : sorts) {
        SCOPED_TRACE(key);
        auto expected = read;
        std::stable_sort(expected.begin(), expected.end(), less);
        qrLst.SetSortedFields(QString::fromLatin1(key));
        std::vector<int> shown;
        for (qrLst.First(); !qrLst.Eof(); qrLst.Next())
            shown.push_back(qrLst.FieldByName(u"ItemID"_s).AsInteger());
        std::vector<int> want;
        for (const auto &row : expected)
            want.push_back(std::get<0>(row));
        EXPECT_EQ(shown, want);
        qrLst.SetSortedFields({});
    }
}

TEST_F(JetDataSets, ATextStartingWithZeroWidthNoBreakSpaceReadsBackWhole)
{
    m_db.exec(u"UPDATE Item SET Nm = :p WHERE ItemID = 1"_s, {{u"p"_s, u"\uFEFFИванов"_s}});
    qrLst.Open();
    ASSERT_TRUE(qrLst.Locate(u"ItemID"_s, 1, {}));
    EXPECT_EQ(qrLst.FieldByName(u"Nm"_s).AsString(), u"\uFEFFИванов"_s);
}

namespace {

// The items table, filtered by `filter` unless it is blank, telling how many rows it read from the provider.
class CountingTable final : public dataset::TTable
{
public:
    explicit CountingTable(dataset::TConnection &db, const QString &filter = {}) : TTable(u"tb"_s)
    {
        SetConnection(&db);
        SetTableName(u"Item"_s);
        if (!filter.isEmpty()) {
            SetFilter(filter);
            SetFiltered(true);
        }
    }
    size_t RowsRead() { return Rows().size(); }
};

QList<int> shownIds(dataset::TDataSet &ds)
{
    QList<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next())
        ids << ds.FieldByName(u"ItemID"_s).AsInteger();
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

TEST_F(JetDataSets, ATableFilterOnAWholeNumberFieldReadsOnlyItsRowsAndShowsWhatTheFilterWould)
{
    addItem(3, u"25-0003"_s, u"1"_s, 1);
    addItem(4, u"25-0004"_s, u"Сидоров"_s, 2);
    m_db.insert(u"Item"_s, {{u"ItemID"_s, 5}, {u"N"_s, u"25-0005"_s}, {u"Sts"_s, 1}}); // Kind Null
    // Kind 1: items 2 and 3; the whole table has 5 rows. The rows shown must be those a client-side filter
    // of the whole table shows; only an exact "whole-number column = whole number" is read narrowed.
    const struct
    {
        const char16_t *filter;
        bool withHandler;
        size_t rowsRead;
    } cases[] = {
        {u"Kind = 1", false, 2},  {u"1 = [Kind]", false, 2}, {u"kind=1.0", false, 2},
        {u"Kind = 7", false, 0},  {u"Kind = 1.5", false, 5}, {u"Kind = 1 AND Sts = 1", false, 5},
        {u"Nm = 1", false, 5},    {u"Dt = 1", false, 5},     {u"Kind = 1", true, 5},
        {u"Kind <> 1", false, 5},
    };
    dataset::TQuery all(u"all"_s);
    all.SetConnection(&DB);
    all.SQL = QStringList{u"SELECT * FROM Item"_s};
    for (const auto &c : cases) {
        const QString filter = QString::fromUtf16(c.filter);
        SCOPED_TRACE(filter.toStdString() + (c.withHandler ? " (with OnFilterRecord)" : ""));
        CountingTable tb(DB, filter);
        all.SetFilter(filter);
        all.SetFiltered(true);
        if (c.withHandler) {
            tb.OnFilterRecord = [](dataset::TDataSet &, bool &) {};
            all.OnFilterRecord = [](dataset::TDataSet &, bool &) {};
        }
        all.Open();
        tb.Open();
        EXPECT_EQ(tb.RowsRead(), c.rowsRead);
        EXPECT_EQ(shownIds(tb), shownIds(all));
        all.Close();
        all.OnFilterRecord = {};
    }
}

TEST_F(JetDataSets, ATableReadNarrowedByItsFilterReadsAgainWhenTheFilterChanges)
{
    addItem(3, u"25-0003"_s, u"Сидоров"_s, 1);
    CountingTable tb(DB, u"Kind = 1"_s);
    tb.Open();
    ASSERT_EQ(tb.RowsRead(), 2u);
    EXPECT_EQ(shownIds(tb), (QList<int>{2, 3}));

    tb.SetFilter(u"Kind = 2"_s);
    EXPECT_EQ(tb.RowsRead(), 1u);
    EXPECT_EQ(shownIds(tb), (QList<int>{1}));

    // A row that does not pass is written and stays where it was put until the rows are filtered again, as
    // under a client-side filter.
    tb.Append();
    tb.FieldByName(u"N"_s).SetAsString(u"25-0004"_s);
    tb.FieldByName(u"Kind"_s).SetAsInteger(1);
    tb.FieldByName(u"Sts"_s).SetAsInteger(1);
    EXPECT_TRUE(tb.Post());
    EXPECT_EQ(m_db.scalar(u"SELECT Count(*) FROM Item WHERE Kind = 1"_s).toInt64(), 3);
    EXPECT_EQ(shownIds(tb), (QList<int>{1, 4}));
    tb.Refilter();
    EXPECT_EQ(shownIds(tb), (QList<int>{1}));
    // Edits and a refresh work on the narrowed rows.
    tb.First();
    tb.Edit();
    tb.FieldByName(u"Nm"_s).SetAsString(u"Кузнецов"_s);
    EXPECT_TRUE(tb.Post());
    EXPECT_EQ(m_db.scalar(u"SELECT Nm FROM Item WHERE ItemID = 1"_s), OleVariant::fromString(u"Кузнецов"_s));
    m_db.exec(u"UPDATE Item SET Kind = 2 WHERE ItemID = 2"_s);
    tb.Refresh();
    EXPECT_EQ(shownIds(tb), (QList<int>{1, 2}));

    // Off: every row is read again; on again: filtered in memory.
    tb.SetFiltered(false);
    EXPECT_EQ(tb.RowsRead(), 4u);
    EXPECT_EQ(tb.FetchAllAndCount(), 4);
    tb.SetFiltered(true);
    EXPECT_EQ(shownIds(tb), (QList<int>{1, 2}));
    tb.SetFilter(u"Kind = 1"_s);
    EXPECT_EQ(shownIds(tb).size(), 2);
    tb.SetFilter(u"Nm = 'Кузнецов'"_s);
    EXPECT_EQ(shownIds(tb), (QList<int>{1}));
    EXPECT_EQ(tb.RowsRead(), 4u);
}

TEST_F(JetDataSets, AKeyLookupIntoANarrowedTableFindsTheRowsItsFilterLeavesOut)
{
    addItem(3, u"25-0003"_s, u"Сидоров"_s, 1);
    CountingTable tb(DB, u"Kind = 1"_s);
    tb.Open();
    ASSERT_EQ(tb.RowsRead(), 2u);
    tb.Last();
    const int current = tb.FieldByName(u"ItemID"_s).AsInteger();

    // Rules read a reference table by key whatever its filter: item 1 has Kind 2.
    {
        const dataset::TDataSet::TRecordScope item(tb, u"ItemID"_s, 1);
        ASSERT_TRUE(item.Found());
        EXPECT_EQ(tb.FieldByName(u"N"_s).AsString(), u"25-0001"_s);
    }
    EXPECT_EQ(tb.RowsRead(), 3u);
    EXPECT_EQ(tb.FieldByName(u"ItemID"_s).AsInteger(), current); // still on its row
    EXPECT_EQ(shownIds(tb), (QList<int>{2, 3}));
    tb.Refresh(); // read in full from now on
    EXPECT_EQ(tb.RowsRead(), 3u);

    // A filter set while open is never sent to the database, a refresh included.
    CountingTable other(DB);
    other.Open();
    other.SetFilter(u"Kind = 1"_s);
    other.SetFiltered(true);
    other.Refresh();
    EXPECT_EQ(other.RowsRead(), 3u);
    EXPECT_EQ(shownIds(other), (QList<int>{2, 3}));
}

// A dataset with only its defined fields has no field for the other columns; one that cannot be modified
// reads only their columns, one that can still writes back a row whose other columns stay as stored.
TEST_F(JetDataSets, OnlyDefinedFieldsAreMadeAndAWrittenRowKeepsTheOtherColumns)
{
    dataset::TReadOnlyQuery qrItems(u"qrItems"_s);
    dataset::TQuery qrEdit(u"qrEdit"_s);
    for (dataset::TQuery *q : {static_cast<dataset::TQuery *>(&qrItems), &qrEdit}) {
        q->SetConnection(&DB);
        q->SQL = QStringList{u"SELECT * FROM Item;"_s};
        q->AddField(u"ItemID"_s, TFieldType::ftInteger);
        q->AddField(u"N"_s, TFieldType::ftString, 255);
        q->SetOnlyDefinedFields(true);
    }
    qrItems.Open();
    EXPECT_THROW(qrItems.SetOnlyDefinedFields(false), dbc::DbError) << "needs an inactive dataset";
    EXPECT_EQ(qrItems.FieldCount(), 2);
    EXPECT_EQ(qrItems.FindField(u"Nm"_s), nullptr);
    EXPECT_THROW(qrItems.FieldByName(u"Kind"_s), dbc::DbError);
    ASSERT_TRUE(qrItems.Locate(u"ItemID"_s, 2, {}));
    EXPECT_EQ(qrItems.FieldByName(u"N"_s).AsString(), u"25-0002"_s);
    qrItems.Close();

    qrEdit.Open();
    ASSERT_TRUE(qrEdit.Locate(u"ItemID"_s, 1, {}));
    qrEdit.Edit();
    qrEdit.FieldByName(u"N"_s).SetAsString(u"25-0100"_s);
    ASSERT_TRUE(qrEdit.Post());
    EXPECT_EQ(m_db.scalar(u"SELECT N & '|' & Nm & '|' & Kind & '|' & Sts FROM Item WHERE ItemID = 1"_s).toString(),
              u"25-0100|Иванов|2|1"_s);
}

TEST_F(JetDataSets, ALocateByAWholeNumberKeyInABigListFindsTheRowAsShown)
{
    // More rows than a small table, which is searched row by row: the key Tp is 3 × ItemID, Null in a few.
    constexpr int kItems = 8192;
    m_db.exec(u"UPDATE Item SET Tp = ItemID * 3"_s);
    for (int k = 2; k < kItems; k *= 2)
        m_db.exec(u"INSERT INTO Item (ItemID, Sts, Tp) SELECT ItemID + %1, Sts, Tp + %2 FROM Item"_s.arg(k).arg(3 * k));
    m_db.exec(u"UPDATE Item SET Tp = Null WHERE ItemID IN (7, 700, 4998)"_s);
    qrLst.SetSortedFields(u"ItemID DESC"_s); // shown in another order than read
    qrLst.Open();
    ASSERT_EQ(qrLst.FetchAllAndCount(), kItems);
    const auto locatedId = [&](const QVariant &tp) {
        return qrLst.Locate(u"Tp"_s, tp) ? qrLst.FieldByName(u"ItemID"_s).AsInteger() : 0;
    };
    for (const int id : {1, 2, 3, 2500, kItems - 1, kItems}) {
        EXPECT_EQ(locatedId(id * 3), id) << id;
        EXPECT_EQ(qrLst.RecNo(), kItems - id + 1) << id;
    }
    EXPECT_EQ(locatedId(7 * 3), 0);         // its row holds Null
    EXPECT_EQ(locatedId(QVariant()), 4998); // Null finds the first row shown holding Null
    EXPECT_EQ(locatedId(kItems * 3 + 3), 0);

    // An edited row is found by its new key, not by the stored one.
    ASSERT_EQ(locatedId(100 * 3), 100);
    qrLst.Edit();
    qrLst.FieldByName(u"Tp"_s).SetValue(999999);
    ASSERT_TRUE(qrLst.Post());
    EXPECT_EQ(locatedId(100 * 3), 0);
    EXPECT_EQ(locatedId(999999), 100);
    EXPECT_EQ(locatedId(101 * 3), 101);

    // A row the filter leaves out is not found.
    qrLst.SetFilter(u"ItemID <> 50"_s);
    qrLst.SetFiltered(true);
    EXPECT_EQ(locatedId(50 * 3), 0);
    EXPECT_EQ(locatedId(51 * 3), 51);
}

// A key read in a big table goes by the stored numbers: the first row of a repeated key, a row whose key
// is Null found by no number, an edited and an added key found once posted.
TEST_F(JetDataSets, KeyedReadsInABigTableFollowTheStoredAndEditedKeys)
{
    constexpr int kRows = 5000; // more than a small table, which keeps its rows by key text
    m_db.conn().beginTrans();
    for (int i = 1; i <= kRows; ++i)
        m_db.insert(u"Extra"_s, {{u"ExtraID"_s, i}, {u"ItemID"_s, i * 3}, {u"Vle"_s, u"v%1"_s.arg(i)}});
    m_db.insert(u"Extra"_s, {{u"ExtraID"_s, kRows + 1}, {u"ItemID"_s, 9}, {u"Vle"_s, u"повтор"_s}});
    m_db.insert(u"Extra"_s, {{u"ExtraID"_s, kRows + 2}, {u"Vle"_s, u"без ключа"_s}});
    m_db.conn().commitTrans();
    dataset::TQuery qr(u"qr"_s);
    qr.SetConnection(&DB);
    qr.SQL = QStringList{u"SELECT * FROM Extra ORDER BY ExtraID;"_s};
    qr.Open();
    const auto vleOf = [&](const QVariant &key) {
        const dataset::TDataSet::TRecordScope row(qr, u"ItemID"_s, key);
        return row.Found() ? qr.FieldByName(u"Vle"_s).AsString() : u"-"_s;
    };
    EXPECT_EQ(vleOf(9), u"v3"_s);
    EXPECT_EQ(vleOf(3), u"v1"_s);
    EXPECT_EQ(vleOf(kRows * 3), u"v%1"_s.arg(kRows));
    for (const int missing : {0, 1, -3, kRows * 3 + 3})
        EXPECT_EQ(vleOf(missing), u"-"_s) << missing;
    EXPECT_EQ(vleOf(QVariant()), u"без ключа"_s);

    ASSERT_TRUE(qr.Locate(u"ExtraID"_s, 2, {}));
    qr.Edit();
    qr.FieldByName(u"ItemID"_s).SetAsInteger(-7);
    ASSERT_TRUE(qr.Post());
    qr.Append();
    qr.FieldByName(u"ItemID"_s).SetAsInteger(100000);
    qr.FieldByName(u"Vle"_s).SetAsString(u"новая"_s);
    ASSERT_TRUE(qr.Post());
    EXPECT_EQ(vleOf(-7), u"v2"_s);
    EXPECT_EQ(vleOf(6), u"-"_s);
    EXPECT_EQ(vleOf(100000), u"новая"_s);
    EXPECT_EQ(vleOf(9), u"v3"_s);
}

// A row still read from the store gives its texts from the stored cells; the same row with values of its own
// (being edited) from those values: both alike for every kind of field, formatted or not, Null included.
TEST_F(JetDataSets, StoredAndEditedRowsGiveTheSameTexts)
{
    m_db.insert(u"Cell"_s, {{u"CellID"_s, 1},
                            {u"Txt"_s, "Кольцо"},
                            {u"Num"_s, 1234567},
                            {u"Wt"_s, 2.5},
                            {u"Amt"_s, 1234.5},
                            {u"Dt"_s, QDateTime(QDate(2025, 3, 3), QTime(14, 5))},
                            {u"Flg"_s, true}});
    m_db.insert(u"Cell"_s, {{u"CellID"_s, 2}, {u"Num"_s, -7}, {u"Dt"_s, QDate(2025, 1, 31)}, {u"Flg"_s, false}});
    dataset::TQuery q(u"qrCell"_s);
    q.SetConnection(&DB);
    q.SQL = QStringList{u"SELECT * FROM Cell ORDER BY CellID"_s};
    q.AddField(u"Num"_s, TFieldType::ftInteger).SetDisplayFormat(u",#0"_s);
    q.AddField(u"Wt"_s, TFieldType::ftFloat).SetEditFormat(u"0.000"_s);
    q.AddField(u"Amt"_s, TFieldType::ftCurrency);
    q.AddField(u"Dt"_s, TFieldType::ftDateTime);
    q.Open();
    const auto texts = [&q] {
        QStringList out;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const dataset::TField &f = q.Fields(i);
            out << f.DisplayText() << f.Text() << f.AsString();
        }
        return out;
    };
    const QStringList names = {u"CellID"_s, u"Txt"_s, u"Num"_s, u"Wt"_s, u"Amt"_s, u"Dt"_s, u"Flg"_s};
    const QStringList first = texts();
    for (const QString &name : names)
        EXPECT_NE(q.FindField(name), nullptr) << name.toStdString();
    const auto at = [&](const QStringList &all, const QString &name, int form) {
        return all.value(q.FieldByName(name).Index() * 3 + form);
    };
    EXPECT_EQ(at(first, u"Txt"_s, 0), u"Кольцо"_s);
    EXPECT_EQ(at(first, u"Num"_s, 0), u"1 234 567"_s);
    EXPECT_EQ(at(first, u"Num"_s, 1), u"1234567"_s);
    EXPECT_EQ(at(first, u"Wt"_s, 0), u"2,5"_s);
    EXPECT_EQ(at(first, u"Wt"_s, 1), u"2,500"_s);
    EXPECT_EQ(at(first, u"Dt"_s, 0), u"03.03.2025 14:05:00"_s);
    q.Edit();
    EXPECT_EQ(texts(), first);
    q.Cancel();
    q.Next();
    const QStringList second = texts();
    EXPECT_EQ(at(second, u"Txt"_s, 0), QString());
    EXPECT_EQ(at(second, u"Num"_s, 0), u"-7"_s);
    EXPECT_EQ(at(second, u"Dt"_s, 0), u"31.01.2025"_s);
    q.Edit();
    EXPECT_EQ(texts(), second);
    q.Cancel();
}

// A list's lookups show the table as it was read last: again after a refresh that found a changed row, after
// it was closed and opened, and through a lookup into a big table whose rows outnumber the values kept.
TEST_F(JetDataSets, LookupsShowTheTableAsReadLast)
{
    auto &lu = qrLst.AddLookupField(u"luKind"_s, TFieldType::ftString, u"Kind"_s, &tbKind, u"KindID"_s, u"KindNm"_s);
    tbKind.Open();
    qrLst.Open();
    ASSERT_EQ(lu.AsString(), u"Кольцо"_s);
    m_db.exec(u"UPDATE Kind SET KindNm = 'Кольцо с камнем' WHERE KindID = 1"_s);
    tbKind.Refresh();
    EXPECT_EQ(lu.DisplayText(), u"Кольцо с камнем"_s);
    m_db.exec(u"UPDATE Kind SET KindNm = 'Перстень' WHERE KindID = 1"_s);
    tbKind.Close();
    tbKind.Open();
    EXPECT_EQ(lu.DisplayText(), u"Перстень"_s);

    // 100 kinds, each item of its own: more rows found than lookup values kept.
    constexpr int kKinds = 100;
    for (int k = 3; k <= kKinds; ++k) {
        m_db.insert(u"Kind"_s, {{u"KindID"_s, k}, {u"KindNm"_s, u"Вид %1"_s.arg(k)}});
        addItem(k, u"25-%1"_s.arg(k, 4, 10, QLatin1Char('0')), u"Клиент"_s, k);
    }
    tbKind.Refresh();
    qrLst.Refresh();
    for (int pass = 0; pass < 2; ++pass) {
        int checked = 0;
        for (qrLst.First(); !qrLst.Eof(); qrLst.Next()) {
            const int kind = qrLst.FieldByName(u"Kind"_s).AsInteger();
            const QString expected = kind == 1 ? u"Перстень"_s : kind == 2 ? u"Серьги"_s : u"Вид %1"_s.arg(kind);
            ASSERT_EQ(lu.DisplayText(), expected) << kind;
            ++checked;
        }
        EXPECT_EQ(checked, kKinds);
    }
}
