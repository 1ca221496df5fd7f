/*
 * Answers the dbc metadata listings from the ADO provider's schema rowsets. Each listing creates
 * an empty virtual result set of a fixed layout, opens a schema rowset with its restrictions
 * through OpenSchemaRowset, wraps it in a TAdoResultSet and copies provider columns by name into
 * numbered result columns row by row through Copier and fillListing, then rewinds the result. The
 * schemas the provider offers are loaded on first use and cached with their restriction masks; a
 * failure to load or open gives an empty listing, never an error. Column defaults are normalized
 * per provider kind, stripping Jet and MS SQL quoting and rewriting dates as yyyy-MM-dd.
 */
#include "db/adometadata.h"

#include "db/adodbinfo.h"
#include "db/adodriver.h"
#include "db/adoresultset.h"
#include "db/adoutils.h"
#include "platform/ado/ado.h"
#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/virtualresultset.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace db {

namespace {

using dbc::TSQLType;
using ResultSet = TAdoDatabaseMetadata::ResultSet;

// "yyyy-mm-dd", and " hh:nn:ss" when the time of day is not midnight.
QString formatDefaultDate(QDate date, QTime time)
{
    // The time part is appended only when it is not midnight; e.g. a time of 08:30 adds "
    // 08:30:00", midnight adds nothing.
    QString text = date.toString(u"yyyy-MM-dd"_s);
    if (time != QTime(0, 0))
        text += u' ' + time.toString(u"hh:mm:ss"_s);
    return text;
}

// A date with an optional "hh:mm[:ss]" time; `order` gives the positions of year, month and day among
// the three date numbers. Empty when it does not parse.
QString parseDefaultDate(const QString &text, QChar separator, std::array<int, 3> order)
{
    // The separator is escaped, so a '.' or '/' matches only itself rather than acting as a
    // pattern character.
    const QString sep = QRegularExpression::escape(QString(separator));
    static const QString number = u"(\\d{1,4})"_s;
    // Three numbers of one to four digits split by the separator, then an optional time of one- or
    // two-digit hours and minutes with optional seconds; blanks are allowed around the whole.
    const QRegularExpression re(u"^\\s*"_s + number + sep + number + sep + number
                                + u"(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"_s);
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    // order[k] is the 0-based position of year, month and day among the three numbers, and capture
    // groups count from 1, hence +1; Jet passes {2, 0, 1}, so its text reads month, day, year.
    const int year = m.captured(order[0] + 1).toInt();
    const int month = m.captured(order[1] + 1).toInt();
    const int day = m.captured(order[2] + 1).toInt();
    // The year must have exactly four digits; a two-digit year gives an empty result instead of a
    // guessed century.
    if (m.captured(order[0] + 1).size() != 4)
        return {};
    // QDate rejects impossible values such as month 13 or day 31 of month 4, which also give an
    // empty result.
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    // Group 4 is the hour; an unmatched seconds group yields an empty text whose toInt is 0, so
    // "8:30" becomes 08:30:00.
    if (m.hasCaptured(4)) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            return {};
    }
    return formatDefaultDate(date, time);
}

bool enclosedIn(const QString &text, QChar open, QChar close)
{
    // At least two characters are needed, so a lone "#" is not taken as both the opening and the
    // closing mark.
    return text.size() >= 2 && text.front() == open && text.back() == close;
}

// Reading provider rowset columns by name into result columns; Null stays Null.
class Copier
{
public:
    // Copier holds references only; the source and target must outlive it, as the locals of
    // fillListing do.
    Copier(TAdoResultSet &source, dbc::TVirtualResultSet &target) : m_source(source), m_target(target) {}

    dbc::TVirtualResultSet &target() const { return m_target; }

