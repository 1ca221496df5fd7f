/*
 * Tests the ADO database metadata. They cover the helpers that normalise Jet and SQL Server
 * defaults, the foreign-key rule mapping, listings built from schema rowsets offered by a fake
 * provider, and listings read from a fixture database. Fake tests install a ScopedFake and offer
 * schema rowsets with a bit mask of the restrictions the provider accepts. They then connect
 * through a new ADO driver and read the metadata's virtual result sets with dump. The fake logs
 * each schema call as a "schema ..." line, which the tests inspect for the restrictions sent.
 */
#include "db/adometadata.h"

#include "core/schema.h"
#include "db/adodriver.h"
#include "platform/ado/ado.h"
#include "platform/ado/fake/fakeprovider.h"
#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/virtualresultset.h"
#include "support/fixturedb.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using ado::fake::RowsetBuilder;
using dbc::TSQLType;

namespace {

// A new driver instance is used directly, without the driver manager.
std::shared_ptr<dbc::TAbstractConnection> connectAdo(const QString &connectionString)
{
    const auto driver = std::make_shared<db::TAdoDriver>();
    dbc::TURL url;
    url.Protocol = u"ado"_s;
    url.Database = connectionString;
    return driver->Connect(url);
}

db::TAdoDatabaseMetadata &metadataOf(const std::shared_ptr<dbc::TAbstractConnection> &connection)
{
    // Q_ASSERT checks only in debug builds; callers rely on ADO connections returning this
    // metadata class.
    auto *md = dynamic_cast<db::TAdoDatabaseMetadata *>(connection->GetMetadata());
    Q_ASSERT(md);
    return *md;
}

// The OLE DB COLUMNS rowset layout.
struct ColumnRow
{
    // Only these fields vary per row; columnsRowset fills catalog and schema with null and the
    // lengths with fixed values.
    QString table;
    QString name;
    int ordinal;
    ado::DataType type;
    OleVariant defaultValue;
    quint32 flags;
    bool nullable;
};

// Builds a COLUMNS rowset in the given row order, not sorted by ordinal, so any sorting seen in a
// listing is the metadata's own.
std::shared_ptr<const ado::Rowset> columnsRowset(const std::vector<ColumnRow> &rows)
{
    RowsetBuilder b;
    b.column(u"TABLE_CATALOG"_s, ado::adVarWChar)
        .column(u"TABLE_SCHEMA"_s, ado::adVarWChar)
        .column(u"TABLE_NAME"_s, ado::adVarWChar)
        .column(u"COLUMN_NAME"_s, ado::adVarWChar)
        .column(u"ORDINAL_POSITION"_s, ado::adUnsignedInt)
        .column(u"COLUMN_DEFAULT"_s, ado::adVarWChar)
        .column(u"COLUMN_FLAGS"_s, ado::adUnsignedInt)
        .column(u"IS_NULLABLE"_s, ado::adBoolean)
        .column(u"DATA_TYPE"_s, ado::adUnsignedSmallInt)
        .column(u"CHARACTER_MAXIMUM_LENGTH"_s, ado::adUnsignedInt)
        .column(u"CHARACTER_OCTET_LENGTH"_s, ado::adUnsignedInt)
        .column(u"NUMERIC_PRECISION"_s, ado::adUnsignedSmallInt)
        .column(u"NUMERIC_SCALE"_s, ado::adSmallInt)
        .column(u"DATETIME_PRECISION"_s, ado::adUnsignedInt)
        .column(u"DESCRIPTION"_s, ado::adVarWChar);
    for (const ColumnRow &r : rows) {
        b.row(std::vector<OleVariant>{
            OleVariant::null(), OleVariant::null(), OleVariant::fromString(r.table), OleVariant::fromString(r.name),
            OleVariant::fromUI4(quint32(r.ordinal)), r.defaultValue, OleVariant::fromUI4(r.flags),
            OleVariant::fromBool(r.nullable), OleVariant::fromUI2(quint16(r.type)), OleVariant::fromUI4(255),
            OleVariant::fromUI4(510), OleVariant::null(), OleVariant::null(), OleVariant::null(), OleVariant::null()});
    }
    return b.build();
}

// A null default, as a provider gives for a column without one.
const OleVariant kNoDefault = OleVariant::null();
OleVariant text(const QString &s)
{
    return OleVariant::fromString(s);
}

// Column flags for writable, write-unknown and long columns.
constexpr quint32 kWrite = ado::dbColumnFlagWrite;
constexpr quint32 kWriteUnknown = ado::dbColumnFlagWriteUnknown;
constexpr quint32 kLong = ado::dbColumnFlagIsLong;

// Reads listing rows as "col=value|..." for the named columns.
QStringList dump(dbc::TVirtualResultSet &rs, const QStringList &columns)
{
    // Rewinds first, so a listing can be dumped more than once; null cells print as <null>,
    // keeping them apart from empty text.
    QStringList out;
    rs.BeforeFirst();
    while (rs.Next()) {
        QStringList cells;
        for (const QString &c : columns) {
            // Columns are looked up by name, so the order asked is the order printed.
            const int i = rs.GetColumnIndex(c);
            cells << (rs.IsNull(i) ? u"<null>"_s : rs.GetUnicodeString(i));
        }
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

TEST(AdoMetadataDefaults, NormJetDefault)
{
    struct Case
    {
        const char *name;
        OleVariant in;
        QString want;
    };
    // Jet rules shown: a null, empty or NULL default gives empty text, and one pair of surrounding
    // double quotes is stripped. A #month/day/year# date, with optional time, becomes
    // year-month-day, dropping a midnight time. Hash-wrapped text that does not parse as a
    // month-first date gives empty text. Other text, including a lone #, is kept.
    const Case cases[] = {
        {"missing", OleVariant::null(), QString()},
        {"empty", text(QString()), QString()},
        {"null word in any case", text(u"nUlL"_s), QString()},
        {"quoted text", text(u"\"abc\""_s), u"abc"_s},
        {"one pair of quotes only", text(u"\"\"abc\"\""_s), u"\"abc\""_s},
        {"month/day/year date", text(u"#3/15/2021#"_s), u"2021-03-15"_s},
        {"date with time", text(u"#3/15/2021 14:05:00#"_s), u"2021-03-15 14:05:00"_s},
        {"midnight drops the time", text(u"#3/15/2021 00:00:00#"_s), u"2021-03-15"_s},
        {"day/month order does not parse", text(u"#31/12/2021#"_s), QString()},
        {"not a date", text(u"#soon#"_s), QString()},
        {"number stays", text(u"0"_s), u"0"_s},
        {"lone hash stays", text(u"#"_s), u"#"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::TAdoDatabaseMetadata::NormJetDefault(c.in), c.want);
    }
}

TEST(AdoMetadataDefaults, JetBooleanDefaultReadsEveryTrueSpelling)
{
    struct Case
    {
        QString in;
        QString want;
    };
    // Any case of -1, true, yes or on gives TRUE; everything else, including 1 and empty text,
    // gives FALSE.
    const Case cases[] = {
        {u"-1"_s, u"TRUE"_s},     {u"True"_s, u"TRUE"_s}, {u"TRUE"_s, u"TRUE"_s}, {u"yes"_s, u"TRUE"_s},
        {u"Yes"_s, u"TRUE"_s},    {u"ON"_s, u"TRUE"_s},   {u"on"_s, u"TRUE"_s},   {u"0"_s, u"FALSE"_s},
        {u"False"_s, u"FALSE"_s}, {u"No"_s, u"FALSE"_s},  {u"Off"_s, u"FALSE"_s}, {QString(), u"FALSE"_s},
        {u"1"_s, u"FALSE"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(db::TAdoDatabaseMetadata::NormJetBooleanDefault(c.in), c.want);
    }
}

TEST(AdoMetadataDefaults, NormMsSqlDefault)
{
    struct Case
    {
        const char *name;
        OleVariant in;
        TSQLType type;
        QString want;
    };
    // SQL Server rules: up to two pairs of surrounding parentheses are stripped, then single
    // quotes. Only for a timestamp type is the text parsed as year-month-day with optional time.
    // Text that does not parse gives empty, as does a function call such as getdate(). Other types
    // keep the text.
    const Case cases[] = {
        {"missing", OleVariant::null(), TSQLType::stInteger, QString()},
        {"two pairs of parentheses", text(u"((0))"_s), TSQLType::stInteger, u"0"_s},
        {"at most two pairs", text(u"(((1)))"_s), TSQLType::stInteger, u"(1)"_s},
        {"quoted text", text(u"('abc')"_s), TSQLType::stString, u"abc"_s},
        {"ISO timestamp is year-month-day", text(u"('2021-03-15')"_s), TSQLType::stTimestamp, u"2021-03-15"_s},
        {"timestamp with time", text(u"('2021-03-15 14:05:00')"_s), TSQLType::stTimestamp, u"2021-03-15 14:05:00"_s},
        {"year-day-month does not parse", text(u"('2021-15-03')"_s), TSQLType::stTimestamp, QString()},
        {"function default of a timestamp", text(u"(getdate())"_s), TSQLType::stTimestamp, QString()},
        {"date text of another type stays", text(u"('2021-15-03')"_s), TSQLType::stString, u"2021-15-03"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::TAdoDatabaseMetadata::NormMsSqlDefault(c.in, c.type), c.want);
    }
}

TEST(AdoMetadataDefaults, MapKeyRuleIsExact)
{
    struct Case
    {
        QString in;
        int want;
    };
    // Only the exact upper-case rule names map to 0 to 4; lower case, empty text or a doubled
    // blank all give 7.
    const Case cases[] = {
        {u"CASCADE"_s, 0},     {u"RESTRICT"_s, 1}, {u"SET NULL"_s, 2}, {u"NO ACTION"_s, 3},
        {u"SET DEFAULT"_s, 4}, {u"cascade"_s, 7},  {QString(), 7},     {u"SET  NULL"_s, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(db::TAdoDatabaseMetadata::MapKeyRule(c.in), c.want);
    }
}

class AdoMetadataFake : public ::testing::Test
{
protected:
    std::shared_ptr<dbc::TAbstractConnection> open(const QString &provider)
    {
        // Each call opens a new connection to the named fake provider.
        return connectAdo(u"Provider="_s + provider + u";Data Source=x"_s);
    }
    // The schema lines of the fake log, one per schema call made.
    QStringList schemaCalls(const ado::fake::ScopedFake &fake) { return fake->log().filter(u"schema "_s); }

    // The rows come with ordinals 3, 1, 2, so ordering shows in the output, and their flags and
    // defaults cover a long, a plain and a writable column.
    std::vector<ColumnRow> m_rows = {
        {u"Dvc"_s, u"Nts"_s, 3, ado::adLongVarWChar, text(u"\"x\""_s), kWriteUnknown | kLong, true},
        {u"Dvc"_s, u"DvcID"_s, 1, ado::adInteger, kNoDefault, 0, false},
        {u"Dvc"_s, u"Dt"_s, 2, ado::adDate, text(u"('2021-03-15')"_s), kWrite, true},
    };
};

TEST_F(AdoMetadataFake, OtherProviderColumnsKeepRawDefaultsInOrdinalOrder)
{
    ado::fake::ScopedFake fake(u"ADOTEST.OTHER"_s);
    // 0xF sets the four low bits, so all four column restrictions are accepted.
    fake->offerSchema(ado::adSchemaColumns, 0xF, columnsRowset(m_rows));
    const auto conn = open(u"ADOTEST.OTHER"_s);
    auto cols = metadataOf(conn).GetColumns(QString(), QString(), u"[Dvc]"_s, QString());
    // Flags traced: DvcID with no flags is read-only and not writable. Dt with the write flag is
    // writable and definitely writable. Nts with write-unknown and long is writable but not
    // definitely so, and not searchable since it is long. Nullable rows give 1 and YES. For this
    // provider every default stays raw text.
    EXPECT_EQ(dump(*cols, {u"COLUMN_NAME"_s, u"ORDINAL_POSITION"_s, u"DATA_TYPE"_s, u"COLUMN_DEF"_s, u"NULLABLE"_s,
                           u"IS_NULLABLE"_s, u"SEARCHABLE"_s, u"WRITABLE"_s, u"DEFINITELYWRITABLE"_s, u"READONLY"_s,
                           u"TYPE_NAME"_s}),
              (QStringList{u"DvcID|1|7|<null>|0|NO|True|False|False|True|<null>"_s,
                           u"Dt|2|18|('2021-03-15')|1|YES|True|True|True|False|<null>"_s,
                           u"Nts|3|23|\"x\"|1|YES|False|True|False|False|<null>"_s}));
    // The quoted table name arrives unquoted as the third restriction.
    ASSERT_EQ(schemaCalls(fake).size(), 1);
    // The restriction appears in the log quoted as 'Dvc'.
    EXPECT_TRUE(schemaCalls(fake)[0].contains(u"'Dvc'"_s)) << schemaCalls(fake)[0].toStdString();
    EXPECT_FALSE(schemaCalls(fake)[0].contains(u"[Dvc]"_s));
}

TEST_F(AdoMetadataFake, MsSqlColumnsNormaliseDefaults)
{
    ado::fake::ScopedFake fake(u"SQLOLEDB.1"_s);
    fake->offerSchema(ado::adSchemaColumns, 0xF, columnsRowset(m_rows));
    const auto conn = open(u"SQLOLEDB.1"_s);
    auto cols = metadataOf(conn).GetColumns(QString(), QString(), u"Dvc"_s, QString());
    // For SQL Server the missing default becomes empty text rather than null, and the
    // parenthesised date is reduced to year-month-day. The double-quoted text has no SQL Server
    // quoting to strip, so it stays as it is.
    EXPECT_EQ(dump(*cols, {u"COLUMN_NAME"_s, u"DATA_TYPE"_s, u"COLUMN_DEF"_s}),
              (QStringList{u"DvcID|7|"_s, u"Dt|18|2021-03-15"_s, u"Nts|23|\"x\""_s}));
}

TEST_F(AdoMetadataFake, TablesPassJoinedTypesAndDropUnacceptedRestrictions)
{
    ado::fake::ScopedFake fake(u"ADOTEST.OTHER"_s);
    // The provider takes the table name and type restrictions only.
    fake->offerSchema(ado::adSchemaTables, 0xC,
                      RowsetBuilder()
                          .column(u"TABLE_CATALOG"_s, ado::adVarWChar)
                          .column(u"TABLE_SCHEMA"_s, ado::adVarWChar)
                          .column(u"TABLE_NAME"_s, ado::adVarWChar)
                          .column(u"TABLE_TYPE"_s, ado::adVarWChar)
                          .column(u"DESCRIPTION"_s, ado::adVarWChar)
                          .row({nullptr, nullptr, u"Dvc", u"TABLE", u"items"}));
    const auto conn = open(u"ADOTEST.OTHER"_s);
    auto &md = metadataOf(conn);
    // The catalog restriction is dropped because the mask does not accept it, and the type list is
    // sent joined by commas.
    auto tables = md.GetTables(u"cat"_s, QString(), QString(), {u"TABLE"_s, u"VIEW"_s});
    EXPECT_EQ(dump(*tables, {u"TABLE_CAT"_s, u"TABLE_NAME"_s, u"TABLE_TYPE"_s, u"REMARKS"_s}),
              QStringList{u"<null>|Dvc|TABLE|items"_s});
    md.GetTables(QString(), QString(), u"Dvc"_s, {});
    const QStringList calls = schemaCalls(fake);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[0].contains(u"'TABLE,VIEW'"_s)) << calls[0].toStdString();
    EXPECT_FALSE(calls[0].contains(u"cat"_s)) << "the catalog restriction is not accepted";
    // An empty type list sends no joined types.
    EXPECT_FALSE(calls[1].contains(u"TABLE,"_s)) << calls[1].toStdString();

    // With mask 0xC only the third and fourth positions are kept. The fourth is empty because its
    // text is empty, and the first two are empty because they are not accepted.
    const OleVariant r = md.BuildRestrictions(ado::adSchemaTables, {u"c"_s, u"s"_s, u"t"_s, QString()});
    ASSERT_TRUE(r.isArray());
    ASSERT_EQ(r.arrayValue().size(), 4u);
    EXPECT_TRUE(r.arrayValue()[0].isEmpty());
    EXPECT_TRUE(r.arrayValue()[1].isEmpty());
    EXPECT_EQ(r.arrayValue()[2], OleVariant::fromString(u"t"_s));
    EXPECT_TRUE(r.arrayValue()[3].isEmpty());
    // No names at all, or a schema the provider does not offer, gives a null restriction variant.
    EXPECT_TRUE(md.BuildRestrictions(ado::adSchemaTables, {}).isNull());
    EXPECT_TRUE(md.BuildRestrictions(ado::adSchemaIndexes, {u"x"_s}).isNull());
}

TEST_F(AdoMetadataFake, UnofferedOrFailingSchemaGivesEmptyListing)
{
    ado::fake::ScopedFake fake(u"ADOTEST.OTHER"_s);
    // The primary-keys schema is offered without a rowset, and every schema call is then made to
    // fail.
    fake->offerSchema(ado::adSchemaPrimaryKeys, 0x7);
    fake->failOn(ado::fake::Call::Schema, u"boom"_s);
    const auto conn = open(u"ADOTEST.OTHER"_s);
    auto &md = metadataOf(conn);
    // A failing schema call yields an empty listing rather than an exception, and so does an
    // unoffered schema.
    EXPECT_EQ(md.GetPrimaryKeys(QString(), QString(), u"Dvc"_s)->GetRowCount(), 0);
    EXPECT_EQ(md.GetIndexInfo(QString(), QString(), u"Dvc"_s, false, false)->GetRowCount(), 0);
    // FindSupportedSchema gives -1 for an unoffered schema and an index of 0 or more for an
    // offered one.
    EXPECT_EQ(md.FindSupportedSchema(ado::adSchemaIndexes), -1);
    EXPECT_GE(md.FindSupportedSchema(ado::adSchemaPrimaryKeys), 0);
}

TEST_F(AdoMetadataFake, TableTypesNeedNoProvider)
{
    ado::fake::ScopedFake fake(u"ADOTEST.OTHER"_s);
    const auto conn = open(u"ADOTEST.OTHER"_s);
    // Clearing after the open leaves only the calls made by GetTableTypes.
    fake->clearLog();
    auto types = metadataOf(conn).GetTableTypes();
    EXPECT_EQ(dump(*types, {u"TABLE_TYPE"_s}),
              (QStringList{u"ALIAS"_s, u"TABLE"_s, u"SYNONYM"_s, u"SYSTEM TABLE"_s, u"VIEW"_s, u"GLOBAL TEMPORARY"_s,
                           u"LOCAL TEMPORARY"_s, u"SYSTEM VIEW"_s}));
    // The table-type list is fixed and makes no provider call.
    EXPECT_TRUE(fake->log().isEmpty());
}

TEST_F(AdoMetadataFake, CrossReferenceMapsRules)
{
    ado::fake::ScopedFake fake(u"ADOTEST.OTHER"_s);
    RowsetBuilder b;
    // The FOREIGN_KEYS rowset layout: twelve text columns, then ordinal and deferrability.
    for (const char *name :
         {"PK_TABLE_CATALOG", "PK_TABLE_SCHEMA", "PK_TABLE_NAME", "PK_COLUMN_NAME", "FK_TABLE_CATALOG",
          "FK_TABLE_SCHEMA", "FK_TABLE_NAME", "FK_COLUMN_NAME", "UPDATE_RULE", "DELETE_RULE", "PK_NAME", "FK_NAME"})
        b.column(QString::fromLatin1(name), ado::adVarWChar);
    b.column(u"ORDINAL"_s, ado::adUnsignedInt).column(u"DEFERRABILITY"_s, ado::adSmallInt);
    b.row({nullptr, nullptr, u"Dvc", u"DvcID", nullptr, nullptr, u"Csh", u"Dvc", u"cascade", u"NO ACTION", u"PK1",
           u"FK1", OleVariant::fromUI4(1), OleVariant::fromI2(3)});
    fake->offerSchema(ado::adSchemaForeignKeys, 0x3F, b.build());
    const auto conn = open(u"ADOTEST.OTHER"_s);
    // Imported keys of Csh are read from the foreign-keys schema.
    auto keys = metadataOf(conn).GetImportedKeys(QString(), QString(), u"Csh"_s);
    // Trace: the lower-case "cascade" maps to 7, as MapKeyRule does, and NO ACTION maps to 3.
    // ORDINAL 1 becomes KEY_SEQ, and deferrability 3 passes through.
    EXPECT_EQ(dump(*keys, {u"PKTABLE_NAME"_s, u"PKCOLUMN_NAME"_s, u"FKTABLE_NAME"_s, u"FKCOLUMN_NAME"_s, u"KEY_SEQ"_s,
                           u"UPDATE_RULE"_s, u"DELETE_RULE"_s, u"FK_NAME"_s, u"PK_NAME"_s, u"DEFERRABILITY"_s}),
              QStringList{u"Dvc|DvcID|Csh|Dvc|1|7|3|FK1|PK1|3"_s});
}

TEST_F(AdoMetadataFake, SupportedSchemasArePerConnection)
{
    ado::fake::ScopedFake one(u"ADOTEST.ONE"_s);
    ado::fake::ScopedFake two(u"ADOTEST.TWO"_s);
    // Each fake offers a different schema, so the answers show which provider each connection
    // asked.
    one->offerSchema(ado::adSchemaColumns, 0xF, columnsRowset(m_rows));
    two->offerSchema(ado::adSchemaTables, 0xF);
    const auto connOne = open(u"ADOTEST.ONE"_s);
    const auto connTwo = open(u"ADOTEST.TWO"_s);
    EXPECT_EQ(metadataOf(connOne).GetColumns(QString(), QString(), u"Dvc"_s, QString())->GetRowCount(), 3);
    // The second provider offers no columns schema, so its listing is empty.
    EXPECT_EQ(metadataOf(connTwo).GetColumns(QString(), QString(), u"Dvc"_s, QString())->GetRowCount(), 0);
    // The first connection still answers from its own provider's list.
    EXPECT_GE(metadataOf(connOne).FindSupportedSchema(ado::adSchemaColumns), 0);
    EXPECT_EQ(metadataOf(connOne).FindSupportedSchema(ado::adSchemaTables), -1);
    EXPECT_EQ(metadataOf(connTwo).FindSupportedSchema(ado::adSchemaColumns), -1);
}

TEST_F(AdoMetadataFake, UnquoteAndDatabaseInfo)
{
    ado::fake::ScopedFake fake(u"ADOTEST.OTHER"_s);
    // The DBMS version set on the fake is what the database info reports as the product version.
    fake->setDbmsVersion(u"09.00.1399"_s);
    const auto conn = open(u"ADOTEST.OTHER"_s);
    auto &md = metadataOf(conn);
    // Surrounding brackets are removed; an unbracketed or empty name is returned as it is.
    EXPECT_EQ(md.UnquoteObjectName(u"[Dvc Tp]"_s), u"Dvc Tp"_s);
    EXPECT_EQ(md.UnquoteObjectName(u"Dvc"_s), u"Dvc"_s);
    EXPECT_EQ(md.UnquoteObjectName(QString()), QString());
    EXPECT_EQ(md.GetDatabaseInfo().GetDatabaseProductVersion(), u"09.00.1399"_s);
    EXPECT_EQ(md.GetDatabaseInfo().GetIdentifierQuoteString(), u"[]"_s);
}

TEST(AdoMetadataJet, ColumnsKeysAndDefaultsOfTheSchema)
{
    // FixtureDb gives a database path from which connectionString builds the ADO connection
    // string.
    FixtureDb db;
    const auto conn = connectAdo(connectionString(db.path(), QString()));
    auto &md = metadataOf(conn);

    auto dvc = md.GetColumns(QString(), QString(), u"Dvc"_s, QString());
    const QStringList dvcRows = dump(
        *dvc, {u"COLUMN_NAME"_s, u"DATA_TYPE"_s, u"NULLABLE"_s, u"IS_NULLABLE"_s, u"SEARCHABLE"_s});
    // At least ten columns are expected, with DvcID first in ordinal order.
    ASSERT_GE(dvcRows.size(), 10);
    EXPECT_TRUE(dvcRows[0].startsWith(u"DvcID|7|"_s)) << dvcRows[0].toStdString();
    // The date column expects type 20 and is nullable and searchable.
    EXPECT_TRUE(dvcRows.contains(u"Dt|20|1|YES|True"_s)) << "Jet dates are timestamps";
    EXPECT_TRUE(dvcRows.contains(u"N|14|1|YES|True"_s));
    // The long text column is nullable but not searchable.
    EXPECT_TRUE(dvcRows.contains(u"Nts|23|1|YES|False"_s)) << "memo is a long text";
    EXPECT_TRUE(dvcRows.contains(u"LSts|7|0|NO|True"_s));

    const auto defaults = [&](const QString &table) {
        auto rs = md.GetColumns(QString(), QString(), table, QString());
        return dump(*rs, {u"COLUMN_NAME"_s, u"COLUMN_DEF"_s});
    };
    // Boolean defaults arrive normalised as FALSE and TRUE.
    EXPECT_TRUE(defaults(u"DvcWrk"_s).contains(u"Foto|FALSE"_s));
    EXPECT_TRUE(defaults(u"Usr"_s).contains(u"Enabled|TRUE"_s));

    auto keys = md.GetPrimaryKeys(QString(), QString(), u"Csh"_s);
    // The primary key of Csh is one column with sequence 1.
    EXPECT_EQ(dump(*keys, {u"TABLE_NAME"_s, u"COLUMN_NAME"_s, u"KEY_SEQ"_s}), QStringList{u"Csh|CshID|1"_s});
    auto tables = md.GetTables(QString(), QString(), u"GrpDocRec"_s, {u"TABLE"_s});
    EXPECT_EQ(dump(*tables, {u"TABLE_NAME"_s, u"TABLE_TYPE"_s}), QStringList{u"GrpDocRec|TABLE"_s});
}

// The Jet provider offers no catalogs, privileges or procedure parameters, and keeps no foreign keys,
// procedures or row-version columns: those listings are their empty layouts, whatever they are asked.
TEST(AdoMetadataJet, ListingsTheProviderCannotFillAreTheirEmptyLayouts)
{
    // Each listing must return a result set, never null, with no rows and its named columns at
    // their 1-based positions.
    FixtureDb db;
    const auto conn = connectAdo(connectionString(db.path(), QString()));
    auto &md = metadataOf(conn);
    using ResultSet = dbc::TAbstractDatabaseMetadata::ResultSet;
    const QString none;
    struct Case
    {
        const char *listing;
        std::function<ResultSet()> list;
        QStringList firstColumns;
    };
    const Case cases[] = {
        {"ListCatalogs", [&] { return md.ListCatalogs(); }, {u"TABLE_CAT"_s}},
        {"ListTablePrivileges",
         [&] { return md.ListTablePrivileges(none, none, u"Dvc"_s); },
         {u"TABLE_CAT"_s, u"TABLE_SCHEM"_s, u"TABLE_NAME"_s, u"GRANTOR"_s}},
        {"ListColumnPrivileges",
         [&] { return md.ListColumnPrivileges(none, none, u"Dvc"_s, u"DvcID"_s); },
         {u"TABLE_CAT"_s, u"TABLE_SCHEM"_s, u"TABLE_NAME"_s, u"COLUMN_NAME"_s}},
        {"ListExportedKeys",
         [&] { return md.ListExportedKeys(none, none, u"Dvc"_s); },
         {u"PKTABLE_CAT"_s, u"PKTABLE_SCHEM"_s, u"PKTABLE_NAME"_s, u"PKCOLUMN_NAME"_s}},
        {"ListCrossReference",
         [&] { return md.ListCrossReference(none, none, u"Dvc"_s, none, none, u"Csh"_s); },
         {u"PKTABLE_CAT"_s, u"PKTABLE_SCHEM"_s, u"PKTABLE_NAME"_s, u"PKCOLUMN_NAME"_s}},
        {"ListProcedures",
         [&] { return md.ListProcedures(none, none, none); },
         {u"PROCEDURE_CAT"_s, u"PROCEDURE_SCHEM"_s, u"PROCEDURE_NAME"_s}},
        {"ListProcedureColumns",
         [&] { return md.ListProcedureColumns(none, none, none, none); },
         {u"PROCEDURE_CAT"_s, u"PROCEDURE_SCHEM"_s, u"PROCEDURE_NAME"_s, u"COLUMN_NAME"_s}},
        {"ListVersionColumns",
         [&] { return md.ListVersionColumns(none, none, u"Dvc"_s); },
         {u"SCOPE"_s, u"COLUMN_NAME"_s, u"DATA_TYPE"_s}},
        {"ListUserTypes",
         [&] { return md.ListUserTypes(none, none, none, {}); },
         {u"TYPE_CAT"_s, u"TYPE_SCHEM"_s, u"TYPE_NAME"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.listing);
        const ResultSet rs = c.list();
        ASSERT_NE(rs, nullptr);
        EXPECT_EQ(rs->GetRowCount(), 0);
        // GetColumnIndex is 1-based, hence i + 1.
        for (int i = 0; i < c.firstColumns.size(); ++i)
            EXPECT_EQ(rs->GetColumnIndex(c.firstColumns[i]), i + 1) << c.firstColumns[i].toStdString();
    }
}

TEST(AdoMetadataJet, TypeInfoListsTheProviderTypes)
{
    FixtureDb db;
    const auto conn = connectAdo(connectionString(db.path(), QString()));
    auto types = metadataOf(conn).ListTypeInfo();
    // Each type appears once, in the provider's order. Only Currency has a fixed precision scale,
    // and its scale limits are 4. DateTime uses # as literal prefix and suffix, the text types use
    // single quotes, and LongBinary uses a 0x prefix. Searchable is 2 for the long types, 4 for
    // VarChar and 3 for the rest.
    EXPECT_EQ(dump(*types, {u"TYPE_NAME"_s, u"DATA_TYPE"_s, u"PRECISION"_s, u"LITERAL_PREFIX"_s, u"LITERAL_SUFFIX"_s,
                            u"CREATE_PARAMS"_s, u"NULLABLE"_s, u"CASE_SENSITIVE"_s, u"SEARCHABLE"_s,
                            u"FIXED_PREC_SCALE"_s, u"AUTO_INCREMENT"_s, u"MINIMUM_SCALE"_s, u"MAXIMUM_SCALE"_s}),
              (QStringList{
                  u"Long|7|0|<null>|<null>|<null>|1|False|3|False|False|<null>|<null>"_s,
                  u"Counter|7|0|<null>|<null>|<null>|1|False|3|False|False|<null>|<null>"_s,
                  u"Double|11|0|<null>|<null>|<null>|1|False|3|False|False|<null>|<null>"_s,
                  u"Currency|12|0|<null>|<null>|<null>|1|False|3|True|False|4|4"_s,
                  u"DateTime|20|0|#|#|<null>|1|False|3|False|False|<null>|<null>"_s,
                  u"Bit|1|0|<null>|<null>|<null>|1|False|3|False|False|<null>|<null>"_s,
                  u"VarChar|14|0|'|'|max length|1|False|4|False|False|<null>|<null>"_s,
                  u"LongText|23|0|'|'|<null>|1|False|2|False|False|<null>|<null>"_s,
                  u"LongBinary|25|0|0x|<null>|<null>|1|False|2|False|False|<null>|<null>"_s,
              }));
}
