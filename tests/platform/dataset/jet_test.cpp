#include "core/jetconnection.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"
#include "support/fixturedb.h"
#include "platform/ado/ado.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using dataset::TFieldType;

namespace {

// The datasets over a real database made by the schema code, through the ADO driver and the Jet provider.
class JetDataSets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db.insert(u"DvcTp"_s, {{u"DvcTpID"_s, 1}, {u"DvcTpNm"_s, "Кольцо"}});
        m_db.insert(u"DvcTp"_s, {{u"DvcTpID"_s, 2}, {u"DvcTpNm"_s, "Серьги"}});
        m_db.item(ItemRow{.id = 1, .n = u"25-0001"_s, .clntNm = u"Иванов"_s, .dvcTp = 2});
        m_db.item(ItemRow{.id = 2, .n = u"25-0002"_s, .clntNm = u"Петров"_s, .dvcTp = 1});
        setupJetConnection(DB, m_db.path());
        tbDvcTp.SetConnection(&DB);
        tbDvcTp.SetTableName(u"DvcTp"_s);
        qrLst.SetConnection(&DB);
        qrLst.SQL = QStringList{u"SELECT Dvc.* "_s, u"FROM Dvc "_s, QString(), u"ORDER BY Dvc.N DESC;"_s};
    }
    void TearDown() override { DB.Disconnect(); }

    FixtureDb m_db;
    dataset::TConnection DB;
    dataset::TTable tbDvcTp{u"tbDvcTp"_s};
    dataset::TQuery qrLst{u"qrLst"_s};
};

} // namespace

TEST_F(JetDataSets, ListWithLookupEditInsertAndDelete)
{
    auto &lu = qrLst.AddLookupField(u"luDvcTp"_s, TFieldType::ftString, u"DvcTp"_s, &tbDvcTp, u"DvcTpID"_s,
                                    u"DvcTpNm"_s);
    tbDvcTp.Open();
    qrLst.Open();
    ASSERT_EQ(qrLst.RecordCount(), 2);
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0002"_s); // newest number first
    EXPECT_EQ(lu.AsString(), u"Кольцо"_s);

    qrLst.Edit();
    qrLst.FieldByName(u"ClntNm"_s).SetAsString(u"Сидоров"_s);
    EXPECT_TRUE(qrLst.Post());
    EXPECT_EQ(m_db.scalar(u"SELECT ClntNm FROM Dvc WHERE DvcID = 2"_s), OleVariant::fromString(u"Сидоров"_s));

    qrLst.Append();
    qrLst.FieldByName(u"RecTp"_s).SetAsInteger(1);
    qrLst.FieldByName(u"LSts"_s).SetAsInteger(1);
    qrLst.FieldByName(u"N"_s).SetAsString(u"25-0003"_s);
    EXPECT_TRUE(qrLst.Post());
    const int id = qrLst.FieldByName(u"DvcID"_s).AsInteger();
    EXPECT_GT(id, 2);
    EXPECT_EQ(m_db.scalar(u"SELECT N FROM Dvc WHERE DvcID = "_s + QString::number(id)),
              OleVariant::fromString(u"25-0003"_s));

    EXPECT_TRUE(qrLst.Delete());
    EXPECT_EQ(m_db.scalar(u"SELECT Count(*) FROM Dvc"_s).toInt64(), 2);
}

TEST_F(JetDataSets, RejectedPostStaysInInsertWithTheProvidersText)
{
    qrLst.Open();
    qrLst.Append();
    qrLst.FieldByName(u"N"_s).SetAsString(u"x"_s); // LSts is NOT NULL in the schema
    EXPECT_THROW(qrLst.Post(), dbc::DbError);
    EXPECT_TRUE(qrLst.LastPostFailed());
    EXPECT_EQ(qrLst.State(), TDataSetState::dsInsert);
    qrLst.Cancel();
    EXPECT_EQ(qrLst.RecordCount(), 2);
}