    void text(int column, const QString &name)
    {
        copy(column, name, &TAdoResultSet::GetUnicodeString, &dbc::TVirtualResultSet::UpdateUnicodeString);
    }
    void integer(int column, const QString &name)
    {
        copy(column, name, &TAdoResultSet::GetInt, &dbc::TVirtualResultSet::UpdateInt);
    }
    // Reads through the small getter but writes through UpdateInt, the only integer setter used
    // here.
    void small(int column, const QString &name)
    {
        copy(column, name, &TAdoResultSet::GetSmall, &dbc::TVirtualResultSet::UpdateInt);
    }
    void boolean(int column, const QString &name)
    {
        copy(column, name, &TAdoResultSet::GetBoolean, &dbc::TVirtualResultSet::UpdateBoolean);
    }

private:
    /// Copies the source's column `name` into the target's `column` through a getter and a setter; Null
    /// stays Null.
    template<typename Value, typename Source, typename Target, typename Arg>
    void copy(int column, const QString &name, Value (Source::*get)(int), void (Target::*put)(int, Arg))
    {
        // The column is looked up by name on every row; WasNull must be asked right after the
        // getter, since it reports the latest read.
        const Value value = (m_source.*get)(m_source.GetColumnIndex(name));
        if (m_source.WasNull())
            m_target.UpdateNull(column);
        else
            (m_target.*put)(column, value);
    }

private:
    TAdoResultSet &m_source;
    dbc::TVirtualResultSet &m_target;
};

} // namespace

TAdoDatabaseMetadata::TAdoDatabaseMetadata(dbc::TAbstractConnection &connection, dbc::TURL url)
    : TAbstractDatabaseMetadata(connection, std::move(url))
{}

TAdoDatabaseMetadata::~TAdoDatabaseMetadata() = default;

std::shared_ptr<ado::Connection> TAdoDatabaseMetadata::AdoConnection()
{
    // The ADO connection is fetched once and cached; if the owner is not an IAdoConnection the
    // cache stays null and is looked up again next call.
    if (!m_adoConnection) {
        if (auto *ado = dynamic_cast<IAdoConnection *>(&GetConnection()))
            m_adoConnection = ado->GetAdoConnection();
    }
    return m_adoConnection;
}

int TAdoDatabaseMetadata::ProviderKind() const
{
    // Read from the settings on each call, so it follows the provider detected at the latest open.
    return ProviderKindOf(GetConnection().GetConSettings());
}

TSQLType TAdoDatabaseMetadata::SqlType(int adoType) const
{
    return ConvertAdoToSqlType(adoType, GetConnection().GetConSettings());
}

QString TAdoDatabaseMetadata::UnquoteObjectName(const QString &name)
{
    // An empty name passes through, so an empty restriction stays empty.
    if (name.isEmpty())
        return name;
    const dbc::TIdentifierConvertor convertor = GetIdentifierConvertor();
    // Quoted names lose their quotes by the connection's identifier rules; unquoted ones are
    // passed as given.
    return convertor.IsQuoted(name) ? convertor.ExtractQuote(name) : name;
}

std::unique_ptr<dbc::TAbstractDatabaseInfo> TAdoDatabaseMetadata::CreateDatabaseInfo()
{
    // The function captures this, so the info object must not outlive this metadata; each call
    // asks the connection for its version anew.
    return std::make_unique<TAdoDatabaseInfo>([this] {
        const auto connection = AdoConnection();
        return connection ? connection->version() : QString();
    });
}

void TAdoDatabaseMetadata::LoadSupportedSchemas()
{
    const auto connection = AdoConnection();
    // Nothing is read from a missing or closed connection, and m_schemasLoaded stays false, so the
    // next listing tries again.
    if (!connection || connection->state() != ado::adStateOpen)
        return;
    const std::vector<ado::SchemaInfo> offered = connection->supportedSchemas();
    // A provider without a schema-rowset interface offers nothing: ask again next time.
    if (offered.empty())
        return;
    // The cache is replaced only once the provider offered something; each entry keeps the
    // provider's GUID, the bitmask of the restrictions it accepts, and the ADO schema number
    // derived from that GUID.
    m_schemas.clear();
    m_schemas.reserve(offered.size());
    for (const ado::SchemaInfo &info : offered)
        m_schemas.push_back({info.guid, info.restrictionMask, ConvertOleDBToAdoSchema(info.guid)});
    m_schemasLoaded = true;
}

int TAdoDatabaseMetadata::FindSupportedSchema(int schema) const
{
    // Linear search by ADO schema number; -1 when the provider does not offer that schema.
    for (size_t i = 0; i < m_schemas.size(); ++i) {
        if (m_schemas[i].SchemaId == schema)
            return int(i);
    }
    return -1;
}

