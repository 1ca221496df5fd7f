/*
 * An in-memory SQL engine for tests. MemDriver hands out MemConnections that all share one
 * Database, and each connection makes MemStatements that tokenize their SQL with a small Parser
 * and run it directly against the Database's tables. Queries copy the matching rows into a
 * MemResultSet, which is wrapped in a TCachedResultSet whose MemResolver gets identities by
 * issuing SELECT @@IDENTITY back through the connection. Writes insert, change or delete rows in
 * place. Every executed statement is appended to Database::Log with its parameters, and writes can
 * first be refused by the Fail hook. MemMetadata answers column and primary-key listings from the
 * same tables.
 */
#include "memdriver.h"

#include "platform/dbc/cachedresultset.h"
#include "platform/dbc/clientvariantmanager.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/rowaccessor.h"
#include "platform/dbc/tokenizer.h"
#include "platform/dbc/virtualresultset.h"

using namespace Qt::Literals::StringLiterals;
using namespace dbc;

namespace testdb {

namespace {
// Tokens without blanks and comments, consumed left to right.
class Parser
{
public:
    // Whitespace and comment tokens are dropped here, so every later Peek, Accept and Name sees
    // only meaningful tokens, starting from m_pos 0.
    explicit Parser(const QString &sql)
    {
        for (const auto &t : TTokenizer().Tokenize(sql)) {
            if (t.Type != TTokenType::ttWhitespace && t.Type != TTokenType::ttComment)
                m_tokens.push_back(t);
        }
    }
    bool AtEnd() const { return m_pos >= m_tokens.size(); }
    // The comparison ignores case, and it is false at the end, so Accept and Expect never index
    // past the token list.
    bool Peek(const QString &word) const
    {
        return !AtEnd() && m_tokens[m_pos].Value.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool Accept(const QString &word)
    {
        if (!Peek(word))
            return false;
        ++m_pos;
        return true;
    }
    // Parsing stops at the first unexpected token with an EZSQLException that names the expected
    // word; nothing is skipped.
    void Expect(const QString &word)
    {
        if (!Accept(word))
            throw EZSQLException(u"memtest: expected "_s + word);
    }
    // Returns the next identifier and consumes it. A plain token is unquoted by the tokenizer. A
    // bracketed name is rebuilt from the tokens between the brackets.
    QString Name()
    {
        if (AtEnd())
            throw EZSQLException(u"memtest: name expected"_s);
        // The tokenizer yields "[" and "]" as separate tokens. The loop joins everything up to
        // "]", and Expect throws if the closing bracket never comes.
        if (m_tokens[m_pos].Value == u"["_s) { // [name] as separate tokens
            QString name;
            for (++m_pos; !AtEnd() && m_tokens[m_pos].Value != u"]"_s; ++m_pos)
                name += m_tokens[m_pos].Value;
            Expect(u"]"_s);
            return name;
        }
        return TTokenizer::Unquote(m_tokens[m_pos++].Value);
    }

private:
    std::vector<TToken> m_tokens;
    size_t m_pos = 0;
};

// One WHERE term. It holds the column index and whether it is an IS NULL test. For "c = ?" it also
// holds the bound parameter, which is left empty when IsNull is set.
struct Condition
{
    int Column;
    bool IsNull;
    Variant Value;
};

// Linear, case-insensitive search over the table's columns. An unknown name throws instead of
// returning -1, so callers can index with the result directly.
int columnOf(const Table &t, const QString &name)
{
    for (size_t i = 0; i < t.Columns.size(); ++i) {
        if (t.Columns[i].ColumnName.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    throw EZSQLException(u"memtest: no column "_s + name);
}

// Converts a value to the column's storage kind through the variant manager, so stored and
// compared values carry the column's type. Null values, and columns whose kind is vtNull, pass
// through unchanged.
Variant coerce(const TVariantManager &vm, const Table &t, int col, const Variant &v)
{
    const auto kind = TRowAccessor::StorageKind(t.Columns[size_t(col)].ColumnType);
    return v.isNull() || kind == TVariantType::vtNull ? v : vm.Convert(v, kind);
}

// With no WHERE this returns an empty list, which matches every row. `next` is shared with the
// caller, so each "?" takes the next parameter in marker order. For example, in "UPDATE t SET a=?
// WHERE b=?" the SET takes params[0] and the WHERE takes params[1]. params.at throws if there are
// too few.
std::vector<Condition> parseWhere(Parser &p, const Table &t, const std::vector<Variant> &params, size_t &next)
{
    std::vector<Condition> conds;
    if (!p.Accept(u"WHERE"_s))
        return conds;
    const bool paren = p.Accept(u"("_s);
    do {
        const int col = columnOf(t, p.Name());
        if (p.Accept(u"IS"_s)) {
            p.Expect(u"NULL"_s);
            conds.push_back({col, true, {}});
        } else {
            p.Expect(u"="_s);
            p.Expect(u"?"_s);
            conds.push_back({col, false, params.at(next++)});
        }
    } while (p.Accept(u"AND"_s));
    if (paren)
        p.Expect(u")"_s);
    return conds;
}

// All conditions must hold, because they are joined by AND. A null cell never equals a parameter,
// even a null one, and IS NULL matches only null cells. The parameter is coerced to the column's
// kind before the == comparison.
bool matches(const TVariantManager &vm, const Table &t, const std::vector<Variant> &row,
             const std::vector<Condition> &conds)
{
    for (const auto &c : conds) {
        const Variant &v = row[size_t(c.Column)];
        if (c.IsNull ? !v.isNull() : (v.isNull() || !(v == coerce(vm, t, c.Column, c.Value))))
            return false;
    }
    return true;
}
} // namespace

// The map key is upper-cased so lookups ignore case, while Name keeps the original spelling for
// metadata. Adding an existing name replaces its columns and key but keeps its Rows and NextId.
Table &Database::AddTable(const QString &name, TColumnsInfo columns, QStringList key)
{
    Table &t = Tables[name.toUpper()];
    t.Name = name;
    t.Columns = std::move(columns);
    t.Key = std::move(key);
    return t;
}

// Case-insensitive lookup. An unknown table throws, so a statement on a missing table fails before
// touching any data.
Table &Database::Get(const QString &name)
{
    const auto it = Tables.find(name.toUpper());
    if (it == Tables.end())
        throw EZSQLException(u"memtest: no table "_s + name);
    return it->second;
}

// Auto-increment columns are reported read-only and not writable. Every column is marked
// searchable.
TColumnInfo Column(const QString &name, TSQLType type, bool autoInc, const QString &def)
{
    TColumnInfo c;
    c.ColumnLabel = name;
    c.ColumnName = name;
    c.ColumnType = type;
    c.AutoIncrement = autoInc;
    c.DefaultValue = def;
    c.Searchable = true;
    c.Writable = !autoInc;
    c.ReadOnly = autoInc;
    return c;
}

// Registers one plain driver under kProtocol with a single UTF-8 code page. Connect later looks it
// up by the URL's protocol.
MemDriver::MemDriver(std::shared_ptr<Database> db) : m_db(std::move(db))
{
    auto plain = std::make_shared<TAbstractPlainDriver>(QString::fromLatin1(kProtocol), u"In-memory test driver"_s);
    plain->AddCodePage({u"CP_UTF8"_s, 2, 65535, 4});
    AddSupportedProtocol(std::move(plain));
}

std::shared_ptr<TAbstractConnection> MemDriver::Connect(const TURL &url)
{
    // Every connection from this driver gets the same shared Database, so they all see and change
    // the same tables. The driver pointer passed on is null.
    return std::make_shared<MemConnection>(nullptr, url, GetPlainDriver(url.Protocol), m_db);
}

MemConnection::MemConnection(std::shared_ptr<TAbstractDriver> driver, const TURL &url,
                             std::shared_ptr<TAbstractPlainDriver> plain, std::shared_ptr<Database> db)
    : TAbstractConnection(std::move(driver), url, std::move(plain)), m_db(std::move(db))
{
    // The metadata is installed before Open, and the connection opens itself during construction.
    SetMetadata(std::make_unique<MemMetadata>(*this, url, m_db));
    Open();
}

MemConnection::~MemConnection()
{
    Close();
}

// Open and Close only log and forward on a real state change. This lets the destructor's Close
// follow an explicit Close without a second disconnect message.
void MemConnection::Open()
{
    if (!IsClosed())
        return;
    LogMessage(TLoggingCategory::lcConnect, u"CONNECT TO \""_s + GetURL().Database + u'"');
    TAbstractConnection::Open();
}

void MemConnection::Close()
{
    if (IsClosed())
        return;
    LogMessage(TLoggingCategory::lcDisconnect, u"CLOSE CONNECTION TO \""_s + GetURL().Database + u'"');
    TAbstractConnection::Close();
}

std::shared_ptr<TAbstractPreparedStatement> MemConnection::CreatePreparedStatement(const QString &sql,
                                                                                   const QStringList &info)
{
    return CreatePreparedStatement(sql, info, nullptr);
}

// shared_from_this requires the connection to be owned by a shared_ptr, as Connect does.
std::shared_ptr<TAbstractPreparedStatement> MemConnection::CreatePreparedStatement(
    const QString &sql, const QStringList &info, std::shared_ptr<const TSQLParamsInfo> params)
{
    return std::make_shared<MemStatement>(std::static_pointer_cast<MemConnection>(shared_from_this()), sql, info,
                                          std::move(params));
}

MemStatement::MemStatement(std::shared_ptr<MemConnection> connection, const QString &sql, const QStringList &info,
                           std::shared_ptr<const TSQLParamsInfo> params)
    : TAbstractPreparedStatement(std::move(connection), sql, info, std::move(params))
{}

// Reaches the Database through the owning connection. The static cast relies on the constructor
// only accepting a MemConnection.
Database &MemStatement::Db() const
{
    return *std::static_pointer_cast<MemConnection>(GetConnection())->Db();
}

// Logs the statement, parses SELECT, builds the column list and copies the rows, then wraps them
// for the caller. Queries never consult the Fail hook.
std::shared_ptr<TAbstractResultSet> MemStatement::ExecuteQueryPrepared()
{
    Prepare();
    Database &db = Db();
    db.Log.push_back({GetSQL(), GetInParamValues(), GetParamsInfo() ? GetParamsInfo()->ParamNames : QStringList()});
    Parser p(GetSQL());
    p.Expect(u"SELECT"_s);
    TColumnsInfo cols;
    std::vector<std::vector<Variant>> rows;
    // A single row with a single ID column holding the identity of the last insert that generated
    // one.
    if (p.Accept(u"@@IDENTITY"_s)) {
        cols.push_back(Column(u"ID"_s, TSQLType::stLong));
        rows.push_back({db.LastIdentity});
    } else {
        QStringList names;
        // "*" leaves `names` empty, which later means all columns in table order.
        if (!p.Accept(u"*"_s)) {
            do {
                names.append(p.Name());
            } while (p.Accept(u","_s));
        }
        p.Expect(u"FROM"_s);
        const Table &t = db.Get(p.Name());
        size_t next = 0;
        const auto conds = parseWhere(p, t, GetInParamValues(), next);
        std::vector<int> picked;
        if (names.isEmpty()) {
            for (size_t i = 0; i < t.Columns.size(); ++i)
                picked.push_back(int(i));
        } else {
            for (const QString &n : names)
                picked.push_back(columnOf(t, n));
        }
        for (const int c : picked) {
            TColumnInfo info = t.Columns[size_t(c)];
            info.DefaultValue.clear(); // the reader knows no defaults; the catalogue does
            info.Nullable = TColumnNullableType::ntNullableUnknown;
            cols.push_back(info);
        }
        // The rows are copied, so later writes to the table do not change an already returned
        // result set.
        for (const auto &row : t.Rows) {
            if (!matches(*GetClientVariantManager(), t, row, conds))
                continue;
            std::vector<Variant> out;
            for (const int c : picked)
                out.push_back(row[size_t(c)]);
            rows.push_back(std::move(out));
        }
    }
    // The reader is wrapped in a TCachedResultSet, whose MemResolver uses the reader's metadata to
    // turn cached edits back into statements. SetLastResultSet records it on this statement.
    const auto self = std::static_pointer_cast<TAbstractStatement>(shared_from_this());
    auto reader = std::make_shared<MemResultSet>(self, GetSQL(), std::move(cols), std::move(rows));
    auto resolver = std::make_shared<MemResolver>(self, reader->GetMetadata());
    auto rs = std::make_shared<TCachedResultSet>(reader, GetSQL(), resolver, GetConSettings());
    SetLastResultSet(rs);
    LogMessage(TLoggingCategory::lcExecute, GetSQL());
    return rs;
}

// The statement is logged before the Fail hook runs, so refused statements still appear in Log.
// Because Fail runs before any parsing, a refused statement leaves the tables untouched.
int MemStatement::ExecuteUpdatePrepared()
{
    Prepare();
    Database &db = Db();
    const auto &params = GetInParamValues();
    db.Log.push_back({GetSQL(), params, GetParamsInfo() ? GetParamsInfo()->ParamNames : QStringList()});
    LogMessage(TLoggingCategory::lcExecute, GetSQL());
    if (db.Fail) {
        if (const QString error = db.Fail(GetSQL()); !error.isEmpty())
            throw EZSQLException(error);
    }
    const TVariantManager &vm = *GetClientVariantManager();
    Parser p(GetSQL());
    size_t next = 0;
    int count = 0;
    if (p.Accept(u"INSERT"_s)) {
        p.Expect(u"INTO"_s);
        Table &t = db.Get(p.Name());
        std::vector<int> cols;
        p.Expect(u"("_s);
        do {
            cols.push_back(columnOf(t, p.Name()));
        } while (p.Accept(u","_s));
        p.Expect(u")"_s);
        p.Expect(u"VALUES"_s);
        // The row is built in three passes. First the text defaults are coerced, then the listed
        // parameters overwrite them, then auto-increment columns that are still null take NextId.
        // For example, with an auto-increment id, NextId 1 and "INSERT INTO t (name) VALUES (?)",
        // id becomes 1, NextId becomes 2 and LastIdentity becomes 1. The tokens after VALUES are
        // not read; the values come only from the parameters, in column-list order.
        std::vector<Variant> row(t.Columns.size());
        for (size_t i = 0; i < t.Columns.size(); ++i) {
            if (!t.Columns[i].DefaultValue.isEmpty())
                row[i] = coerce(vm, t, int(i), Variant::fromUnicodeString(t.Columns[i].DefaultValue));
        }
        for (const int c : cols)
            row[size_t(c)] = coerce(vm, t, c, params.at(next++));
        for (size_t i = 0; i < t.Columns.size(); ++i) {
            if (t.Columns[i].AutoIncrement && row[i].isNull()) {
                row[i] = Variant::fromInt(t.NextId++);
                db.LastIdentity = row[i];
            }
        }
        t.Rows.push_back(std::move(row));
        count = 1;
    } else if (p.Accept(u"UPDATE"_s)) {
        Table &t = db.Get(p.Name());
        p.Expect(u"SET"_s);
        std::vector<std::pair<int, Variant>> sets;
        do {
            const int c = columnOf(t, p.Name());
            p.Expect(u"="_s);
            p.Expect(u"?"_s);
            sets.emplace_back(c, params.at(next++));
        } while (p.Accept(u","_s));
        const auto conds = parseWhere(p, t, params, next);
        for (auto &row : t.Rows) {
            if (!matches(vm, t, row, conds))
                continue;
            for (const auto &[c, v] : sets)
                row[size_t(c)] = coerce(vm, t, c, v);
            ++count;
        }
    } else {
        // Any statement that is neither INSERT nor UPDATE must be DELETE FROM, or Expect throws.
        p.Expect(u"DELETE"_s);
        p.Expect(u"FROM"_s);
        Table &t = db.Get(p.Name());
        const auto conds = parseWhere(p, t, params, next);
        const auto before = t.Rows.size();
        // The count is the difference in row count. With no WHERE, every row is removed.
        std::erase_if(t.Rows, [&](const auto &row) { return matches(vm, t, row, conds); });
        count = int(before - t.Rows.size());
    }
    SetLastUpdateCount(count);
    return count;
}

// Runs a fresh statement on the same connection, so this SELECT also lands in Database::Log. If no
// row comes back, it returns an empty Variant.
Variant MemResolver::GetIdentity()
{
    const auto st = GetConnection()->CreatePreparedStatement(u"SELECT @@IDENTITY"_s, {});
    const auto rs = st->ExecuteQueryPrepared();
    return rs->Next() ? rs->GetValue(1) : Variant();
}

MemResultSet::MemResultSet(const std::shared_ptr<TAbstractStatement> &statement, const QString &sql,
                           TColumnsInfo columns, std::vector<std::vector<Variant>> rows)
    : TAbstractResultSet(statement, sql), m_rows(std::move(rows))
{
    // ColumnsInfo() gives access to the base class's column list, which the result set's metadata
    // is built from.
    ColumnsInfo() = std::move(columns);
}

// m_pos is the 1-based current row, and 0 means before the first. It advances once past the last
// row and then stays there. With two rows, calls return true, true, false, false, and m_pos ends
// at 3.
bool MemResultSet::Next()
{
    if (m_pos > m_rows.size())
        return false;
    ++m_pos;
    SetRowNo(int(m_pos));
    return m_pos <= m_rows.size();
}

// Columns are 1-based. Reading before the first row or after the last throws, and .at throws for a
// column out of range. Each read records LastWasNull for the caller.
const Variant &MemResultSet::Cell(int column)
{
    if (m_pos < 1 || m_pos > m_rows.size())
        throw EZSQLException(u"memtest: no current row"_s);
    const Variant &v = m_rows[m_pos - 1].at(size_t(column - 1));
    SetLastWasNull(v.isNull());
    return v;
}

// Unlike Cell, this does not update LastWasNull.
bool MemResultSet::IsNull(int column)
{
    if (m_pos < 1 || m_pos > m_rows.size())
        throw EZSQLException(u"memtest: no current row"_s);
    return m_rows[m_pos - 1].at(size_t(column - 1)).isNull();
}
// Every typed getter goes through Cell, so each sets LastWasNull and converts with the result
// set's variant manager.
bool MemResultSet::GetBoolean(int column)
{
    return GetVariantManager()->GetAsBoolean(Cell(column));
}
quint64 MemResultSet::GetULong(int column)
{
    return GetVariantManager()->GetAsUInteger(Cell(column));
}
qint64 MemResultSet::GetLong(int column)
{
    return GetVariantManager()->GetAsInteger(Cell(column));
}
double MemResultSet::GetDouble(int column)
{
    return GetVariantManager()->GetAsDouble(Cell(column));
}
double MemResultSet::GetBigDecimal(int column)
{
    return GetVariantManager()->GetAsBigDecimal(Cell(column));
}
QByteArray MemResultSet::GetString(int column)
{
    return GetVariantManager()->GetAsString(Cell(column));
}
QString MemResultSet::GetUnicodeString(int column)
{
    return GetVariantManager()->GetAsUnicodeString(Cell(column));
}
QByteArray MemResultSet::GetBytes(int column)
{
    return GetVariantManager()->GetAsBytes(Cell(column));
}
double MemResultSet::GetDate(int column)
{
    return GetVariantManager()->GetAsDateTime(Cell(column));
}
double MemResultSet::GetTimestamp(int column)
{
    return GetVariantManager()->GetAsDateTime(Cell(column));
}
IBlobPtr MemResultSet::GetBlob(int column)
{
    return GetVariantManager()->GetAsBlob(Cell(column));
}

// Only tableNamePattern is used, and only as an exact, case-insensitive table name; the catalog,
// schema and column filters are ignored. ColumnListings counts every call, whether or not the
// table exists.
TAbstractDatabaseMetadata::ResultSet MemMetadata::ListColumns(const QString &, const QString &,
                                                              const QString &tableNamePattern, const QString &)
{
    ++m_db->ColumnListings;
    auto rs = ConstructVirtualResultSet(TMetadataListing::Columns);
    const auto it = m_db->Tables.find(tableNamePattern.toUpper());
    if (it == m_db->Tables.end())
        return rs;
    for (const TColumnInfo &c : it->second.Columns) {
        rs->MoveToInsertRow();
        rs->UpdateUnicodeString(rs->GetColumnIndex(u"TABLE_NAME"_s), it->second.Name);
        rs->UpdateUnicodeString(rs->GetColumnIndex(u"COLUMN_NAME"_s), c.ColumnName);
        rs->UpdateInt(rs->GetColumnIndex(u"DATA_TYPE"_s), qint32(c.ColumnType));
        rs->UpdateUnicodeString(rs->GetColumnIndex(u"COLUMN_DEF"_s), c.DefaultValue);
        // Only ntNoNulls reports 0. Every other setting, including unknown, reports 1.
        rs->UpdateInt(rs->GetColumnIndex(u"NULLABLE"_s), c.Nullable == TColumnNullableType::ntNoNulls ? 0 : 1);
        rs->InsertRow();
    }
    // Rewinds after the inserts so the caller's first Next lands on the first listed row.
    rs->BeforeFirst();
    return rs;
}

// Columns are set by position: 3 is the table name, 4 is the key column and 5 is its 1-based place
// in Key.
TAbstractDatabaseMetadata::ResultSet MemMetadata::ListPrimaryKeys(const QString &, const QString &,
                                                                  const QString &table)
{
    auto rs = ConstructVirtualResultSet(TMetadataListing::PrimaryKeys);
    const auto it = m_db->Tables.find(table.toUpper());
    if (it == m_db->Tables.end())
        return rs;
    for (qsizetype i = 0; i < it->second.Key.size(); ++i) {
        rs->MoveToInsertRow();
        rs->UpdateUnicodeString(3, it->second.Name);
        rs->UpdateUnicodeString(4, it->second.Key[i]);
        rs->UpdateInt(5, int(i) + 1);
        rs->InsertRow();
    }
    rs->BeforeFirst();
    return rs;
}

} // namespace testdb
