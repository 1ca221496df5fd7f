/*
 * Builds the provider's OLE DB schema rowsets from a SQLite database's catalog. jetSchemaRowset
 * maps a schema GUID to one builder function and wraps the caller's restriction values in
 * Restrictions, which each builder queries by position to filter what it reports. Each builder
 * declares its output columns through Builder, which fixes their sizes and flags, then appends one
 * row of OleVariant cells per matching table, column, key column or index column, and hands back
 * the finished read-only rowset. jetSchemas lists the same seven schemas with a mask whose set
 * bits line up with the restriction positions each builder reads: tables reads 0 to 3 and has 0xF,
 * indexes reads 0 to 4 and has 0x1F. The foreign-key and procedure rowsets carry their columns but
 * never any rows.
 */
#include "platform/ado/jet/jetschema.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetcatalog.h"

#include <sqlite3.h>

#include <algorithm>
#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

namespace {

constexpr qint64 kNameSize = 128; // Jet's longest object name, with room
// Defined size given to every adLongVarWChar column of the rowsets built here.
constexpr qint64 kTextSize = 255;
constexpr quint32 kIndexTypeBtree = 1;    // DBPROPVAL_IT_BTREE
constexpr qint16 kCollationAscending = 1; // DB_COLLATION_ASC
constexpr qint16 kCollationDescending = 2;
constexpr qint32 kNullsDisallow = 1; // DBPROPVAL_IN_DISALLOWNULL
constexpr qint32 kNullsAllow = 0;

// One output column as listed in a Builder's initializer: its name and ADO type, from which the
// constructor derives size and flags.
struct Col
{
    const char *name;
    DataType type;
};

/// A rowset under construction; every column read-only, nullable.
class Builder final
{
public:
    // Sets each column's defined size from its type: adVarWChar gets kNameSize (128),
    // adLongVarWChar kTextSize (255), adGUID 16, and any type not listed, such as adDate or
    // adUnsignedBigInt, falls to 8.
    explicit Builder(std::initializer_list<Col> columns)
    {
        for (const Col &c : columns) {
            ColumnInfo info;
            info.name = QString::fromLatin1(c.name);
            info.type = c.type;
            switch (c.type) {
            case adVarWChar: info.definedSize = kNameSize; break;
            case adLongVarWChar: info.definedSize = kTextSize; break;
            case adBoolean:
            case adSmallInt:
            case adUnsignedSmallInt: info.definedSize = 2; break;
            case adInteger:
            case adUnsignedInt: info.definedSize = 4; break;
            case adGUID: info.definedSize = 16; break;
            default: info.definedSize = 8; break;
            }
            // Every column is nullable; only the two text types lack the fixed-length flag, so an
            // adInteger column ends up nullable, maybe-null and fixed-length.
            info.flags = dbColumnFlagIsNullable | dbColumnFlagMaybeNull
                         | (c.type == adVarWChar || c.type == adLongVarWChar ? 0u : quint32(dbColumnFlagIsFixedLength));
            // No schema column maps to a base table or column, and none is an autoincrement or key
            // column.
            info.properties = {{u"BASECOLUMNNAME"_s, OleVariant::null()},
                               {u"BASETABLENAME"_s, OleVariant::null()},
                               {u"ISAUTOINCREMENT"_s, OleVariant::fromBool(false)},
                               {u"KEYCOLUMN"_s, OleVariant::fromBool(false)}};
            m_rowset->columns.push_back(std::move(info));
        }
    }