OleVariant TAdoDatabaseMetadata::BuildRestrictions(int schema, const QStringList &restrictions) const
{
    const int index = FindSupportedSchema(schema);
    // No restrictions or an unsupported schema give a Null restriction argument instead of an
    // array.
    if (restrictions.isEmpty() || index < 0)
        return OleVariant::null();
    const quint32 mask = m_schemas[size_t(index)].RestrictionMask;
    OleVariant::Array items;
    for (qsizetype i = 0; i < restrictions.size(); ++i) {
        // Bit i of the mask allows restriction i; positions past 31 and empty texts become empty
        // variants. Example: mask 0b101 with {"db", "dbo", "t"} gives {"db", empty, "t"}, since
        // bit 1 is clear.
        const bool accepted = i < 32 && (mask & (quint32(1) << i)) != 0;
        items.push_back(accepted && !restrictions[i].isEmpty() ? OleVariant::fromString(restrictions[i])
                                                               : OleVariant());
    }
    return OleVariant::fromArray(std::move(items));
}

std::shared_ptr<ado::Recordset> TAdoDatabaseMetadata::OpenSchemaRowset(int schema, const QStringList &restrictions)
{
    // Loading is retried on every call until it succeeds; an error while loading is swallowed and
    // this call yields no rowset.
    if (!m_schemasLoaded) {
        try {
            LoadSupportedSchemas();
        } catch (const dbc::DbError &) {
            return nullptr; // the catalogue is unavailable: every listing is empty
        }
    }
    // A schema the provider does not offer is never requested, which gives an empty listing.
    if (FindSupportedSchema(schema) < 0)
        return nullptr;
    try {
        return AdoConnection()->openSchema(schema, BuildRestrictions(schema, restrictions));
    } catch (const dbc::DbError &) {
        return nullptr; // a failing schema rowset gives an empty listing, as the provider's catalogue would
    }
}

namespace {

// The common frame of a rowset listing: the empty layout, filled row by row when the rowset opens.
template<typename Fill>
ResultSet fillListing(ResultSet result, std::shared_ptr<ado::Recordset> rowset,
                      const std::shared_ptr<dbc::TConSettings> &settings, Fill &&fill)
{
    // Without a rowset the empty layout is returned, so callers always get a result set with the
    // listing's columns.
    if (!rowset)
        return result;
    // The wrapper has no statement and an empty SQL text; it shares the connection's settings
    // record for its conversions.
    const auto source = std::make_shared<TAdoResultSet>(nullptr, QString(), std::move(rowset), settings);
    Copier copy(*source, *result);
    // Each source row becomes one target row: move to the insert row, let fill set its columns,
    // then InsertRow.
    while (source->Next()) {
        result->MoveToInsertRow();
        fill(*source, copy);
        result->InsertRow();
    }
    // The source is closed before returning, and the result rewound so the caller's first Next
    // reads the first row.
    source->Close();
    result->BeforeFirst();
    return result;
}

} // namespace

ResultSet TAdoDatabaseMetadata::ListTables(const QString &catalog, const QString &schemaPattern,
                                           const QString &tableNamePattern, const QStringList &types)
{
    // Several table types are joined with commas into the fourth restriction; an empty list gives
    // an empty text, which BuildRestrictions turns into an empty variant.
    const QStringList restrictions{catalog, schemaPattern, tableNamePattern, types.join(u',')};
    return fillListing(ConstructVirtualResultSet(dbc::TMetadataListing::Tables),
                       OpenSchemaRowset(ado::adSchemaTables, restrictions), GetConnection().GetConSettings(),
                       [](TAdoResultSet &, Copier &c) {
                           c.text(1, u"TABLE_CATALOG"_s);
                           c.text(2, u"TABLE_SCHEMA"_s);
                           c.text(3, u"TABLE_NAME"_s);
                           c.text(4, u"TABLE_TYPE"_s);
                           c.text(5, u"DESCRIPTION"_s);
                       });
}

ResultSet TAdoDatabaseMetadata::ListSchemas()
{
    return fillListing(ConstructVirtualResultSet(dbc::TMetadataListing::Schemas),
                       OpenSchemaRowset(ado::adSchemaSchemata, {}), GetConnection().GetConSettings(),
                       [](TAdoResultSet &, Copier &c) { c.text(1, u"SCHEMA_NAME"_s); });
}

ResultSet TAdoDatabaseMetadata::ListCatalogs()
{
    return fillListing(ConstructVirtualResultSet(dbc::TMetadataListing::Catalogs),
                       OpenSchemaRowset(ado::adSchemaCatalogs, {}), GetConnection().GetConSettings(),
                       [](TAdoResultSet &, Copier &c) { c.text(1, u"CATALOG_NAME"_s); });
}

