/*
 * Answers metadata queries with result sets whose column layout is fixed for each listing kind.
 * Each Get method builds a key from the listing name and its arguments. It runs the matching
 * virtual List method once per key, keeps the result in m_cache and hands out a clone on every
 * call. The base List methods return empty virtual result sets with the listing's layout, for a
 * derived class to override. ListBestRowIdentifier is the one base listing that builds rows, from
 * the table's primary keys and columns. The database info object is created on first use and kept
 * for this object's lifetime.
 */
#include "platform/dbc/databasemetadata.h"

#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/virtualresultset.h"

#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace dbc {

namespace {
using ST = TSQLType;

// One column of a listing layout: a Latin-1 name and its SQL type.
struct ColDef
{
    const char *Name;
    TSQLType Type;
};

constexpr ST kText = ST::stString;
constexpr ST kSmall = ST::stSmall;
constexpr ST kInt = ST::stInteger;
constexpr ST kBool = ST::stBoolean;

// Builds a layout in the order given. Label and name are the same text, text columns get precision
// 255 and all others 0, and every column is nullable and writable. Example: {"KEY_SEQ", kSmall}
// gives a nullable, writable stSmall column named KEY_SEQ with precision 0.
TColumnsInfo layout(std::initializer_list<ColDef> defs)
{
    TColumnsInfo cols;
    for (const ColDef &d : defs) {
        TColumnInfo c;
        c.ColumnLabel = QString::fromLatin1(d.Name);
        c.ColumnName = c.ColumnLabel;
        c.ColumnType = d.Type;
        // Precision also serves as the size of text columns, so each text column of a listing is
        // described as 255 wide.
        c.Precision = d.Type == kText ? 255 : 0;
        c.Nullable = TColumnNullableType::ntNullable;
        // This overrides the read-only, not-writable defaults of TColumnInfo, so the columns are
        // described as writable for the rows that listings insert through the Update calls.
        c.ReadOnly = false;
        c.Writable = true;
        cols.push_back(std::move(c));
    }
    return cols;
}

// Imported keys, exported keys and cross reference all share these same fourteen columns.
TColumnsInfo keyLayout()
{
    return layout({{"PKTABLE_CAT", kText},
                   {"PKTABLE_SCHEM", kText},
                   {"PKTABLE_NAME", kText},
                   {"PKCOLUMN_NAME", kText},
                   {"FKTABLE_CAT", kText},
                   {"FKTABLE_SCHEM", kText},
                   {"FKTABLE_NAME", kText},
                   {"FKCOLUMN_NAME", kText},
                   {"KEY_SEQ", kSmall},
                   {"UPDATE_RULE", kSmall},
                   {"DELETE_RULE", kSmall},
                   {"FK_NAME", kText},
                   {"PK_NAME", kText},
                   {"DEFERRABILITY", kSmall}});
}

// The column order fixes the 1-based indexes that the Update and Get calls use by position; for
// example, index 8 of the best-row layout is PSEUDO_COLUMN.
TColumnsInfo layoutOf(TMetadataListing listing)
{
    using L = TMetadataListing;
    switch (listing) {
    case L::Tables:
        return layout({{"TABLE_CAT", kText},
                       {"TABLE_SCHEM", kText},
                       {"TABLE_NAME", kText},
                       {"TABLE_TYPE", kText},
                       {"REMARKS", kText}});
    case L::Schemas: return layout({{"TABLE_SCHEM", kText}});
    case L::Catalogs: return layout({{"TABLE_CAT", kText}});
    case L::TableTypes: return layout({{"TABLE_TYPE", kText}});
    // The layout ends with six boolean columns that carry the names of TColumnInfo's flags.
    case L::Columns:
        return layout({{"TABLE_CAT", kText},
                       {"TABLE_SCHEM", kText},
                       {"TABLE_NAME", kText},
                       {"COLUMN_NAME", kText},
                       {"DATA_TYPE", kSmall},
                       {"TYPE_NAME", kText},
                       {"COLUMN_SIZE", kInt},
                       {"BUFFER_LENGTH", kInt},
                       {"DECIMAL_DIGITS", kInt},
                       {"NUM_PREC_RADIX", kInt},
                       {"NULLABLE", kInt},
                       {"REMARKS", kText},
                       {"COLUMN_DEF", kText},
                       {"SQL_DATA_TYPE", kInt},
                       {"SQL_DATETIME_SUB", kInt},
                       {"CHAR_OCTET_LENGTH", kInt},
                       {"ORDINAL_POSITION", kInt},
                       {"IS_NULLABLE", kText},
                       {"AUTO_INCREMENT", kBool},
                       {"CASE_SENSITIVE", kBool},
                       {"SEARCHABLE", kBool},
                       {"WRITABLE", kBool},
                       {"DEFINITELYWRITABLE", kBool},
                       {"READONLY", kBool}});
    case L::ColumnPrivileges:
        return layout({{"TABLE_CAT", kText},
                       {"TABLE_SCHEM", kText},
                       {"TABLE_NAME", kText},
                       {"COLUMN_NAME", kText},
                       {"GRANTOR", kText},
                       {"GRANTEE", kText},
                       {"PRIVILEGE", kText},
                       {"IS_GRANTABLE", kText}});
    case L::TablePrivileges:
        return layout({{"TABLE_CAT", kText},
                       {"TABLE_SCHEM", kText},
                       {"TABLE_NAME", kText},
                       {"GRANTOR", kText},
                       {"GRANTEE", kText},
                       {"PRIVILEGE", kText},
                       {"IS_GRANTABLE", kText}});
    case L::PrimaryKeys:
        return layout({{"TABLE_CAT", kText},
                       {"TABLE_SCHEM", kText},
                       {"TABLE_NAME", kText},
                       {"COLUMN_NAME", kText},
                       {"KEY_SEQ", kSmall},
                       {"PK_NAME", kText}});
    case L::ImportedKeys:
    case L::ExportedKeys:
    case L::CrossReference: return keyLayout();
    case L::IndexInfo:
        return layout({{"TABLE_CAT", kText},
                       {"TABLE_SCHEM", kText},
                       {"TABLE_NAME", kText},
                       {"NON_UNIQUE", kBool},
                       {"INDEX_QUALIFIER", kText},
                       {"INDEX_NAME", kText},
                       {"TYPE", kSmall},
                       {"ORDINAL_POSITION", kSmall},
                       {"COLUMN_NAME", kText},
                       {"ASC_OR_DESC", kText},
                       {"CARDINALITY", kInt},
                       {"PAGES", kInt},
                       {"FILTER_CONDITION", kText}});
    case L::Procedures:
        return layout({{"PROCEDURE_CAT", kText},
                       {"PROCEDURE_SCHEM", kText},
                       {"PROCEDURE_NAME", kText},
                       {"PROCEDURE_OVERLOAD", kText},
                       {"RESERVED1", kText},
                       {"RESERVED2", kText},
                       {"REMARKS", kText},
                       {"PROCEDURE_TYPE", kSmall}});
    case L::ProcedureColumns:
        return layout({{"PROCEDURE_CAT", kText},
                       {"PROCEDURE_SCHEM", kText},
                       {"PROCEDURE_NAME", kText},
                       {"COLUMN_NAME", kText},
                       {"COLUMN_TYPE", kSmall},
                       {"DATA_TYPE", kSmall},
                       {"TYPE_NAME", kText},
                       {"PRECISION", kInt},
                       {"LENGTH", kInt},
                       {"SCALE", kSmall},
                       {"RADIX", kSmall},
                       {"NULLABLE", kSmall},
                       {"REMARKS", kText}});
    // Version columns and best-row identifiers share one eight-column layout, and
    // ListBestRowIdentifier writes its columns 1 to 8 by position.
    case L::VersionColumns:
    case L::BestRowIdentifier:
        return layout({{"SCOPE", kSmall},
                       {"COLUMN_NAME", kText},
                       {"DATA_TYPE", kSmall},
                       {"TYPE_NAME", kText},
                       {"COLUMN_SIZE", kInt},
                       {"BUFFER_LENGTH", kInt},
                       {"DECIMAL_DIGITS", kSmall},
                       {"PSEUDO_COLUMN", kSmall}});
    case L::TypeInfo:
        return layout({{"TYPE_NAME", kText},
                       {"DATA_TYPE", kSmall},
                       {"PRECISION", kInt},
                       {"LITERAL_PREFIX", kText},
                       {"LITERAL_SUFFIX", kText},
                       {"CREATE_PARAMS", kText},
                       {"NULLABLE", kSmall},
                       {"CASE_SENSITIVE", kBool},
                       {"SEARCHABLE", kSmall},
                       {"UNSIGNED_ATTRIBUTE", kBool},
                       {"FIXED_PREC_SCALE", kBool},
                       {"AUTO_INCREMENT", kBool},
                       {"LOCAL_TYPE_NAME", kText},
                       {"MINIMUM_SCALE", kSmall},
                       {"MAXIMUM_SCALE", kSmall},
                       {"SQL_DATA_TYPE", kInt},
                       {"SQL_DATETIME_SUB", kInt},
                       {"NUM_PREC_RADIX", kInt}});
    case L::UserTypes:
        return layout({{"TYPE_CAT", kText},
                       {"TYPE_SCHEM", kText},
                       {"TYPE_NAME", kText},
                       {"CLASS_NAME", kText},
                       {"DATA_TYPE", kSmall},
                       {"REMARKS", kText}});
    }
    // A value that no case matches yields a layout with no columns.
    return {};
}

// Cache keys keep the arguments apart even when one of them holds the separator.
QString cacheKey(const char *listing, std::initializer_list<QString> args)
{
    QString key = QString::fromLatin1(listing);
    for (const QString &a : args)
        key += u'\x1F' + QString::number(a.size()) + u':' + a;
    return key;
}
} // namespace