    // Cells must come one per column, in the order the constructor declared; the count is checked
    // only by the assertion, which is gone in release builds.
    void row(const std::vector<OleVariant> &cells)
    {
        Q_ASSERT(cells.size() == m_rowset->columns.size());
        for (const OleVariant &v : cells)
            m_rowset->appendVariant(v);
    }
    // Moves the rowset out, leaving the Builder empty, so it is called once, after the last row.
    std::shared_ptr<const Rowset> done() { return std::move(m_rowset); }

private:
    // Created with the Builder, so columns are added to a live rowset from the constructor on.
    std::shared_ptr<Rowset> m_rowset = std::make_shared<Rowset>();
};

// A null QString becomes a null cell, but an empty non-null string stays an empty string cell.
OleVariant text(const QString &s)
{
    return s.isNull() ? OleVariant::null() : OleVariant::fromString(s);
}
OleVariant boolean(bool b)
{
    return OleVariant::fromBool(b);
}
// Truncates to 16 bits; callers pass ADO type codes, precisions and the B-tree index type.
OleVariant ui2(int v)
{
    return OleVariant::fromUI2(quint16(v));
}
// Truncates to 32 bits; callers pass ordinals, lengths, sizes and column flags.
OleVariant ui4(qint64 v)
{
    return OleVariant::fromUI4(quint32(v));
}
OleVariant i2(int v)
{
    return OleVariant::fromI2(qint16(v));
}
OleVariant i4(qint32 v)
{
    return OleVariant::fromI4(v);
}
// The one null cell shared by every builder for columns this provider never fills.
const OleVariant kNull = OleVariant::null();

/// Restriction i of a request, or nothing when it does not restrict.
class Restrictions final
{
public:
    // Keeps only a reference, so the vector must outlive this object; jetSchemaRowset holds both
    // for the duration of one call.
    explicit Restrictions(const std::vector<OleVariant> &values) : m_values(values) {}
    // Positions past the end of the list and empty or null values leave that position open, so a
    // shorter request restricts less.
    bool restricts(size_t i) const { return i < m_values.size() && !m_values[i].isEmptyOrNull(); }
    /// A name restriction: unrestricted, or equal without regard to letter case. Null never matches
    /// a given restriction (Jet has no catalogs or schemas).
    bool matches(size_t i, const QString &value) const
    {
        if (!restricts(i))
            return true;
        return !value.isNull() && value.compare(m_values[i].toString(), Qt::CaseInsensitive) == 0;
    }
    // A restriction that cannot be read as an integer matches no value at all.
    bool matchesNumber(size_t i, qint64 value) const
    {
        if (!restricts(i))
            return true;
        bool ok = false;
        const qint64 want = m_values[i].toInt64(&ok);
        return ok && want == value;
    }
    // An unrestricted position matches either value; otherwise the restriction's boolean
    // conversion must equal value.
    bool matchesBool(size_t i, bool value) const { return !restricts(i) || m_values[i].toBool() == value; }
    // True only when neither position first nor first + 1 restricts; any catalog or schema
    // restriction therefore yields an empty rowset.
    bool catalogAndSchemaMatch(size_t first) const { return !restricts(first) && !restricts(first + 1); }

private:
    const std::vector<OleVariant> &m_values;
};

// Every column is reported as may-defer and write-unknown; length, nullability and long flags are
// added by type, and a Counter is never nullable even when notNull is false.
quint32 columnFlags(const TableColumn &c)
{
    quint32 flags = dbColumnFlagMayDefer | dbColumnFlagWriteUnknown;
    if (isFixedLength(c.type.type))
        flags |= dbColumnFlagIsFixedLength;
    if (!c.notNull && c.type.type != JetType::Counter)
        flags |= dbColumnFlagIsNullable | dbColumnFlagMaybeNull;
    if (isLong(c.type.type))
        flags |= dbColumnFlagIsLong;
    return flags;
}

/// The user tables and views a TABLE_NAME restriction leaves, in name order.
std::vector<TableEntry> restrictedTables(sqlite3 *db, const Restrictions &r, size_t tableIndex)
{
    std::vector<TableEntry> out;
    for (TableEntry &t : listTables(db))
        if (r.matches(tableIndex, t.name))
            out.push_back(std::move(t));
    return out;
}

// SQL NULL yields a null QString, which text() turns into a null cell; the byte count keeps text
// past any embedded zero byte.
QString columnTextAt(sqlite3_stmt *stmt, int i)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt, i)) : QString();
}