ResultSet TAdoDatabaseMetadata::ListTableTypes()
{
    auto result = ConstructVirtualResultSet(dbc::TMetadataListing::TableTypes);
    // The table types come from this fixed list of eight, not from the provider, and appear in
    // this order.
    for (const QString &type : {u"ALIAS"_s, u"TABLE"_s, u"SYNONYM"_s, u"SYSTEM TABLE"_s, u"VIEW"_s,
                                u"GLOBAL TEMPORARY"_s, u"LOCAL TEMPORARY"_s, u"SYSTEM VIEW"_s}) {
        result->MoveToInsertRow();
        result->UpdateUnicodeString(1, type);
        result->InsertRow();
    }
    result->BeforeFirst();
    return result;
}

ResultSet TAdoDatabaseMetadata::ListColumns(const QString &catalog, const QString &schemaPattern,
                                            const QString &tableNamePattern, const QString &columnNamePattern)
{
    // Only the column listing strips quotes from its restrictions; the other listings pass them as
    // given.
    const QStringList restrictions{UnquoteObjectName(catalog), UnquoteObjectName(schemaPattern),
                                   UnquoteObjectName(tableNamePattern), UnquoteObjectName(columnNamePattern)};
    auto rowset = OpenSchemaRowset(ado::adSchemaColumns, restrictions);
    if (rowset) {
        // Sorting by ORDINAL_POSITION delivers the columns in table order.
        rowset->setSort(u"ORDINAL_POSITION"_s);
        rowset->moveFirst(); // the sort keeps the current row, which need not be the first any more
    }
    // The provider kind is read once before the row loop and captured by value.
    const int kind = ProviderKind();
    return fillListing(ConstructVirtualResultSet(dbc::TMetadataListing::Columns), std::move(rowset),
                       GetConnection().GetConSettings(), [this, kind](TAdoResultSet &src, Copier &c) {
                           dbc::TVirtualResultSet &dst = c.target();
                           c.text(1, u"TABLE_CATALOG"_s);
                           c.text(2, u"TABLE_SCHEMA"_s);
                           c.text(3, u"TABLE_NAME"_s);
                           c.text(4, u"COLUMN_NAME"_s);

                           // Long columns, those with the IsLong flag, turn their text or byte
                           // type into the matching stream type; e.g. a Unicode string column
                           // flagged long is reported as stUnicodeStream.
                           TSQLType type = SqlType(src.GetSmallByName(u"DATA_TYPE"_s));
                           const quint32 flags = quint32(src.GetIntByName(u"COLUMN_FLAGS"_s));
                           if (flags & ado::dbColumnFlagIsLong) {
                               if (type == TSQLType::stString)
                                   type = TSQLType::stAsciiStream;
                               else if (type == TSQLType::stUnicodeString)
                                   type = TSQLType::stUnicodeStream;
                               else if (type == TSQLType::stBytes)
                                   type = TSQLType::stBinaryStream;
                           }
                           dst.UpdateInt(5, qint32(type));

                           // Columns 7 and 8 both take CHARACTER_MAXIMUM_LENGTH.
                           c.integer(7, u"CHARACTER_MAXIMUM_LENGTH"_s);
                           c.integer(8, u"CHARACTER_MAXIMUM_LENGTH"_s);
                           c.integer(9, u"NUMERIC_SCALE"_s);
                           c.small(10, u"NUMERIC_PRECISION"_s);
                           // Column 11 is 1 or 0 from the boolean reading of IS_NULLABLE, whereas
                           // column 18 below compares its text with FALSE.
                           dst.UpdateInt(11, src.GetBooleanByName(u"IS_NULLABLE"_s) ? 1 : 0);
                           c.text(12, u"DESCRIPTION"_s);

                           const int defaultColumn = src.GetColumnIndex(u"COLUMN_DEFAULT"_s);
                           // The raw field value is read directly, bypassing the getters, since
                           // the normalizers need the variant itself; the field collection counts
                           // from 0 and the column index from 1.
                           const OleVariant &rawDefault = src.GetRecordset()->fields().item(defaultColumn - 1).value();
                           if (kind == kProviderJet) {
                               QString text = NormJetDefault(rawDefault);
                               // For Jet booleans the normalized default is further reduced to
                               // TRUE or FALSE.
                               if (type == TSQLType::stBoolean)
                                   text = NormJetBooleanDefault(text);
                               dst.UpdateUnicodeString(13, text);
                           } else if (kind == kProviderMsSql) {
                               dst.UpdateUnicodeString(13, NormMsSqlDefault(rawDefault, type));
                           } else {
                               // Other providers copy the default text unchanged, Null staying
                               // Null.
                               c.text(13, u"COLUMN_DEFAULT"_s);
                           }

                           c.small(14, u"DATETIME_PRECISION"_s);
                           c.integer(16, u"CHARACTER_OCTET_LENGTH"_s);
                           c.integer(17, u"ORDINAL_POSITION"_s);
                           // Only the text FALSE in any case gives NO; anything else, including an
                           // empty text, gives YES.
                           const bool notNullable = src.GetUnicodeStringByName(u"IS_NULLABLE"_s).toUpper()
                                                    == u"FALSE"_s;
                           dst.UpdateUnicodeString(18, notNullable ? u"NO"_s : u"YES"_s);

                           // Columns 21 to 24 follow from the flags: 21 is true unless the column
                           // is long, 22 with either write flag, 23 only with the write flag, 24
                           // when neither write flag is set.
                           const bool write = (flags & ado::dbColumnFlagWrite) != 0;
                           const bool writeUnknown = (flags & ado::dbColumnFlagWriteUnknown) != 0;
                           dst.UpdateBoolean(21, (flags & ado::dbColumnFlagIsLong) == 0);
                           dst.UpdateBoolean(22, write || writeUnknown);
                           dst.UpdateBoolean(23, write);
                           dst.UpdateBoolean(24, !write && !writeUnknown);
                       });
}