TEST_F(JetDataSets, DetailFollowsTheMaster)
{
    m_db.insert(u"DocADt"_s, {{u"DocID"_s, 1}});
    m_db.insert(u"DocADt"_s, {{u"DocID"_s, 1}});
    m_db.insert(u"DocADt"_s, {{u"DocID"_s, 2}});
    dataset::TDataSource dsLst(&qrLst);
    dataset::TQuery qrDvc_ADt(u"qrDvc_ADt"_s);
    qrDvc_ADt.SetConnection(&DB);
    qrDvc_ADt.SQL = QStringList{u"SELECT * FROM DocADt WHERE (DocID = :DvcID);"_s};
    qrDvc_ADt.SetDataSource(&dsLst);
    qrLst.Open();
    qrDvc_ADt.Open();
    EXPECT_EQ(qrDvc_ADt.RecordCount(), 1); // item 2 comes first
    qrLst.Next();
    EXPECT_EQ(qrDvc_ADt.RecordCount(), 2);
}

// A new row leaves the columns nobody sets to the table: every Yes/No and numeric DEFAULT of the schema
// ends up stored, as it does for a row inserted without the column.
TEST_F(JetDataSets, NewRowsTakeTheTablesOwnDefaults)
{
    struct Column
    {
        QString table, name;
        bool required, hasDefault;
        int type;
    };
    std::vector<Column> columns;
    const auto schema = m_db.conn().openSchema(ado::adSchemaColumns);
    for (; !schema->eof(); schema->moveNext()) {
        auto &f = schema->fields();
        columns.push_back({f.item(u"TABLE_NAME"_s).value().toString(), f.item(u"COLUMN_NAME"_s).value().toString(),
                           !f.item(u"IS_NULLABLE"_s).value().toBool(), f.item(u"COLUMN_HASDEFAULT"_s).value().toBool(),
                           int(f.item(u"DATA_TYPE"_s).value().toInt64())});
    }
    const auto numeric = [](int t) {
        return t == ado::adBoolean || t == ado::adInteger || t == ado::adDouble || t == ado::adCurrency
               || t == ado::adSmallInt || t == ado::adUnsignedTinyInt;
    };
    int checked = 0;
    for (const Column &c : columns) {
        if (!c.hasDefault || !numeric(c.type) || c.table.startsWith(u"__"_s))
            continue;
        SCOPED_TRACE((c.table + u"."_s + c.name).toStdString());
        ++checked;
        dataset::TTable table{u"tb"_s};
        table.SetConnection(&DB);
        table.SetTableName(c.table);
        table.Open();
        // The other required columns (not the auto-number) get 1, through SQL and the dataset alike.
        QStringList required;
        for (const Column &o : columns)
            if (o.table == c.table && o.required && !o.hasDefault && o.name != c.name
                && table.FieldByName(o.name).CanModify())
                required << o.name;
        m_db.exec(u"DELETE FROM [%1]"_s.arg(c.table));
        QStringList names = required;
        QStringList values(required.size(), u"1"_s);
        for (const Column &o : columns) {
            if (o.table == c.table && !o.required && table.FieldByName(o.name).CanModify()) {
                names << o.name; // an explicit Null, so the statement has a column even without required ones
                values << u"Null"_s;
                break;
            }
        }
        m_db.exec(u"INSERT INTO [%1] ([%2]) VALUES (%3)"_s.arg(c.table, names.join(u"], ["_s), values.join(u", "_s)));
        const OleVariant want = m_db.scalar(u"SELECT [%1] FROM [%2]"_s.arg(c.name, c.table));
        ASSERT_FALSE(want.isNull());
        m_db.exec(u"DELETE FROM [%1]"_s.arg(c.table));
        table.Refresh();
        table.Append();
        for (const QString &name : required)
            table.FieldByName(name).SetAsInteger(1);
        EXPECT_TRUE(table.Post());
        EXPECT_EQ(m_db.scalar(u"SELECT [%1] FROM [%2]"_s.arg(c.name, c.table)), want);
        table.Close();
    }
    EXPECT_GE(checked, 2); // Usr.Enabled (True) and DvcWrk.Foto (False) at least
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
    const Case cases[] = {
        {"ClntNm", QString(), true}, {"ClntNm", u""_s, true}, {"Nts", u""_s, true}, {"ClntNm", u" "_s, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        qrLst.Edit();
        qrLst.FieldByName(QString::fromLatin1(c.column)).SetAsString(u"x"_s);
        ASSERT_TRUE(qrLst.Post());
        qrLst.Edit();
        qrLst.FieldByName(QString::fromLatin1(c.column)).SetAsString(c.text);
        EXPECT_EQ(qrLst.FieldByName(QString::fromLatin1(c.column)).IsNull(), c.storedNull);
        ASSERT_TRUE(qrLst.Post());
        const OleVariant stored = m_db.scalar(u"SELECT %1 FROM Dvc WHERE DvcID = 2"_s.arg(QLatin1String(c.column)));
        EXPECT_EQ(stored.isNull(), c.storedNull);
    }
}

// A "?" or a parameter name inside a comment is no marker: the parameters after it keep their values.
TEST_F(JetDataSets, CommentsInTheTextDoNotShiftTheParameters)
{
    dataset::TQuery q{u"q"_s};
    q.SetConnection(&DB);
    q.SQL = QStringList{u"SELECT N FROM Dvc -- which one? :n"_s,
                        u"WHERE DvcTp = :tp /* and ? more */ AND ClntNm = :nm"_s};
    q.ParamByName(u"tp"_s).Value = 2;
    q.ParamByName(u"nm"_s).Value = u"Иванов"_s;
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(u"N"_s).AsString(), u"25-0001"_s);
}