// Restriction positions: 0 catalog, 1 schema, 2 table name, 3 table type.
std::shared_ptr<const Rowset> tablesRowset(sqlite3 *db, const Restrictions &r)
{
    Builder b({{"TABLE_CATALOG", adVarWChar},
               {"TABLE_SCHEMA", adVarWChar},
               {"TABLE_NAME", adVarWChar},
               {"TABLE_TYPE", adVarWChar},
               {"TABLE_GUID", adGUID},
               {"DESCRIPTION", adLongVarWChar},
               {"TABLE_PROPID", adUnsignedInt},
               {"DATE_CREATED", adDate},
               {"DATE_MODIFIED", adDate}});
    if (!r.catalogAndSchemaMatch(0))
        return b.done();
    auto tables = restrictedTables(db, r, 2);
    // The stable sort groups rows by type string while keeping the incoming order within each
    // type.
    std::stable_sort(tables.begin(), tables.end(),
                     [](const TableEntry &a, const TableEntry &c) { return a.type < c.type; });
    for (const TableEntry &t : tables)
        if (r.matches(3, t.type))
            b.row({kNull, kNull, text(t.name), text(t.type), kNull, kNull, kNull, kNull, kNull});
    return b.done();
}

// Restriction positions: 0 catalog, 1 schema, 2 table name, 3 column name.
std::shared_ptr<const Rowset> columnsRowset(sqlite3 *db, const Restrictions &r)
{
    Builder b({{"TABLE_CATALOG", adVarWChar},
               {"TABLE_SCHEMA", adVarWChar},
               {"TABLE_NAME", adVarWChar},
               {"COLUMN_NAME", adVarWChar},
               {"COLUMN_GUID", adGUID},
               {"COLUMN_PROPID", adUnsignedInt},
               {"ORDINAL_POSITION", adUnsignedInt},
               {"COLUMN_HASDEFAULT", adBoolean},
               {"COLUMN_DEFAULT", adLongVarWChar},
               {"COLUMN_FLAGS", adUnsignedInt},
               {"IS_NULLABLE", adBoolean},
               {"DATA_TYPE", adUnsignedSmallInt},
               {"TYPE_GUID", adGUID},
               {"CHARACTER_MAXIMUM_LENGTH", adUnsignedInt},
               {"CHARACTER_OCTET_LENGTH", adUnsignedInt},
               {"NUMERIC_PRECISION", adUnsignedSmallInt},
               {"NUMERIC_SCALE", adSmallInt},
               {"DATETIME_PRECISION", adUnsignedInt},
               {"CHARACTER_SET_CATALOG", adVarWChar},
               {"CHARACTER_SET_SCHEMA", adVarWChar},
               {"CHARACTER_SET_NAME", adVarWChar},
               {"COLLATION_CATALOG", adVarWChar},
               {"COLLATION_SCHEMA", adVarWChar},
               {"COLLATION_NAME", adVarWChar},
               {"DOMAIN_CATALOG", adVarWChar},
               {"DOMAIN_SCHEMA", adVarWChar},
               {"DOMAIN_NAME", adVarWChar},
               {"DESCRIPTION", adLongVarWChar}});
    if (!r.catalogAndSchemaMatch(0))
        return b.done();
    for (const TableEntry &t : restrictedTables(db, r, 2)) {
        const auto columns = tableColumns(db, t.name);
        // The ordinal is the column's place among all of the table's columns, so it stays the same
        // when the column-name restriction skips others.
        for (size_t i = 0; i < columns.size(); ++i) {
            const TableColumn &c = columns[i];
            if (!r.matches(3, c.name))
                continue;
            const JetType type = c.type.type;
            const bool textual = type == JetType::Text || type == JetType::Memo;
            // Numeric covers the fixed-length types except date and yes/no; only these report a
            // precision.
            const bool numeric = isFixedLength(type) && type != JetType::DateTime && type != JetType::YesNo;
            // Only Text, Memo and Binary have a length; zero makes both length cells null.
            const qint64 maxLength = textual || type == JetType::Binary ? definedSizeOf(c.type) : 0;
            // Text lengths double for the octet length, two bytes per character: a text column of
            // defined size 50 reports 50 and 100, while binary reports the same number twice.
            // Currency alone gets scale 4 and DateTime alone precision 0.
            b.row({kNull,
                   kNull,
                   text(t.name),
                   text(c.name),
                   kNull,
                   kNull,
                   ui4(qint64(i + 1)),
                   boolean(!c.jetDefault.isEmpty()),
                   c.jetDefault.isEmpty() ? kNull : text(c.jetDefault),
                   ui4(columnFlags(c)),
                   boolean(!c.notNull && type != JetType::Counter),
                   ui2(adoTypeOf(type)),
                   kNull,
                   maxLength ? ui4(maxLength) : kNull,
                   maxLength ? ui4(textual ? maxLength * 2 : maxLength) : kNull,
                   numeric ? ui2(precisionOf(type)) : kNull,
                   type == JetType::Currency ? i2(4) : kNull,
                   type == JetType::DateTime ? ui4(0) : kNull,
                   kNull,
                   kNull,
                   kNull,
                   kNull,
                   kNull,
                   kNull,
                   kNull,
                   kNull,
                   kNull,
                   kNull});
        }
    }
    return b.done();
}