ResultSet TAdoDatabaseMetadata::ListTablePrivileges(const QString &catalog, const QString &schemaPattern,
                                                    const QString &tableNamePattern)
{
    return fillListing(ConstructVirtualResultSet(dbc::TMetadataListing::TablePrivileges),
                       OpenSchemaRowset(ado::adSchemaTablePrivileges, {catalog, schemaPattern, tableNamePattern}),
                       GetConnection().GetConSettings(), [](TAdoResultSet &src, Copier &c) {
                           c.text(1, u"TABLE_CATALOG"_s);
                           c.text(2, u"TABLE_SCHEMA"_s);
                           c.text(3, u"TABLE_NAME"_s);
                           c.text(4, u"GRANTOR"_s);
                           c.text(5, u"GRANTEE"_s);
                           c.text(6, u"PRIVILEGE_TYPE"_s);
                           // IS_GRANTABLE is read as a boolean and written as the text YES or NO.
                           c.target().UpdateUnicodeString(7,
                                                          src.GetBooleanByName(u"IS_GRANTABLE"_s) ? u"YES"_s : u"NO"_s);
                       });
}

ResultSet TAdoDatabaseMetadata::ListColumnPrivileges(const QString &catalog, const QString &schema,
                                                     const QString &table, const QString &columnNamePattern)
{
    return fillListing(ConstructVirtualResultSet(dbc::TMetadataListing::ColumnPrivileges),
                       OpenSchemaRowset(ado::adSchemaColumnPrivileges, {catalog, schema, table, columnNamePattern}),
                       GetConnection().GetConSettings(), [](TAdoResultSet &src, Copier &c) {
                           c.text(1, u"TABLE_CATALOG"_s);
                           c.text(2, u"TABLE_SCHEMA"_s);
                           c.text(3, u"TABLE_NAME"_s);
                           c.text(4, u"COLUMN_NAME"_s);
                           c.text(5, u"GRANTOR"_s);
                           c.text(6, u"GRANTEE"_s);
                           c.text(7, u"PRIVILEGE_TYPE"_s);
                           c.target().UpdateUnicodeString(8,
                                                          src.GetBooleanByName(u"IS_GRANTABLE"_s) ? u"YES"_s : u"NO"_s);
                       });
}

ResultSet TAdoDatabaseMetadata::ListPrimaryKeys(const QString &catalog, const QString &schema, const QString &table)
{
    return fillListing(ConstructVirtualResultSet(dbc::TMetadataListing::PrimaryKeys),
                       OpenSchemaRowset(ado::adSchemaPrimaryKeys, {catalog, schema, table}),
                       GetConnection().GetConSettings(), [](TAdoResultSet &src, Copier &c) {
                           c.text(1, u"TABLE_CATALOG"_s);
                           c.text(2, u"TABLE_SCHEMA"_s);
                           c.text(3, u"TABLE_NAME"_s);
                           c.text(4, u"COLUMN_NAME"_s);
                           c.small(5, u"ORDINAL"_s);
                           // PK_NAME is copied only when the rowset has that column; otherwise
                           // column 6 keeps its insert-row value.
                           if (src.FindColumn(u"PK_NAME"_s) > 0)
                               c.text(6, u"PK_NAME"_s);
                       });
}

