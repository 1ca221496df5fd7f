#include "db/adodriver.h"
#include "platform/ado/jet/jetprovider.h"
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
        ado::jet::registerJetProvider();
        db::registerAdoDriver();
        DB.Protocol = u"ado"_s;
        DB.Database = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + m_db.path()
                      + u";Persist Security Info=False;Jet OLEDB:Database Password=;"_s;
        DB.Properties = {u"codepage=CP_ADO"_s, u"controls_cp=CP_UTF8"_s, u"AutoEncodeStrings=ON"_s, u"ismdb=yes"_s};
        DB.SetAutoCommit(false);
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
    EXPECT_EQ(qrLst.FieldByName(u"N"_s).AsString(), u"25-0002"_s);  // newest number first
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
    qrLst.FieldByName(u"N"_s).SetAsString(u"x"_s);  // LSts is NOT NULL in the schema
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
    EXPECT_EQ(qrDvc_ADt.RecordCount(), 1);  // item 2 comes first
    qrLst.Next();
    EXPECT_EQ(qrDvc_ADt.RecordCount(), 2);
}

// A new row leaves the columns nobody sets to the table: every Yes/No and numeric DEFAULT of the schema
// ends up stored, as it does for a row inserted without the column.
TEST_F(JetDataSets, NewRowsTakeTheTablesOwnDefaults)
{
    struct Column { QString table, name; bool required, hasDefault; int type; };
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
                names << o.name;  // an explicit Null, so the statement has a column even without required ones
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
    EXPECT_GE(checked, 2);  // Usr.Enabled (True) and DvcWrk.Foto (False) at least
}

// A cleared text is stored as Null, not as an empty text; blanks are a value.
TEST_F(JetDataSets, ClearedTextIsStoredAsNull)
{
    qrLst.Open();
    struct Case { const char *column; QString text; bool storedNull; };
    const Case cases[] = {{"ClntNm", QString(), true}, {"ClntNm", u""_s, true}, {"Nts", u""_s, true},
                          {"ClntNm", u" "_s, false}};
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