TEST_F(JetDataSets, EditedRowKeepsItsValuesAndCancelGoesBackToTheReadOnes)
{
    qrLst.Open();
    dataset::TField &nm = qrLst.FieldByName(u"ClntNm"_s);
    ASSERT_EQ(nm.AsString(), u"Петров"_s);
    // The rows read at opening stay as read while the database changes under them.
    m_db.exec(u"UPDATE Dvc SET ClntNm = 'Кузнецов' WHERE DvcID = 1"_s);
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
    EXPECT_EQ(qrLst.FieldByName(u"DvcTp"_s).AsInteger(), 1);
    EXPECT_EQ(nm.OldValue().toString(), u"Сидоров"_s);

    qrLst.Refresh();
    EXPECT_EQ(nm.AsString(), u"Сидоров"_s);
    qrLst.Next();
    EXPECT_EQ(nm.AsString(), u"Кузнецов"_s);
}

TEST_F(JetDataSets, RefreshUnderAFilterReadsAndFiltersAgain)
{
    qrLst.SetFilter(u"ClntNm = 'Петров'"_s);
    qrLst.SetFiltered(true);
    qrLst.Open();
    ASSERT_EQ(qrLst.RecordCount(), 1);
    m_db.item(ItemRow{.id = 3, .n = u"25-0003"_s, .clntNm = u"Петров"_s, .dvcTp = 1});
    m_db.exec(u"UPDATE Dvc SET ClntNm = 'Петров' WHERE DvcID = 1"_s);

    qrLst.Refresh();
    ASSERT_EQ(qrLst.RecordCount(), 3);
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0002"_s); // stays on its row
    QStringList numbers;
    for (qrLst.First(); !qrLst.Eof(); qrLst.Next())
        numbers << qrLst.FieldByName(u"N"_s).AsString();
    EXPECT_EQ(numbers, (QStringList{u"25-0003"_s, u"25-0002"_s, u"25-0001"_s}));

    m_db.exec(u"UPDATE Dvc SET ClntNm = 'Иванов' WHERE DvcID = 3"_s);
    qrLst.First();
    qrLst.Refresh();
    EXPECT_EQ(qrLst.RecordCount(), 2);
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0002"_s);
}