ResultSet TAdoDatabaseMetadata::ListImportedKeys(const QString &catalog, const QString &schema, const QString &table)
{
    // Imported keys restrict the foreign side and exported keys the primary side of the same
    // foreign-key listing; the empty positions are left unrestricted.
    return ListCrossReference(QString(), QString(), QString(), catalog, schema, table);
}

ResultSet TAdoDatabaseMetadata::ListExportedKeys(const QString &catalog, const QString &schema, const QString &table)
{
    return ListCrossReference(catalog, schema, table, QString(), QString(), QString());
}

ResultSet TAdoDatabaseMetadata::ListCrossReference(const QString &primaryCatalog, const QString &primarySchema,
                                                   const QString &primaryTable, const QString &foreignCatalog,
                                                   const QString &foreignSchema, const QString &foreignTable)
{
    const QStringList restrictions{primaryCatalog, primarySchema, primaryTable,
                                   foreignCatalog, foreignSchema, foreignTable};
    return fillListing(ConstructVirtualResultSet(dbc::TMetadataListing::CrossReference),
                       OpenSchemaRowset(ado::adSchemaForeignKeys, restrictions), GetConnection().GetConSettings(),
                       [](TAdoResultSet &src, Copier &c) {
                           c.text(1, u"PK_TABLE_CATALOG"_s);
                           c.text(2, u"PK_TABLE_SCHEMA"_s);
                           c.text(3, u"PK_TABLE_NAME"_s);
                           c.text(4, u"PK_COLUMN_NAME"_s);
                           c.text(5, u"FK_TABLE_CATALOG"_s);
                           c.text(6, u"FK_TABLE_SCHEMA"_s);
                           c.text(7, u"FK_TABLE_NAME"_s);
                           c.text(8, u"FK_COLUMN_NAME"_s);
                           c.small(9, u"ORDINAL"_s);
                           // Rule texts map by exact, case-sensitive match: CASCADE 0, RESTRICT 1,
                           // SET NULL 2, NO ACTION 3, SET DEFAULT 4, anything else 7.
                           c.target().UpdateInt(10, MapKeyRule(src.GetUnicodeStringByName(u"UPDATE_RULE"_s)));
                           c.target().UpdateInt(11, MapKeyRule(src.GetUnicodeStringByName(u"DELETE_RULE"_s)));
                           c.text(12, u"FK_NAME"_s);
                           c.text(13, u"PK_NAME"_s);
                           c.small(14, u"DEFERRABILITY"_s);
                       });
}

ResultSet TAdoDatabaseMetadata::ListIndexInfo(const QString &catalog, const QString &schema, const QString &table, bool,
                                              bool)
{
    // The table goes in the fifth restriction position; the third and fourth stay empty and so
    // unrestricted.
    return fillListing(ConstructVirtualResultSet(dbc::TMetadataListing::IndexInfo),
                       OpenSchemaRowset(ado::adSchemaIndexes, {catalog, schema, QString(), QString(), table}),
                       GetConnection().GetConSettings(), [](TAdoResultSet &src, Copier &c) {
                           c.text(1, u"TABLE_CATALOG"_s);
                           c.text(2, u"TABLE_SCHEMA"_s);
                           c.text(3, u"TABLE_NAME"_s);
                           // Column 4 is the inverse of the provider's UNIQUE.
                           c.target().UpdateBoolean(4, !src.GetBooleanByName(u"UNIQUE"_s));
                           c.text(5, u"INDEX_CATALOG"_s);
                           c.text(6, u"INDEX_NAME"_s);
                           c.small(7, u"TYPE"_s);
                           c.small(8, u"ORDINAL_POSITION"_s);
                           c.text(9, u"COLUMN_NAME"_s);
                           c.integer(11, u"CARDINALITY"_s);
                           c.integer(12, u"PAGES"_s);
                           c.text(13, u"FILTER_CONDITION"_s);
                       });
}