// Restriction positions: 0 catalog, 1 schema, 2 table name; every key is named PrimaryKey.
std::shared_ptr<const Rowset> primaryKeysRowset(sqlite3 *db, const Restrictions &r)
{
    Builder b({{"TABLE_CATALOG", adVarWChar},
               {"TABLE_SCHEMA", adVarWChar},
               {"TABLE_NAME", adVarWChar},
               {"COLUMN_NAME", adVarWChar},
               {"COLUMN_GUID", adGUID},
               {"COLUMN_PROPID", adUnsignedInt},
               {"ORDINAL", adUnsignedInt},
               {"PK_NAME", adVarWChar}});
    if (!r.catalogAndSchemaMatch(0))
        return b.done();
    for (const TableEntry &t : restrictedTables(db, r, 2)) {
        auto columns = tableColumns(db, t.name);
        // Non-key columns have pkOrdinal 0, so the stable sort puts them first, where the loop
        // skips them, and the key columns follow in key order.
        std::stable_sort(columns.begin(), columns.end(),
                         [](const TableColumn &a, const TableColumn &c) { return a.pkOrdinal < c.pkOrdinal; });
        for (const TableColumn &c : columns)
            if (c.pkOrdinal > 0)
                b.row(
                    {kNull, kNull, text(t.name), text(c.name), kNull, kNull, ui4(c.pkOrdinal), text(u"PrimaryKey"_s)});
    }
    return b.done();
}