// The connection is held by reference, so it must outlive this object; the URL is kept by value.
TAbstractDatabaseMetadata::TAbstractDatabaseMetadata(TAbstractConnection &connection, TURL url)
    : m_connection(connection), m_url(std::move(url))
{}

TAbstractDatabaseMetadata::~TAbstractDatabaseMetadata() = default;

// Creation waits for the first call, so a derived class's CreateDatabaseInfo override takes
// effect; a call from the constructor would reach only the base version. Later calls return the
// same object.
TAbstractDatabaseInfo &TAbstractDatabaseMetadata::GetDatabaseInfo()
{
    if (!m_info)
        m_info = CreateDatabaseInfo();
    return *m_info;
}

std::unique_ptr<TAbstractDatabaseInfo> TAbstractDatabaseMetadata::CreateDatabaseInfo()
{
    return std::make_unique<TAbstractDatabaseInfo>();
}

// A new convertor is built on each call from the current quote string.
TIdentifierConvertor TAbstractDatabaseMetadata::GetIdentifierConvertor()
{
    return TIdentifierConvertor(GetDatabaseInfo().GetIdentifierQuoteString());
}

// Delegates to ExtractQuote of a convertor built from GetIdentifierQuoteString, so overriding the
// quote string changes what gets stripped.
QString TAbstractDatabaseMetadata::UnquoteObjectName(const QString &name)
{
    return GetIdentifierConvertor().ExtractQuote(name);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ConstructVirtualResultSet(
    TMetadataListing listing) const
{
    // Each call builds a fresh, empty result set with the listing's layout, empty SQL text, a null
    // third argument and the connection's settings.
    return std::make_shared<TVirtualResultSet>(layoutOf(listing), QString(), nullptr, m_connection.GetConSettings());
}

// On a miss, list runs exactly once and its result is stored under the key. If list throws,
// nothing is inserted and the next call tries again. Hit or miss, the caller gets Clone() of the
// stored set, never the stored set itself.
template<typename F>
TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::Cached(const QString &key, F &&list)
{
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        it = m_cache.insert(key, list());
    return it.value()->Clone();
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::GetTables(const QString &catalog,
                                                                          const QString &schemaPattern,
                                                                          const QString &tableNamePattern,
                                                                          const QStringList &types)
{
    // The type list becomes one argument by joining with \x1E, so order matters: {"TABLE","VIEW"}
    // and {"VIEW","TABLE"} are cached apart.
    return Cached(cacheKey("tables", {catalog, schemaPattern, tableNamePattern, types.join(u'\x1E')}),
                  [&] { return ListTables(catalog, schemaPattern, tableNamePattern, types); });
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::GetSchemas()
{
    // A listing with no arguments uses its bare name as the key.
    return Cached(cacheKey("schemas", {}), [&] { return ListSchemas(); });
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::GetTableTypes()
{
    return Cached(cacheKey("tabletypes", {}), [&] { return ListTableTypes(); });
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::GetColumns(const QString &catalog,
                                                                           const QString &schemaPattern,
                                                                           const QString &tableNamePattern,
                                                                           const QString &columnNamePattern)
{
    // The column pattern is the fourth argument, so each pattern, empty included, gets its own
    // entry.
    return Cached(cacheKey("columns", {catalog, schemaPattern, tableNamePattern, columnNamePattern}),
                  [&] { return ListColumns(catalog, schemaPattern, tableNamePattern, columnNamePattern); });
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::GetPrimaryKeys(const QString &catalog,
                                                                               const QString &schema,
                                                                               const QString &table)
{
    // Each listing keys on its own name, so the same catalog, schema and table never share an
    // entry across listings.
    return Cached(cacheKey("primarykeys", {catalog, schema, table}),
                  [&] { return ListPrimaryKeys(catalog, schema, table); });
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::GetImportedKeys(const QString &catalog,
                                                                                const QString &schema,
                                                                                const QString &table)
{
    return Cached(cacheKey("importedkeys", {catalog, schema, table}),
                  [&] { return ListImportedKeys(catalog, schema, table); });
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::GetIndexInfo(const QString &catalog,
                                                                             const QString &schema,
                                                                             const QString &table, bool unique,
                                                                             bool approximate)
{
    // Booleans become "1" or "0" in the key, so each combination of unique and approximate is
    // cached apart.
    return Cached(
        cacheKey("indexinfo", {catalog, schema, table, QString::number(unique), QString::number(approximate)}),
        [&] { return ListIndexInfo(catalog, schema, table, unique, approximate); });
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::GetBestRowIdentifier(const QString &catalog,
                                                                                     const QString &schema,
                                                                                     const QString &table, int scope,
                                                                                     bool nullable)
{
    // Scope is keyed as decimal text. Nullable is part of the key even though the base listing
    // ignores it.
    return Cached(cacheKey("bestrow", {catalog, schema, table, QString::number(scope), QString::number(nullable)}),
                  [&] { return ListBestRowIdentifier(catalog, schema, table, scope, nullable); });
}

// The base listings ignore their arguments and return empty sets with the right layout; a derived
// class overrides each listing it can answer.
TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListTables(const QString &, const QString &,
                                                                           const QString &, const QStringList &)
{
    return ConstructVirtualResultSet(TMetadataListing::Tables);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListSchemas()
{
    return ConstructVirtualResultSet(TMetadataListing::Schemas);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListCatalogs()
{
    return ConstructVirtualResultSet(TMetadataListing::Catalogs);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListTableTypes()
{
    return ConstructVirtualResultSet(TMetadataListing::TableTypes);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListColumns(const QString &, const QString &,
                                                                            const QString &, const QString &)
{
    return ConstructVirtualResultSet(TMetadataListing::Columns);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListTablePrivileges(const QString &, const QString &,
                                                                                    const QString &)
{
    return ConstructVirtualResultSet(TMetadataListing::TablePrivileges);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListColumnPrivileges(const QString &, const QString &,
                                                                                     const QString &, const QString &)
{
    return ConstructVirtualResultSet(TMetadataListing::ColumnPrivileges);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListPrimaryKeys(const QString &, const QString &,
                                                                                const QString &)
{
    return ConstructVirtualResultSet(TMetadataListing::PrimaryKeys);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListImportedKeys(const QString &, const QString &,
                                                                                 const QString &)
{
    return ConstructVirtualResultSet(TMetadataListing::ImportedKeys);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListExportedKeys(const QString &, const QString &,
                                                                                 const QString &)
{
    return ConstructVirtualResultSet(TMetadataListing::ExportedKeys);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListCrossReference(const QString &, const QString &,
                                                                                   const QString &, const QString &,
                                                                                   const QString &, const QString &)
{
    return ConstructVirtualResultSet(TMetadataListing::CrossReference);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListIndexInfo(const QString &, const QString &,
                                                                              const QString &, bool, bool)
{
    return ConstructVirtualResultSet(TMetadataListing::IndexInfo);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListProcedures(const QString &, const QString &,
                                                                               const QString &)
{
    return ConstructVirtualResultSet(TMetadataListing::Procedures);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListProcedureColumns(const QString &, const QString &,
                                                                                     const QString &, const QString &)
{
    return ConstructVirtualResultSet(TMetadataListing::ProcedureColumns);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListVersionColumns(const QString &, const QString &,
                                                                                   const QString &)
{
    return ConstructVirtualResultSet(TMetadataListing::VersionColumns);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListTypeInfo()
{
    return ConstructVirtualResultSet(TMetadataListing::TypeInfo);
}

TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListUserTypes(const QString &, const QString &,
                                                                              const QString &, const QList<int> &)
{
    return ConstructVirtualResultSet(TMetadataListing::UserTypes);
}

// Builds one row per primary-key column from the GetPrimaryKeys and GetColumns results and ignores
// nullable. Both calls go through the cache, so a class that overrides only ListPrimaryKeys and
// ListColumns gets this listing too.
TAbstractDatabaseMetadata::ResultSet TAbstractDatabaseMetadata::ListBestRowIdentifier(const QString &catalog,
                                                                                      const QString &schema,
                                                                                      const QString &table, int scope,
                                                                                      bool)
{
    auto result = ConstructVirtualResultSet(TMetadataListing::BestRowIdentifier);
    const auto keys = GetPrimaryKeys(catalog, schema, table);
    // The column listing is taken once before the loop and scanned again for each key column, so
    // it is listed at most once per call, and not at all when already cached.
    const auto columns = GetColumns(catalog, schema, table, QString());
    while (keys->Next()) {
        const QString name = keys->GetUnicodeStringByName(u"COLUMN_NAME"_s);
        // Fields not written below stay as the insert row leaves them. A key column with no
        // matching column row still gets a row, holding only SCOPE, COLUMN_NAME and PSEUDO_COLUMN.
        result->MoveToInsertRow();
        result->UpdateInt(1, scope);
        result->UpdateUnicodeString(2, name);
        result->UpdateInt(8, 1); // not a pseudo column
        // Rewinding for every key column is needed because the previous scan stopped at its match.
        // Example: for keys ID and CODE, ID stops at its own row, and BeforeFirst lets CODE search
        // again from the start.
        columns->BeforeFirst();
        while (columns->Next()) {
            // Names match without regard to case, and the first match wins.
            if (columns->GetUnicodeStringByName(u"COLUMN_NAME"_s).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // DATA_TYPE goes through the int getter; the other four columns are passed on as
            // values.
            result->UpdateInt(3, columns->GetIntByName(u"DATA_TYPE"_s));
            result->UpdateValue(4, columns->GetValueByName(u"TYPE_NAME"_s));
            result->UpdateValue(5, columns->GetValueByName(u"COLUMN_SIZE"_s));
            result->UpdateValue(6, columns->GetValueByName(u"BUFFER_LENGTH"_s));
            result->UpdateValue(7, columns->GetValueByName(u"DECIMAL_DIGITS"_s));
            break;
        }
        // One row is inserted per key column, whether or not a column matched.
        result->InsertRow();
    }
    // Rewinds so the caller's first Next returns the first row; rows follow the order of the
    // primary-key listing.
    result->BeforeFirst();
    return result;
}

} // namespace dbc