ResultSet TAdoDatabaseMetadata::ListProcedures(const QString &catalog, const QString &schemaPattern,
                                               const QString &procedureNamePattern)
{
    return fillListing(
        ConstructVirtualResultSet(dbc::TMetadataListing::Procedures),
        OpenSchemaRowset(ado::adSchemaProcedures, {catalog, schemaPattern, procedureNamePattern, QString()}),
        GetConnection().GetConSettings(), [](TAdoResultSet &src, Copier &c) {
            c.text(1, u"PROCEDURE_CATALOG"_s);
            c.text(2, u"PROCEDURE_SCHEMA"_s);
            c.text(3, u"PROCEDURE_NAME"_s);
            c.text(7, u"DESCRIPTION"_s);
            // PROCEDURE_TYPE is shifted down by one, e.g. 2 becomes 1.
            c.target().UpdateInt(8, src.GetSmallByName(u"PROCEDURE_TYPE"_s) - 1);
        });
}

ResultSet TAdoDatabaseMetadata::ListProcedureColumns(const QString &catalog, const QString &schemaPattern,
                                                     const QString &procedureNamePattern, const QString &)
{
    return fillListing(
        ConstructVirtualResultSet(dbc::TMetadataListing::ProcedureColumns),
        OpenSchemaRowset(ado::adSchemaProcedureParameters, {catalog, schemaPattern, procedureNamePattern}),
        GetConnection().GetConSettings(), [this](TAdoResultSet &src, Copier &c) {
            c.text(1, u"PROCEDURE_CATALOG"_s);
            c.text(2, u"PROCEDURE_SCHEMA"_s);
            c.text(3, u"PROCEDURE_NAME"_s);
            c.text(4, u"PARAMETER_NAME"_s);
            const int direction = src.GetSmallByName(u"PARAMETER_TYPE"_s);
            // Parameter types 1 to 4 pass through; any other value becomes 0.
            c.target().UpdateInt(5, direction >= 1 && direction <= 4 ? direction : 0);
            c.target().UpdateInt(6, qint32(SqlType(src.GetSmallByName(u"DATA_TYPE"_s))));
            c.text(7, u"TYPE_NAME"_s);
            c.integer(8, u"NUMERIC_PRECISION"_s);
            c.integer(9, u"CHARACTER_OCTET_LENGTH"_s);
            c.small(10, u"NUMERIC_SCALE"_s);
            const QString nullable = src.GetUnicodeStringByName(u"IS_NULLABLE"_s);
            // NO gives 0, YES gives 1, and any other text, including an empty one, gives 2.
            c.target().UpdateInt(12, nullable == u"NO"_s ? 0 : nullable == u"YES"_s ? 1 : 2);
            c.text(13, u"DESCRIPTION"_s);
        });
}

ResultSet TAdoDatabaseMetadata::ListVersionColumns(const QString &catalog, const QString &schema, const QString &table)
{
    auto result = ConstructVirtualResultSet(dbc::TMetadataListing::VersionColumns);
    // Only three restrictions are passed; rows are filtered on the row-version flag inside the
    // loop, which is why this listing does not use fillListing.
    auto rowset = OpenSchemaRowset(ado::adSchemaColumns, {catalog, schema, table});
    if (!rowset)
        return result;
    const auto src = std::make_shared<TAdoResultSet>(nullptr, QString(), std::move(rowset),
                                                     GetConnection().GetConSettings());
    Copier c(*src, *result);
    while (src->Next()) {
        const quint32 flags = quint32(src->GetIntByName(u"COLUMN_FLAGS"_s));
        if ((flags & ado::dbColumnFlagIsRowVer) == 0)
            continue;
        result->MoveToInsertRow();
        // Columns 1 and 8 are always 0; columns 5 and 6 both take CHARACTER_OCTET_LENGTH.
        result->UpdateInt(1, 0);
        c.text(2, u"COLUMN_NAME"_s);
        result->UpdateInt(3, qint32(SqlType(src->GetSmallByName(u"DATA_TYPE"_s))));
        c.text(4, u"TYPE_NAME"_s);
        c.integer(5, u"CHARACTER_OCTET_LENGTH"_s);
        c.integer(6, u"CHARACTER_OCTET_LENGTH"_s);
        c.integer(7, u"NUMERIC_SCALE"_s);
        result->UpdateInt(8, 0);
        result->InsertRow();
    }
    src->Close();
    result->BeforeFirst();
    return result;
}