TEST_F(JetDataSets, LookupIntoATableReadOnDemand)
{
    auto &lu = qrLst.AddLookupField(u"luDvcTp"_s, TFieldType::ftString, u"DvcTp"_s, &tbDvcTp, u"DvcTpID"_s,
                                    u"DvcTpNm"_s);
    tbDvcTp.Open();
    qrLst.Open();
    EXPECT_EQ(lu.AsString(), u"Кольцо"_s);
    dataset::TField &name = tbDvcTp.FieldByName(u"DvcTpNm"_s);
    {
        const dataset::TDataSet::TRecordScope row(tbDvcTp, u"DvcTpID"_s, 2);
        EXPECT_TRUE(row.Found());
        EXPECT_EQ(name.AsString(), u"Серьги"_s);
    }
    {
        const dataset::TDataSet::TRecordScope row(tbDvcTp, u"DvcTpID"_s, 9);
        EXPECT_FALSE(row.Found());
        EXPECT_TRUE(name.IsNull());
    }

    // A row of the table being edited answers key reads with its pending value; a posted one keeps it.
    ASSERT_TRUE(tbDvcTp.Locate(u"DvcTpID"_s, 1));
    tbDvcTp.Edit();
    name.SetAsString(u"Кольцо обручальное"_s);
    {
        const dataset::TDataSet::TRecordScope row(tbDvcTp, u"DvcTpID"_s, 1);
        EXPECT_EQ(name.AsString(), u"Кольцо обручальное"_s);
    }
    ASSERT_TRUE(tbDvcTp.Post());
    EXPECT_EQ(lu.AsString(), u"Кольцо обручальное"_s);

    // A row appended to the table serves lookups at once; a deleted one no longer does.
    tbDvcTp.Append();
    name.SetAsString(u"Браслет"_s);
    ASSERT_TRUE(tbDvcTp.Post());
    const int added = tbDvcTp.FieldByName(u"DvcTpID"_s).AsInteger();
    qrLst.Edit();
    qrLst.FieldByName(u"DvcTp"_s).SetAsInteger(added);
    EXPECT_EQ(lu.AsString(), u"Браслет"_s);
    qrLst.Cancel();
    ASSERT_TRUE(tbDvcTp.Locate(u"DvcTpID"_s, 2));
    ASSERT_TRUE(tbDvcTp.Delete());
    qrLst.Next(); // item 1 is of type 2
    EXPECT_TRUE(lu.IsNull());
    EXPECT_EQ(qrLst.FieldByName(u"DvcTp"_s).AsInteger(), 2);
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
    qrLst.SQL = QStringList{u"SELECT DvcID, N FROM Dvc ORDER BY N;"_s};
    EXPECT_THROW(qrLst.Refresh(), dbc::DbError);
    EXPECT_EQ(qrLst.RecordCount(), 2);
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0002"_s);
    EXPECT_EQ(qrLst.FieldByName(u"ClntNm"_s).AsString(), u"Петров"_s);
    qrLst.Next();
    EXPECT_EQ(qrLst.FieldByName(u"ClntNm"_s).AsString(), u"Иванов"_s);
}

// Dates sort by time, also before 1899-12-30 where the stored fraction counts the other way, and a
// posted row's own value sorts among the stored ones.
TEST_F(JetDataSets, DatesSortByTimeWhateverTheirStoredForm)
{
    const auto at = [](int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0)); };
    m_db.exec(u"DELETE FROM Dvc"_s);
    const std::vector<std::pair<QString, QDateTime>> items = {
        {u"A"_s, at(1899, 12, 29, 18)}, {u"B"_s, at(1899, 12, 29, 6)},  {u"C"_s, at(1899, 12, 30, 12)},
        {u"D"_s, at(2025, 1, 1, 0)},    {u"E"_s, at(1899, 12, 28, 23)},
    };
    for (const auto &[n, dt] : items)
        m_db.insert(u"Dvc"_s, {{u"N"_s, n}, {u"Dt"_s, dt}, {u"LSts"_s, 1}, {u"RecTp"_s, 1}});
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

TEST_F(JetDataSets, ATextStartingWithZeroWidthNoBreakSpaceReadsBackWhole)
{
    m_db.exec(u"UPDATE Dvc SET ClntNm = :p WHERE DvcID = 1"_s, {{u"p"_s, u"\uFEFFИванов"_s}});
    qrLst.Open();
    ASSERT_TRUE(qrLst.Locate(u"DvcID"_s, 1, {}));
    EXPECT_EQ(qrLst.FieldByName(u"ClntNm"_s).AsString(), u"\uFEFFИванов"_s);
}