// Restriction positions: 0 catalog, 1 schema, 2 index name, 3 index type, 4 table name; one row is
// produced per column of each index.
std::shared_ptr<const Rowset> indexesRowset(sqlite3 *db, const Restrictions &r)
{
    Builder b({{"TABLE_CATALOG", adVarWChar},
               {"TABLE_SCHEMA", adVarWChar},
               {"TABLE_NAME", adVarWChar},
               {"INDEX_CATALOG", adVarWChar},
               {"INDEX_SCHEMA", adVarWChar},
               {"INDEX_NAME", adVarWChar},
               {"PRIMARY_KEY", adBoolean},
               {"UNIQUE", adBoolean},
               {"CLUSTERED", adBoolean},
               {"TYPE", adUnsignedSmallInt},
               {"FILL_FACTOR", adInteger},
               {"INITIAL_SIZE", adInteger},
               {"NULLS", adInteger},
               {"SORT_BOOKMARKS", adBoolean},
               {"AUTO_UPDATE", adBoolean},
               {"NULL_COLLATION", adInteger},
               {"ORDINAL_POSITION", adUnsignedInt},
               {"COLUMN_NAME", adVarWChar},
               {"COLUMN_GUID", adGUID},
               {"COLUMN_PROPID", adUnsignedInt},
               {"COLLATION", adSmallInt},
               {"CARDINALITY", adUnsignedBigInt},
               {"PAGES", adInteger},
               {"FILTER_CONDITION", adVarWChar},
               {"INTEGRATED", adBoolean}});
    // Every index is reported as a B-tree, so a type restriction asking for any other type leaves
    // nothing.
    if (!r.catalogAndSchemaMatch(0) || !r.matchesNumber(3, kIndexTypeBtree))
        return b.done();
    // Filters on the reported name, so a primary key index is matched as PrimaryKey rather than by
    // SQLite's own name; primary rows disallow nulls, others allow them.
    auto add = [&](const QString &table, const QString &index, bool primary, bool unique, int ordinal,
                   const QString &column, bool descending) {
        if (!r.matches(2, index))
            return;
        b.row({kNull,
               kNull,
               text(table),
               kNull,
               kNull,
               text(index),
               boolean(primary),
               boolean(unique),
               boolean(false),
               ui2(kIndexTypeBtree),
               kNull,
               kNull,
               i4(primary ? kNullsDisallow : kNullsAllow),
               boolean(false),
               boolean(true),
               kNull,
               ui4(ordinal),
               text(column),
               kNull,
               kNull,
               i2(descending ? kCollationDescending : kCollationAscending),
               kNull,
               kNull,
               kNull,
               boolean(true)});
    };
    // Both statements are prepared once and reset and rebound for each table and each index.
    const StmtPtr list = prepareStatement(db,
                                          "SELECT name, \"unique\", origin FROM pragma_index_list(?1) ORDER BY name");
    // key = 1 keeps only the index's own key columns, not the extra ones xinfo also lists, and
    // seqno keeps their order in the index.
    const StmtPtr info = prepareStatement(
        db, "SELECT name, \"desc\" FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno");
    for (const TableEntry &t : restrictedTables(db, r, 4)) {
        // Views have no indexes and are skipped.
        if (t.type == u"VIEW"_s)
            continue;
        const QByteArray table = t.name.toUtf8();
        sqlite3_reset(list.get());
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the QByteArray need not outlive the
        // binding.
        sqlite3_bind_text(list.get(), 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
        bool hasPrimaryIndex = false;
        while (stepRow(list.get())) {
            const QString sqliteName = columnTextAt(list.get(), 0);
            const bool unique = sqlite3_column_int(list.get(), 1) != 0;
            // Origin "pk" marks the index SQLite built for a PRIMARY KEY clause; it is reported
            // under the name PrimaryKey.
            const bool primary = columnTextAt(list.get(), 2) == u"pk"_s;
            hasPrimaryIndex = hasPrimaryIndex || primary;
            const QString name = primary ? u"PrimaryKey"_s : sqliteName;
            const QByteArray indexName = sqliteName.toUtf8();
            sqlite3_reset(info.get());
            sqlite3_bind_text(info.get(), 1, indexName.constData(), int(indexName.size()), SQLITE_TRANSIENT);
            // Ordinals count from 1 within each index.
            int ordinal = 0;
            while (stepRow(info.get()))
                add(t.name, name, primary, unique, ++ordinal, columnTextAt(info.get(), 0),
                    sqlite3_column_int(info.get(), 1) != 0);
        }
        // An INTEGER PRIMARY KEY is the rowid itself and has no index of its own in SQLite.
        if (!hasPrimaryIndex)
            for (const TableColumn &c : tableColumns(db, t.name))
                if (c.pkOrdinal > 0)
                    add(t.name, u"PrimaryKey"_s, true, true, c.pkOrdinal, c.name, false);
    }
    return b.done();
}

// Only the column layout is returned; restrictions are not consulted and there are never any rows.
std::shared_ptr<const Rowset> foreignKeysRowset()
{
    Builder b({{"PK_TABLE_CATALOG", adVarWChar},
               {"PK_TABLE_SCHEMA", adVarWChar},
               {"PK_TABLE_NAME", adVarWChar},
               {"PK_COLUMN_NAME", adVarWChar},
               {"PK_COLUMN_GUID", adGUID},
               {"PK_COLUMN_PROPID", adUnsignedInt},
               {"FK_TABLE_CATALOG", adVarWChar},
               {"FK_TABLE_SCHEMA", adVarWChar},
               {"FK_TABLE_NAME", adVarWChar},
               {"FK_COLUMN_NAME", adVarWChar},
               {"FK_COLUMN_GUID", adGUID},
               {"FK_COLUMN_PROPID", adUnsignedInt},
               {"ORDINAL", adUnsignedInt},
               {"UPDATE_RULE", adVarWChar},
               {"DELETE_RULE", adVarWChar},
               {"PK_NAME", adVarWChar},
               {"FK_NAME", adVarWChar},
               {"DEFERRABILITY", adSmallInt}});
    return b.done();
}

// Only the column layout is returned; restrictions are not consulted and there are never any rows.
std::shared_ptr<const Rowset> proceduresRowset()
{
    Builder b({{"PROCEDURE_CATALOG", adVarWChar},
               {"PROCEDURE_SCHEMA", adVarWChar},
               {"PROCEDURE_NAME", adVarWChar},
               {"PROCEDURE_TYPE", adSmallInt},
               {"PROCEDURE_DEFINITION", adLongVarWChar},
               {"DESCRIPTION", adLongVarWChar},
               {"DATE_CREATED", adDate},
               {"DATE_MODIFIED", adDate}});
    return b.done();
}

// Restriction positions: 0 data type, 1 best match; one row per entry of kTypes that passes both.
std::shared_ptr<const Rowset> providerTypesRowset(const Restrictions &r)
{
    Builder b({{"TYPE_NAME", adVarWChar},       {"DATA_TYPE", adUnsignedSmallInt},
               {"COLUMN_SIZE", adUnsignedInt},  {"LITERAL_PREFIX", adVarWChar},
               {"LITERAL_SUFFIX", adVarWChar},  {"CREATE_PARAMS", adVarWChar},
               {"IS_NULLABLE", adBoolean},      {"CASE_SENSITIVE", adBoolean},
               {"SEARCHABLE", adUnsignedInt},   {"UNSIGNED_ATTRIBUTE", adBoolean},
               {"FIXED_PREC_SCALE", adBoolean}, {"AUTO_UNIQUE_VALUE", adBoolean},
               {"LOCAL_TYPE_NAME", adVarWChar}, {"MINIMUM_SCALE", adSmallInt},
               {"MAXIMUM_SCALE", adSmallInt},   {"GUID", adGUID},
               {"TYPELIB", adVarWChar},         {"VERSION", adVarWChar},
               {"IS_LONG", adBoolean},          {"BEST_MATCH", adBoolean},
               {"IS_FIXEDLENGTH", adBoolean}});
    constexpr quint32 kSearchable = 4;    // DB_SEARCHABLE
    constexpr quint32 kAllExceptLike = 3; // DB_ALL_EXCEPT_LIKE
    constexpr quint32 kLikeOnly = 2;      // DB_LIKE_ONLY
    struct TypeRow
    {
        const char *name;
        JetType type;
        const char *prefix;
        const char *suffix;
        const char *params;
        quint32 searchable;
        bool autoUnique;
    };
    // Each entry carries the literal prefix and suffix a value of that type takes in SQL text;
    // LongBinary has a prefix but no suffix.
    static constexpr TypeRow kTypes[] = {
        {"Long", JetType::Long, nullptr, nullptr, nullptr, kAllExceptLike, false},
        {"Counter", JetType::Counter, nullptr, nullptr, nullptr, kAllExceptLike, true},
        {"Double", JetType::Double, nullptr, nullptr, nullptr, kAllExceptLike, false},
        {"Currency", JetType::Currency, nullptr, nullptr, nullptr, kAllExceptLike, false},
        {"DateTime", JetType::DateTime, "#", "#", nullptr, kAllExceptLike, false},
        {"Bit", JetType::YesNo, nullptr, nullptr, nullptr, kAllExceptLike, false},
        {"VarChar", JetType::Text, "'", "'", "max length", kSearchable, false},
        {"LongText", JetType::Memo, "'", "'", nullptr, kLikeOnly, false},
        {"LongBinary", JetType::Binary, "0x", nullptr, nullptr, kLikeOnly, false},
    };
    // A null pointer in the table becomes a null cell.
    auto opt = [](const char *s) { return s ? OleVariant::fromString(QString::fromLatin1(s)) : kNull; };
    for (const TypeRow &t : kTypes) {
        const DataType ado = adoTypeOf(t.type);
        // Best match is the inverse of autoUnique, so Counter is the only type that is not a best
        // match, and restricting position 1 to true drops it.
        if (!r.matchesNumber(0, ado) || !r.matchesBool(1, !t.autoUnique))
            continue;
        // Text is sized at its 255-character maximum so definedSizeOf gives the type's largest
        // size; the other types pass 0.
        const ColumnType type{t.type, t.type == JetType::Text ? 255 : 0};
        // Numeric types report their precision as the column size; DateTime, Bit, text and binary
        // report their defined size.
        const qint64 size = isFixedLength(t.type) && t.type != JetType::DateTime && t.type != JetType::YesNo
                                ? precisionOf(t.type)
                                : definedSizeOf(type);
        // Only Currency has fixed precision and scale, with 4 as both the minimum and maximum
        // scale.
        b.row({opt(t.name),
               ui2(ado),
               ui4(size),
               opt(t.prefix),
               opt(t.suffix),
               opt(t.params),
               boolean(true),
               boolean(false),
               ui4(t.searchable),
               boolean(false),
               boolean(t.type == JetType::Currency),
               boolean(t.autoUnique),
               opt(t.name),
               t.type == JetType::Currency ? i2(4) : kNull,
               t.type == JetType::Currency ? i2(4) : kNull,
               kNull,
               kNull,
               kNull,
               boolean(isLong(t.type)),
               boolean(!t.autoUnique),
               boolean(isFixedLength(t.type))});
    }
    return b.done();
}

} // namespace