ResultSet TAdoDatabaseMetadata::ListTypeInfo()
{
    return fillListing(ConstructVirtualResultSet(dbc::TMetadataListing::TypeInfo),
                       OpenSchemaRowset(ado::adSchemaProviderTypes, {}), GetConnection().GetConSettings(),
                       [this](TAdoResultSet &src, Copier &c) {
                           c.text(1, u"TYPE_NAME"_s);
                           c.target().UpdateInt(2, qint32(SqlType(src.GetSmallByName(u"DATA_TYPE"_s))));
                           // Column 3 is always 0 and column 12 always false.
                           c.target().UpdateInt(3, 0);
                           c.text(4, u"LITERAL_PREFIX"_s);
                           c.text(5, u"LITERAL_SUFFIX"_s);
                           c.text(6, u"CREATE_PARAMS"_s);
                           c.target().UpdateInt(7, src.GetBooleanByName(u"IS_NULLABLE"_s) ? 1 : 0);
                           c.boolean(8, u"CASE_SENSITIVE"_s);
                           c.small(9, u"SEARCHABLE"_s);
                           c.boolean(10, u"UNSIGNED_ATTRIBUTE"_s);
                           c.boolean(11, u"FIXED_PREC_SCALE"_s);
                           c.target().UpdateBoolean(12, false);
                           c.text(13, u"LOCAL_TYPE_NAME"_s);
                           c.small(14, u"MINIMUM_SCALE"_s);
                           c.small(15, u"MAXIMUM_SCALE"_s);
                       });
}

ResultSet TAdoDatabaseMetadata::ListUserTypes(const QString &, const QString &, const QString &, const QList<int> &)
{
    // User types are never listed: the result is always the empty layout.
    return ConstructVirtualResultSet(dbc::TMetadataListing::UserTypes);
}

QString TAdoDatabaseMetadata::NormJetDefault(const OleVariant &value)
{
    // Empty, Null or empty-text values give an empty default.
    if (value.isEmptyOrNull())
        return {};
    QString text = value.toString();
    if (text.isEmpty())
        return {};
    // A value in #...# is a Jet date read as month/day/year and rewritten as yyyy-MM-dd; one that
    // does not parse becomes empty and stays empty through the checks below.
    if (enclosedIn(text, u'#', u'#'))
        text = parseDefaultDate(text.mid(1, text.size() - 2), u'/', {2, 0, 1});
    // Double quotes around a text default are removed; a default of NULL in any case means no
    // default.
    if (enclosedIn(text, u'"', u'"'))
        text = text.mid(1, text.size() - 2);
    if (text.toUpper() == u"NULL"_s)
        return {};
    return text;
}

QString TAdoDatabaseMetadata::NormJetBooleanDefault(const QString &text)
{
    const QString t = text.trimmed();
    // After trimming, -1, True, Yes or On in any case count as true; anything else, including an
    // empty text, gives FALSE.
    for (const QString &yes : {u"-1"_s, u"True"_s, u"Yes"_s, u"On"_s}) {
        if (t.compare(yes, Qt::CaseInsensitive) == 0)
            return u"TRUE"_s;
    }
    return u"FALSE"_s;
}

QString TAdoDatabaseMetadata::NormMsSqlDefault(const OleVariant &value, TSQLType type)
{
    if (value.isEmptyOrNull())
        return {};
    QString text = value.toString();
    if (text.isEmpty())
        return {};
    // Up to two layers of parentheses are stripped, e.g. ((0)) gives 0 and ('abc') gives 'abc'
    // before the quotes go.
    for (int pass = 0; pass < 2; ++pass) {
        if (enclosedIn(text, u'(', u')'))
            text = text.mid(1, text.size() - 2);
    }
    if (enclosedIn(text, u'\'', u'\''))
        text = text.mid(1, text.size() - 2);
    // Timestamp defaults are reparsed as year-month-day; one that does not parse, such as
    // (getdate()), which becomes getdate() above, turns empty.
    if (type == TSQLType::stTimestamp)
        text = parseDefaultDate(text, u'-', {0, 1, 2});
    return text;
}

int TAdoDatabaseMetadata::MapKeyRule(const QString &rule)
{
    if (rule == u"CASCADE"_s)
        return 0;
    if (rule == u"RESTRICT"_s)
        return 1;
    if (rule == u"SET NULL"_s)
        return 2;
    if (rule == u"NO ACTION"_s)
        return 3;
    if (rule == u"SET DEFAULT"_s)
        return 4;
    return 7;
}

} // namespace db