// Lists exactly the schemas jetSchemaRowset handles, each with its restriction mask.
std::vector<SchemaInfo> jetSchemas()
{
    return {
        {schemaGuid(adSchemaTables), 0xF},        {schemaGuid(adSchemaColumns), 0xF},
        {schemaGuid(adSchemaPrimaryKeys), 0x7},   {schemaGuid(adSchemaIndexes), 0x1F},
        {schemaGuid(adSchemaForeignKeys), 0x3F},  {schemaGuid(adSchemaProcedures), 0xF},
        {schemaGuid(adSchemaProviderTypes), 0x3},
    };
}

// Any schema not handled by the switch reaches the throw with kENotImpl instead of returning a
// rowset.
std::shared_ptr<const Rowset> jetSchemaRowset(sqlite3 *db, const QUuid &schema,
                                              const std::vector<OleVariant> &restrictions)
{
    const Restrictions r(restrictions);
    switch (schemaFromGuid(schema)) {
    case adSchemaTables: return tablesRowset(db, r);
    case adSchemaColumns: return columnsRowset(db, r);
    case adSchemaPrimaryKeys: return primaryKeysRowset(db, r);
    case adSchemaIndexes: return indexesRowset(db, r);
    case adSchemaForeignKeys: return foreignKeysRowset();
    case adSchemaProcedures: return proceduresRowset();
    case adSchemaProviderTypes: return providerTypesRowset(r);
    default: break;
    }
    throw OleError(u"Object or provider is not capable of performing requested operation."_s, kENotImpl);
}

} // namespace ado::jet
