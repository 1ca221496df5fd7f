#include "platform/ado/jet/jetsession.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetanalysis.h"
#include "platform/ado/jet/jetcells.h"
#include "platform/ado/jet/jetprovider.h"
#include "platform/ado/jet/jetschema.h"
#include "platform/ado/jet/jetsql.h"
#include "platform/base/money.h"
#include "platform/base/oledate.h"

#include <QRegularExpression>

#define SQLITE_ENABLE_COLUMN_METADATA 1
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

using namespace cells;

namespace {

constexpr size_t kCacheSize = 64;        // the data module keeps a few dozen texts in use
constexpr qsizetype kMaxNameLength = 64; // Jet's limit for the name of a table

const QString kMismatch = u"Data type mismatch in criteria expression."_s;
const QString kTooSmall = u"The field is too small to accept the amount of data you attempted to add.  "
                          u"Try inserting or pasting less data."_s;

// What a write may not store, found after SQLite's own conversion.
const OleError kMismatchError(kMismatch, kDbCantConvertValue);
const OleError kTooSmallError(kTooSmall, kEFail);
const OleError kFieldOverflowError(u"Numeric field overflow."_s, kDbCantConvertValue);
const OleError kOverflowError(u"Overflow"_s, kDbCantConvertValue);

OleError unknownTable(const QString &name)
{
    return OleError(u"The Microsoft Jet database engine cannot find the input table or query '"_s + name
                        + u"'.  Make sure it exists and that its name is spelled correctly."_s,
                    kDbNoTable);
}

/// Binds a value by its own kind (the target column is unknown or the value is already coerced).
void bindValue(sqlite3_stmt *stmt, int index, const OleVariant &v)
{
    switch (v.type()) {
    case vtNull: sqlite3_bind_null(stmt, index); return;
    case vtBool: sqlite3_bind_int64(stmt, index, v.boolValue() ? -1 : 0); return;
    case vtCy: sqlite3_bind_double(stmt, index, v.moneyValue().toDouble()); return;
    case vtR4:
    case vtR8:
    case vtDecimal:
    case vtDate: sqlite3_bind_double(stmt, index, v.realValue()); return;
    case vtBstr: {
        // As UTF-8: SQLite takes a leading U+FEFF of a UTF-16 text for a byte-order mark and drops it.
        const QByteArray utf8 = v.stringValue().toUtf8();
        sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return;
    }
    default: break;
    }
    if (v.isInteger()) {
        sqlite3_bind_int64(stmt, index, v.intValue());
        return;
    }
    if (v.isBytes()) {
        const QByteArray &b = v.bytesValue();
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    throw OleError(kMismatch, kDbCantConvertValue);
}

bool isUnbound(const OleVariant &v)
{
    return v.isEmpty() || (v.type() == vtError && v.intValue() == OleVariant::kParamNotFound);
}

const ParamValue *findParam(const std::vector<ParamValue> &params, const QString &name, size_t position)
{
    if (!name.isEmpty()) {
        for (const ParamValue &p : params)
            if (p.name == name)
                return &p;
        for (const ParamValue &p : params)
            if (!p.name.isEmpty() && p.name.compare(name, Qt::CaseInsensitive) == 0)
                return &p;
        // ADO keeps names with or without the marker's colon
        const QStringView bare = QStringView(name).mid(name.startsWith(u':') ? 1 : 0);
        for (const ParamValue &p : params) {
            const QStringView other = QStringView(p.name).mid(p.name.startsWith(u':') ? 1 : 0);
            if (!other.isEmpty() && other.compare(bare, Qt::CaseInsensitive) == 0)
                return &p;
        }
    }
    return position < params.size() ? &params[position] : nullptr;
}

/// Resets a statement and drops its bindings on every exit.
class ResetGuard final
{
public:
    explicit ResetGuard(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    ResetGuard(const ResetGuard &) = delete;
    ResetGuard &operator=(const ResetGuard &) = delete;
    ~ResetGuard()
    {
        if (m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }

private:
    sqlite3_stmt *m_stmt;
};

// Resets whatever statement `stmt` holds when the scope ends.
class EntryResetGuard final
{
public:
    explicit EntryResetGuard(const StmtPtr &stmt) : m_stmt(stmt) {}
    EntryResetGuard(const EntryResetGuard &) = delete;
    EntryResetGuard &operator=(const EntryResetGuard &) = delete;
    ~EntryResetGuard() { const ResetGuard reset(m_stmt.get()); }

private:
    const StmtPtr &m_stmt;
};

} // namespace

OleError mapSqliteError(int rc, const QString &message)
{
    const int primary = rc & 0xff;
    if (message.startsWith(u"no such table: "_s)) {
        QString name = message.mid(15);
        if (name.startsWith(u"main."_s))
            name = name.mid(5);
        return unknownTable(name);
    }
    // Jet takes an unknown name for a parameter without a value
    if (message.startsWith(u"no such column: "_s))
        return OleError(u"No value given for one or more required parameters."_s, kDbParamNotOptional);
    // SQLite's parser gives up on a deep nesting, and its planner on a deep expression, where Jet's own limits
    // did not.
    if (message == u"parser stack overflow"_s || message.startsWith(u"Expression tree is too large"_s))
        return OleError(u"Query is too complex."_s, kDbErrorsInCommand);
    if (message.startsWith(u"NOT NULL constraint failed: "_s))
        return OleError(u"You must enter a value in the '"_s + message.mid(28) + u"' field."_s, kDbIntegrityViolation);
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        return OleError(u"The changes you requested to the table were not successful because they would create "
                        u"duplicate values in the index, primary key, or relationship.  Change the data in the "
                        u"field or fields that contain duplicate data, remove the index, or redefine the index "
                        u"to permit duplicate entries and try again."_s,
                        kDbIntegrityViolation);
    static const QRegularExpression exists(u"^(?:table|view) (.+) already exists$"_s);
    if (const QRegularExpressionMatch m = exists.match(message); m.hasMatch()) {
        QString name = m.captured(1);
        if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'[' || name.front() == u'`'))
            name = name.mid(1, name.size() - 2).replace(u"\"\""_s, u"\""_s);
        return OleError(u"Table '"_s + name + u"' already exists."_s, kDbErrorsInCommand);
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return OleError(u"Could not update; currently locked."_s, kEFail);
    // A folder the program may not write to stops the journal being made: say so, the file is not read-only.
    if (rc == SQLITE_READONLY_DIRECTORY || primary == SQLITE_CANTOPEN)
        return OleError(u"Cannot update.  The folder of the database does not allow creating files; you need "
                        u"permission to write to it."_s,
                        kEFail);
    if (primary == SQLITE_READONLY)
        return OleError(u"Cannot update.  Database or object is read-only."_s, kEFail);
    return OleError(message, kDbErrorsInCommand);
}

namespace {

bool sameValue(sqlite3_value *a, sqlite3_value *b)
{
    if (!a || !b || sqlite3_value_type(a) != sqlite3_value_type(b))
        return false;
    const void *pa = sqlite3_value_blob(a);
    const void *pb = sqlite3_value_blob(b);
    const int size = sqlite3_value_bytes(a);
    return size == sqlite3_value_bytes(b) && (size == 0 || std::memcmp(pa, pb, size_t(size)) == 0);
}

bool isBlank(const char *tail)
{
    for (; tail && *tail; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return false;
    return true;
}

} // namespace

struct JetSession::WriteCheck
{
    QByteArray table;
    std::vector<ColumnType> types;
    std::vector<QString> names;
};

/// A stored value Jet would have converted on its way in: a fraction in a whole-number column, a truth
/// other than -1 and 0 in a Yes/No column. The write puts the converted value in place before it ends.
struct JetSession::WriteFix
{
    qint64 rowid;
    int column;
    qint64 value;
};

struct JetSession::Prepared
{
    QString text;
    Translation translation;
    StatementShape shape;
    StmtPtr stmt;
    std::vector<ColumnType> paramTypes; // by ?N - 1; Unknown where no column takes the whole value
    WriteCheck writeCheck;              // INSERT/UPDATE: the target table's columns
    bool planned = false;
    std::vector<char> paramDates;     // by ?N - 1: the last bound value was a date
    std::vector<char> planParamDates; // the same when the plan was built, if a column depends on it
    std::vector<CellKind> kinds;
    std::vector<ColumnInfo> columns;
    // A whole-table read stepped without the columns its caller skips (see `narrowedRead`).
    std::vector<CellKind> narrowKinds;
    StmtPtr narrowStmt;
};

/// The rest of a read: the statement stays open on the session and steps on when more rows are asked for.
class JetSession::Feed final : public RowFeed
{
public:
    Feed(JetSession *session, StmtPtr stmt, std::shared_ptr<Rowset> rowset, CellKindList kinds)
        : m_session(session), m_stmt(std::move(stmt)), m_rowset(std::move(rowset)), m_kinds(std::move(kinds))
    {}

    bool readMore(qint64 count) override
    {
        if (m_error)
            throw *m_error; // the rows after a failed read are not known: it fails again, never ends quietly
        if (!m_stmt)
            return false;
        for (qint64 i = 0; i < count; ++i) {
            const int rc = sqlite3_step(m_stmt.get());
            try {
                if (rc == SQLITE_ROW) {
                    readRow(*m_rowset, m_stmt.get(), m_kinds, m_rowset->columns);
                    continue;
                }
                if (rc != SQLITE_DONE)
                    m_session->throwSqlite(rc);
            } catch (const OleError &e) {
                m_error = e;
                m_stmt.reset();
                throw;
            }
            m_stmt.reset();
            return false;
        }
        return true;
    }
    /// A failed read is not finished: its rows are not all in.
    bool finished() const override { return !m_stmt && !m_error; }
    /// The statement is open (and holds its read lock).
    bool reading() const { return m_stmt != nullptr; }
    /// The session closes: the statement goes before its connection.
    void end() { m_stmt.reset(); }

private:
    JetSession *m_session;
    StmtPtr m_stmt;
    std::shared_ptr<Rowset> m_rowset; // the rowset the result hands out as const
    CellKindList m_kinds;
    std::optional<OleError> m_error;
};

JetSession::JetSession(sqlite3 *db) : m_db(db)
{
    sqlite3_preupdate_hook(m_db, &JetSession::preupdateHook, this);
}

JetSession::~JetSession()
{
    for (const std::weak_ptr<Feed> &f : m_feeds) {
        if (const std::shared_ptr<Feed> feed = f.lock())
            feed->end();
    }
    clearCaches();
    for (StmtPtr &kept : m_kept)
        kept.reset();
    sqlite3_preupdate_hook(m_db, nullptr, nullptr);
    if (m_transactionLevel > 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
}

QString JetSession::providerName() const
{
    return QString::fromLatin1(kProviderName);
}

QString JetSession::dbmsVersion() const
{
    return u"04.00.0000"_s;
}

void JetSession::throwSqlite(int rc) const
{
    throw mapSqliteError(sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : rc,
                         QString::fromUtf8(sqlite3_errmsg(m_db)));
}

const std::vector<TableColumn> &JetSession::columnsOf(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_tables.find(key);
    if (it == m_tables.end())
        it = m_tables.insert(key, tableColumns(m_db, table));
    return *it;
}

JetSession::Prepared &JetSession::prepared(const QString &text)
{
    if (const auto found = m_byText.constFind(text); found != m_byText.cend()) {
        m_lru.splice(m_lru.begin(), m_lru, *found);
        return *m_lru.front();
    }
    auto entry = std::make_unique<Prepared>();
    entry->text = text;
    entry->translation = translate(text);
    checkTables(entry->translation);
    if (!entry->translation.identity) {
        const QByteArray sql = entry->translation.sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                          &tail);
        entry->stmt.reset(stmt);
        if (rc != SQLITE_OK)
            throwSqlite(rc);
        if (!stmt)
            throw OleError(u"Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
                           u"'UPDATE'."_s,
                           kDbErrorsInCommand);
        if (!isBlank(tail))
            throw OleError(u"Characters found after end of SQL statement."_s, kDbErrorsInCommand);
        entry->shape = analyseStatement(entry->translation.sql);
        entry->paramTypes.resize(entry->translation.params.size());
        const bool write = entry->shape.kind == StatementKind::Insert || entry->shape.kind == StatementKind::Update;
        if (write && !entry->shape.table.isEmpty()) {
            const auto &columns = columnsOf(entry->shape.table);
            entry->writeCheck.table = entry->shape.table.toUtf8();
            for (const TableColumn &c : columns) {
                entry->writeCheck.types.push_back(c.type);
                entry->writeCheck.names.push_back(c.name);
            }
            for (const ParamTarget &t : entry->shape.targets) {
                const auto c = std::find_if(columns.begin(), columns.end(), [&](const TableColumn &col) {
                    return col.name.compare(t.column, Qt::CaseInsensitive) == 0;
                });
                if (c != columns.end() && t.param >= 1 && size_t(t.param) <= entry->paramTypes.size())
                    entry->paramTypes[size_t(t.param - 1)] = c->type;
            }
        }
    }
    m_lru.push_front(std::move(entry));
    m_byText.insert(text, m_lru.begin());
    if (m_lru.size() > kCacheSize) {
        m_byText.remove(m_lru.back()->text);
        m_lru.pop_back();
    }
    return *m_lru.front();
}

// A Jet text reaches the database's own tables and queries only: SQLite's catalogue, its table-valued
// functions and virtual tables, and the provider's own tables are unknown names to it.
void JetSession::checkTables(const Translation &translation)
{
    const bool creating = translation.schemaChange == SchemaChange::CreateTable;
    if (creating && (isSystemTable(translation.schemaTable) || translation.schemaTable.size() > kMaxNameLength))
        throw OleError(u"'"_s + translation.schemaTable
                           + u"' is not a valid name.  Make sure that it does not include invalid characters or "
                             u"punctuation and that it is not too long."_s,
                       kDbErrorsInCommand);
    for (const QString &name : translation.tables) {
        // A new table may refer to itself.
        if (creating && name.compare(translation.schemaTable, Qt::CaseInsensitive) == 0)
            continue;
        if (!isOwnTable(name, false) && !isOwnTable(name, true))
            throw unknownTable(name);
    }
}

bool JetSession::isOwnTable(const QString &name, bool reread)
{
    // Another seat may have made a table since the list was read: a name not found reads it again.
    if (!m_ownTablesRead || reread) {
        m_ownTables.clear();
        for (const TableEntry &t : listTables(m_db))
            if (!isSystemTable(t.name))
                m_ownTables.insert(t.name.toLower());
        m_ownTablesRead = true;
    }
    return m_ownTables.contains(name.toLower());
}

void JetSession::bindParameters(Prepared &entry, const std::vector<ParamValue> &params)
{
    sqlite3_stmt *stmt = entry.stmt.get();
    const int slotCount = sqlite3_bind_parameter_count(stmt);
    const auto &names = entry.translation.params;
    entry.paramDates.assign(names.size(), 0);
    for (size_t i = 0; i < names.size() && int(i) < slotCount; ++i) {
        const ParamValue *p = findParam(params, names[i], i);
        if (!p || isUnbound(p->value))
            throw OleError(u"No value given for one or more required parameters."_s, kDbParamNotOptional);
        entry.paramDates[i] = p->value.type() == vtDate;
        const ColumnType &target = entry.paramTypes[i];
        if (target.type == JetType::Unknown)
            bindValue(stmt, int(i + 1), p->value);
        else
            bindValue(stmt, int(i + 1), coerceForColumn(p->value, target));
    }
}

namespace {

// SQLite renames a "T.*" column that repeats a name elsewhere in a parenthesised join ("Dvc:1"); Jet keeps
// the column's own name, and "T.C" only where two result columns would otherwise share it.
QStringList resultColumnNames(sqlite3_stmt *stmt)
{
    static const QRegularExpression renamed(u"^(.*):\\d+$"_s);
    const int n = sqlite3_column_count(stmt);
    QStringList names;
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        const char *origin = sqlite3_column_origin_name(stmt, i);
        const QRegularExpressionMatch m = renamed.match(name);
        if (m.hasMatch() && origin && m.captured(1) == QString::fromUtf8(origin))
            name = m.captured(1);
        names.append(name);
    }
    for (int i = 0; i < n; ++i) {
        if (names.count(names[i]) < 2)
            continue;
        const QString clash = names[i];
        for (int j = i; j < n; ++j) {
            const char *table = sqlite3_column_table_name(stmt, j);
            if (names[j] == clash && table)
                names[j] = QString::fromUtf8(table) + u'.' + clash;
        }
    }
    return names;
}

} // namespace

void JetSession::buildColumnPlan(Prepared &entry)
{
    sqlite3_stmt *stmt = entry.stmt.get();
    const int n = sqlite3_column_count(stmt);
    entry.kinds.clear();
    entry.columns.clear();
    entry.planParamDates.clear();
    const auto &items = entry.shape.selectItems;
    const auto &itemDates = entry.translation.itemDates;
    const QStringList names = resultColumnNames(stmt);
    for (int i = 0; i < n; ++i) {
        const QString &name = names[i];
        const char *origin = sqlite3_column_origin_name(stmt, i);
        const char *table = sqlite3_column_table_name(stmt, i);
        ColumnInfo info = expressionColumn(name);
        if (origin && table) {
            const char *decl = nullptr;
            int notNull = 0, primaryKey = 0, autoInc = 0;
            sqlite3_table_column_metadata(m_db, sqlite3_column_database_name(stmt, i), table, origin, &decl, nullptr,
                                          &notNull, &primaryKey, &autoInc);
            const ColumnType type = columnTypeOfDecl(QByteArrayView(decl ? decl : ""), autoInc != 0);
            const bool counter = type.type == JetType::Counter;
            info.flags = (counter ? 0u : quint32(dbColumnFlagWrite))
                         | (notNull || counter ? 0u : quint32(dbColumnFlagIsNullable | dbColumnFlagMaybeNull));
            describeAs(info, type);
            info.properties = {{u"BASECOLUMNNAME"_s, OleVariant::fromString(QString::fromUtf8(origin))},
                               {u"BASETABLENAME"_s, OleVariant::fromString(QString::fromUtf8(table))},
                               {u"ISAUTOINCREMENT"_s, OleVariant::fromBool(autoInc != 0)},
                               {u"KEYCOLUMN"_s, OleVariant::fromBool(primaryKey != 0)}};
            entry.kinds.push_back(cellKindOf(type.type));
            entry.columns.push_back(std::move(info));
            continue;
        }
        // A computed column over a currency or date column keeps that type, as Jet reports it.
        QString item;
        if (items.size() == size_t(n))
            item = items[size_t(i)];
        else
            for (const QString &candidate : items)
                if (candidate.endsWith(name, Qt::CaseInsensitive)
                    || candidate.endsWith(u'[' + name + u']', Qt::CaseInsensitive)
                    || candidate.endsWith(u'"' + name + u'"', Qt::CaseInsensitive))
                    item = candidate;
        JetType hint = JetType::Unknown;
        const auto resolve = [&](const QString &tableName, const QString &column) {
            auto lookIn = [&](const QString &t) {
                for (const TableColumn &c : columnsOf(t))
                    if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
                        hint = c.type.type;
                        return true;
                    }
                return false;
            };
            if (!tableName.isEmpty() && lookIn(tableName))
                return true;
            for (const QString &identifier : std::as_const(entry.shape.identifiers))
                if (identifier.compare(column, Qt::CaseInsensitive) != 0 && lookIn(identifier))
                    return true;
            return false;
        };
        if (!item.isEmpty())
            baseColumnOfExpression(item, resolve);
        // Jet types date arithmetic, date functions, #date# literals and date parameters as Date.
        if (hint == JetType::Unknown && itemDates.size() == size_t(n)) {
            const DateSource &source = itemDates[size_t(i)];
            switch (source.kind) {
            case DateSource::Kind::Date: hint = JetType::DateTime; break;
            case DateSource::Kind::Column:
                resolve(source.qualifier, source.column);
                if (hint != JetType::DateTime)
                    hint = JetType::Unknown;
                break;
            case DateSource::Kind::Param:
                entry.planParamDates = entry.paramDates;
                if (size_t(source.param - 1) < entry.paramDates.size() && entry.paramDates[size_t(source.param - 1)])
                    hint = JetType::DateTime;
                break;
            case DateSource::Kind::None: break;
            }
        }
        if (hint == JetType::Currency || hint == JetType::DateTime) {
            describeAs(info, {hint, 0});
            entry.kinds.push_back(cellKindOf(hint));
        } else {
            entry.kinds.push_back(CellKind::Raw);
        }
        entry.columns.push_back(std::move(info));
    }
    entry.planned = true;
}

// A plain read of a whole table whose caller skips some columns steps a statement that leaves them out, Null
// in their place, scanning the table as a whole as the plain read does (so the rows come in the same order).
sqlite3_stmt *JetSession::narrowedRead(Prepared &entry, const std::vector<CellKind> &kinds)
{
    static const QRegularExpression wholeTable(u"^SELECT \\* FROM (\"(?:[^\"]|\"\")+\")$"_s);
    if (entry.narrowStmt && entry.narrowKinds == kinds)
        return entry.narrowStmt.get();
    const QRegularExpressionMatch m = wholeTable.match(entry.translation.sql);
    if (!m.hasMatch() || !entry.translation.params.empty() || kinds.size() != entry.columns.size())
        return nullptr;
    QString list;
    for (size_t c = 0; c < kinds.size(); ++c) {
        if (c > 0)
            list += u", "_s;
        QString name = entry.columns[c].name;
        list += kinds[c] == CellKind::Skip ? u"NULL"_s : u'"' + name.replace(u'"', u"\"\""_s) + u'"';
    }
    entry.narrowStmt = prepareStatement(
        m_db, (u"SELECT "_s + list + u" FROM "_s + m.captured(1) + u" NOT INDEXED"_s).toUtf8().constData());
    entry.narrowKinds = kinds;
    return entry.narrowStmt.get();
}

void JetSession::readRow(Rowset &rowset, sqlite3_stmt *stmt, const CellKindList &kinds,
                         const std::vector<ColumnInfo> &columns)
{
    for (int c = 0; c < int(kinds.size()); ++c) {
        try {
            readCell(rowset, stmt, c, kinds[size_t(c)]);
        } catch (const dbc::DbError &e) {
            // A computed value that overflowed is the expression's overflow; a stored value the
            // column's type cannot hold says which column, and nothing is invented.
            if (kinds[size_t(c)] == CellKind::Raw)
                throw OleError(e.message(), kDbCantConvertValue);
            throw OleError(
                u"%1: the value stored in column '%2' cannot be read."_s.arg(e.message(), columns[size_t(c)].name),
                kDbCantConvertValue);
        }
    }
}

void JetSession::finishFeeds()
{
    // A feed read to its end is dropped; one that throws stays, and the write waits for the error's fix.
    while (!m_feeds.empty()) {
        if (const std::shared_ptr<Feed> feed = m_feeds.back().lock(); feed && feed->reading()) {
            while (feed->readMore(std::numeric_limits<qint64>::max())) {}
        }
        m_feeds.pop_back();
    }
}

std::shared_ptr<const Rowset> JetSession::readRows(Prepared &entry, const ReadOptions &read,
                                                   std::shared_ptr<RowFeed> &feed)
{
    // A column typed by a parameter follows the type of the value bound this time.
    if (!entry.planned || (!entry.planParamDates.empty() && entry.planParamDates != entry.paramDates))
        buildColumnPlan(entry);
    auto rowset = std::make_shared<Rowset>();
    rowset->columns = entry.columns;
    const int n = int(entry.kinds.size());
    // Cells of columns the caller does not read are skipped; a computed column is read all the same, as its
    // values settle its type.
    std::vector<CellKind> wanted;
    if (!read.columns.isEmpty()) {
        wanted = entry.kinds;
        for (int c = 0; c < n; ++c) {
            if (wanted[size_t(c)] != CellKind::Raw
                && !read.columns.contains(entry.columns[size_t(c)].name, Qt::CaseInsensitive))
                wanted[size_t(c)] = CellKind::Skip;
        }
    }
    const std::vector<CellKind> &kinds = wanted.empty() ? entry.kinds : wanted;
    sqlite3_stmt *narrowed = wanted.empty() ? nullptr : narrowedRead(entry, wanted);
    const ResetGuard resetNarrowed(narrowed);
    sqlite3_stmt *stmt = narrowed ? narrowed : entry.stmt.get();
    // Only stored columns can be fed: a computed column's type is settled by all its values.
    const bool feeds = read.firstRows > 0 && read.maxRecords <= 0 && !narrowed
                       && std::ranges::find(kinds, CellKind::Raw) == kinds.end();
    const qint64 maxRecords = feeds ? read.firstRows : read.maxRecords;
    qint64 rows = 0;
    int rc = SQLITE_ROW;
    while ((maxRecords <= 0 || rows < maxRecords) && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        readRow(*rowset, stmt, kinds, entry.columns);
        ++rows;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throwSqlite(rc);
    if (feeds && rc == SQLITE_ROW) {
        // The feed takes the statement where it stopped; the entry gets a fresh one for its next run.
        StmtPtr taken = std::move(entry.stmt);
        entry.stmt = prepareStatement(m_db, sqlite3_sql(taken.get()));
        auto kept = std::make_shared<Feed>(this, std::move(taken), rowset, kinds);
        std::erase_if(m_feeds, [](const std::weak_ptr<Feed> &f) { return f.expired(); });
        m_feeds.push_back(kept);
        feed = std::move(kept);
        return rowset;
    }
    for (int c = 0; c < n; ++c)
        if (kinds[size_t(c)] == CellKind::Raw)
            settleExpressionColumn(*rowset, c);
    return rowset;
}

int JetSession::runKept(Kept which)
{
    static constexpr const char *kTexts[] = {"BEGIN IMMEDIATE", "SAVEPOINT jet_write", "COMMIT", "RELEASE jet_write"};
    StmtPtr &kept = m_kept[size_t(which)];
    if (!kept) {
        sqlite3_stmt *stmt = nullptr;
        if (const int rc = sqlite3_prepare_v3(m_db, kTexts[size_t(which)], -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                                              nullptr);
            rc != SQLITE_OK)
            return rc;
        kept.reset(stmt);
    }
    const int rc = sqlite3_step(kept.get());
    sqlite3_reset(kept.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

qint64 JetSession::runWrite(Prepared &entry)
{
    sqlite3_stmt *stmt = entry.stmt.get();
    const bool checked = !entry.writeCheck.types.empty();
    // The statement runs inside a savepoint so a value that Jet would refuse (seen by the pre-update
    // hook after SQLite's own conversion) undoes the whole statement. Outside a transaction it is a
    // transaction of its own that takes the write lock first, so a seat that reads and then writes
    // waits for another instead of failing with "busy".
    const bool own = checked && m_transactionLevel == 0;
    const char *undo = own ? "ROLLBACK" : "ROLLBACK TO jet_write; RELEASE jet_write";
    if (checked) {
        if (const int rc = runKept(own ? Kept::Begin : Kept::Savepoint); rc != SQLITE_OK)
            throwSqlite(rc);
    }
    m_writeError = nullptr;
    m_writeFixes.clear();
    m_writeCheck = checked ? &entry.writeCheck : nullptr;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
    m_writeCheck = nullptr;
    const qint64 changes = sqlite3_changes64(m_db);
    if (rc == SQLITE_DONE && !m_writeError && !m_writeFixes.empty())
        rc = applyWriteFixes(entry.writeCheck);
    if (rc == SQLITE_DONE && !m_writeError) {
        if (checked && runKept(own ? Kept::Commit : Kept::Release) != SQLITE_OK) {
            const OleError error = mapSqliteError(sqlite3_extended_errcode(m_db),
                                                  QString::fromUtf8(sqlite3_errmsg(m_db)));
            sqlite3_exec(m_db, undo, nullptr, nullptr, nullptr);
            throw error;
        }
        return changes;
    }
    const OleError error = m_writeError ? *m_writeError
                                        : mapSqliteError(sqlite3_extended_errcode(m_db),
                                                         QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_reset(stmt);
    if (checked)
        sqlite3_exec(m_db, undo, nullptr, nullptr, nullptr);
    throw error;
}

int JetSession::applyWriteFixes(const WriteCheck &check)
{
    const QString table = QString::fromUtf8(check.table).replace(u'"', u"\"\""_s);
    for (const WriteFix &fix : m_writeFixes) {
        const QString column = QString(check.names[size_t(fix.column)]).replace(u'"', u"\"\""_s);
        const QByteArray sql =
            (u"UPDATE \""_s + table + u"\" SET \""_s + column + u"\" = ?1 WHERE rowid = ?2"_s).toUtf8();
        sqlite3_stmt *raw = nullptr;
        if (const int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &raw, nullptr); rc != SQLITE_OK)
            return rc;
        const StmtPtr stmt(raw);
        sqlite3_bind_int64(raw, 1, fix.value);
        sqlite3_bind_int64(raw, 2, fix.rowid);
        if (const int rc = sqlite3_step(raw); rc != SQLITE_DONE)
            return rc;
    }
    m_writeFixes.clear();
    return SQLITE_DONE;
}

namespace {

/// The value Jet stores for `value` in a whole-number or Yes/No column when it differs from what SQLite
/// stored (a fraction rounded half to even as CLng rounds, any non-zero truth as -1).
std::optional<qint64> convertedOnStore(JetType type, sqlite3_value *value)
{
    const int storage = sqlite3_value_type(value);
    if (type == JetType::YesNo) {
        if (storage == SQLITE_INTEGER) {
            const qint64 i = sqlite3_value_int64(value);
            return i == 0 || i == -1 ? std::nullopt : std::optional<qint64>(-1);
        }
        if (storage == SQLITE_FLOAT)
            return sqlite3_value_double(value) == 0 ? 0 : -1;
        return std::nullopt;
    }
    if ((type == JetType::Long || type == JetType::Counter) && storage == SQLITE_FLOAT)
        return qint64(std::nearbyint(sqlite3_value_double(value))); // in range: `numberFit` said so
    return std::nullopt;
}

/// Why a column of `type` may not store `value` as SQLite converted it; null when it may.
const OleError *refusal(const ColumnType &type, sqlite3_value *value)
{
    const bool numeric = isNumericJet(type.type) || type.type == JetType::Counter;
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return nullptr;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        if (!numeric)
            return nullptr;
        switch (numberFit(type.type, value)) {
        case NumberFit::Fits: return nullptr;
        case NumberFit::TooLarge: return &kFieldOverflowError;
        case NumberFit::Infinite: return &kOverflowError;
        }
        return nullptr;
    case SQLITE_TEXT:
        if (numeric)
            return &kMismatchError;
        if (type.type == JetType::Text) {
            sqlite3_value_text16(value);
            if (sqlite3_value_bytes16(value) / 2 > type.textLength)
                return &kTooSmallError;
        }
        return nullptr;
    default: return numeric ? &kMismatchError : nullptr;
    }
}

} // namespace

// Every row a checked write stores passes here after SQLite's own conversion, whatever made its
// values: parameters, literals, expressions, defaults, the next auto-number.
void JetSession::preupdateHook(void *self, sqlite3 *db, int op, const char *dbName, const char *table, qint64,
                               qint64 newKey)
{
    auto *session = static_cast<JetSession *>(self);
    const WriteCheck *check = session->m_writeCheck;
    if (!check || session->m_writeError || (op != SQLITE_INSERT && op != SQLITE_UPDATE)
        || sqlite3_stricmp(dbName, "main") != 0 || sqlite3_stricmp(table, check->table.constData()) != 0)
        return;
    const int count = std::min(sqlite3_preupdate_count(db), int(check->types.size()));
    for (int i = 0; i < count; ++i) {
        const ColumnType &type = check->types[size_t(i)];
        if (!isNumericJet(type.type) && type.type != JetType::Counter && type.type != JetType::Text)
            continue;
        sqlite3_value *value = nullptr;
        if (sqlite3_preupdate_new(db, i, &value) != SQLITE_OK || !value)
            continue;
        const OleError *problem = refusal(type, value);
        const auto converted = problem ? std::nullopt : convertedOnStore(type.type, value);
        if (!problem && !converted)
            continue;
        // An update leaves alone what another tool stored in a column it does not touch.
        sqlite3_value *old = nullptr;
        if (op == SQLITE_UPDATE && sqlite3_preupdate_old(db, i, &old) == SQLITE_OK && sameValue(old, value))
            continue;
        if (converted) {
            session->m_writeFixes.push_back({newKey, i, *converted});
            continue;
        }
        session->m_writeError = problem;
        return;
    }
}

qint64 JetSession::rowCount(const QString &table)
{
    const QString quoted = QString(table).replace(u'"', u"\"\""_s);
    const StmtPtr stmt = prepareStatement(m_db, (u"SELECT count(*) FROM \""_s + quoted + u'"').toUtf8().constData());
    if (const int rc = sqlite3_step(stmt.get()); rc != SQLITE_ROW)
        throwSqlite(rc);
    return sqlite3_column_int64(stmt.get(), 0);
}

void JetSession::clearCaches()
{
    m_byText.clear();
    m_lru.clear();
    m_tables.clear();
    m_ownTablesRead = false;
}

void JetSession::afterDdl(const Prepared &entry)
{
    const Translation &tr = entry.translation;
    const QString table = tr.schemaTable.isEmpty() ? entry.shape.table : tr.schemaTable;
    const bool drop = tr.schemaChange == SchemaChange::DropTable
                      || (tr.schemaChange == SchemaChange::None && entry.shape.kind == StatementKind::Drop);
    if (!drop && tr.schemaChange != SchemaChange::DropColumn && tr.jetDefaults.empty())
        return;
    // The side table keeps Jet's text of each default; our own writes must not move @@IDENTITY.
    const sqlite3_int64 identity = sqlite3_last_insert_rowid(m_db);
    execSql(m_db, "CREATE TABLE IF NOT EXISTS __jet_defaults (table_name TEXT NOT NULL, column_name TEXT NOT NULL, "
                  "jet_default TEXT, PRIMARY KEY (table_name, column_name))");
    auto run = [&](const char *sql, const QString &a, const QString &b, const QString &c) {
        const StmtPtr stmt = prepareStatement(m_db, sql);
        const QByteArray values[] = {a.toUtf8(), b.toUtf8(), c.toUtf8()};
        for (int i = 0; i < sqlite3_bind_parameter_count(stmt.get()); ++i)
            sqlite3_bind_text(stmt.get(), i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
        if (sqlite3_step(stmt.get()) != SQLITE_DONE)
            throwSqlite(sqlite3_errcode(m_db));
    };
    if (drop && !table.isEmpty())
        run("DELETE FROM __jet_defaults WHERE table_name = ?1 COLLATE NOCASE", table, {}, {});
    if (tr.schemaChange == SchemaChange::DropColumn)
        run("DELETE FROM __jet_defaults WHERE table_name = ?1 COLLATE NOCASE AND column_name = ?2 COLLATE NOCASE",
            table, tr.schemaColumn, {});
    for (const JetDefault &d : tr.jetDefaults)
        run("INSERT OR REPLACE INTO __jet_defaults (table_name, column_name, jet_default) VALUES (?1, ?2, ?3)", d.table,
            d.column, d.jetText);
    sqlite3_set_last_insert_rowid(m_db, identity);
}

std::vector<StatementResult> JetSession::execute(const QString &text, std::vector<ParamValue> &params,
                                                 const ReadOptions &read)
{
    Prepared &entry = prepared(text);
    if (entry.translation.identity) {
        auto rowset = std::make_shared<Rowset>();
        ColumnInfo info = expressionColumn(u"Expr1000"_s);
        describeAs(info, {JetType::Long, 0});
        rowset->columns.push_back(std::move(info));
        appendLong(*rowset, sqlite3_last_insert_rowid(m_db));
        return {StatementResult{std::move(rowset), -1}};
    }
    const StatementKind kind = entry.shape.kind;
    const bool ddl = kind == StatementKind::Create || kind == StatementKind::Drop || kind == StatementKind::Alter
                     || entry.translation.schemaChange != SchemaChange::None;
    const bool reads = entry.translation.returnsRows || sqlite3_column_count(entry.stmt.get()) > 0;
    if (!reads)
        finishFeeds();
    StatementResult result;
    {
        // By reference: a feed may take the statement, leaving the entry a fresh one to reset.
        const EntryResetGuard reset(entry.stmt);
        bindParameters(entry, params);
        if (reads) {
            result.rowset = readRows(entry, read, result.feed);
        } else if (kind == StatementKind::Insert || kind == StatementKind::Update) {
            result.rowsAffected = runWrite(entry);
        } else {
            int rc;
            while ((rc = sqlite3_step(entry.stmt.get())) == SQLITE_ROW) {}
            if (rc != SQLITE_DONE)
                throwSqlite(rc);
            if (kind == StatementKind::Delete)
                result.rowsAffected = sqlite3_changes64(m_db);
            else if (entry.translation.selectInto)
                result.rowsAffected = rowCount(entry.translation.schemaTable);
        }
    }
    if (ddl) {
        // Every cached plan may be stale now; the DDL's own entry lives on for its bookkeeping.
        const std::unique_ptr<Prepared> done = std::move(*m_byText.value(text));
        clearCaches();
        afterDdl(*done);
    }
    return {std::move(result)};
}

std::vector<StatementResult> JetSession::callProcedure(const QString &name, std::vector<ParamValue> &,
                                                       const ReadOptions &)
{
    throw mapSqliteError(SQLITE_ERROR, u"no such table: "_s + name);
}

std::vector<ParamInfo> JetSession::describeParameters(const QString &text, int)
{
    std::vector<ParamInfo> out;
    const auto describe = [&out](const auto &names) {
        for (const QString &name : names) {
            ParamInfo info;
            info.name = name;
            out.push_back(std::move(info));
        }
    };
    // A resolver describes its text before every post: a text already prepared is not translated again.
    if (const auto found = m_byText.constFind(text); found != m_byText.cend())
        describe((**found)->translation.params);
    else
        describe(translate(text).params);
    return out;
}

void JetSession::beginTransaction(int)
{
    finishFeeds();
    if (m_transactionLevel >= kMaxTransactionLevel)
        throw OleError(u"Transactions nested too deeply: Jet allows five levels."_s, kEFail);
    // A transaction on a database that can be written takes the write lock at once: two seats that
    // both read and then write wait for each other in turn instead of one failing with "busy".
    const QByteArray begin = sqlite3_db_readonly(m_db, "main") == 1 ? "BEGIN" : "BEGIN IMMEDIATE";
    const QByteArray sql = m_transactionLevel == 0 ? begin
                                                   : "SAVEPOINT jet_tx" + QByteArray::number(m_transactionLevel);
    if (const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
        throwSqlite(rc);
    ++m_transactionLevel;
}

void JetSession::commit()
{
    finishFeeds();
    if (m_transactionLevel == 0)
        throw OleError(u"No transaction is active."_s, kEFail);
    const QByteArray sql = m_transactionLevel == 1 ? QByteArray("COMMIT")
                                                   : "RELEASE jet_tx" + QByteArray::number(m_transactionLevel - 1);
    if (const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
        throwSqlite(rc);
    --m_transactionLevel;
}

void JetSession::rollback()
{
    try {
        finishFeeds();
    } catch (const OleError &) {
        // The feed keeps the error for its reader, who meets it on the next read; the rollback must happen.
    }
    if (m_transactionLevel == 0)
        throw OleError(u"No transaction is active."_s, kEFail);
    const QByteArray level = QByteArray::number(m_transactionLevel - 1);
    const QByteArray sql = m_transactionLevel == 1 ? QByteArray("ROLLBACK")
                                                   : "ROLLBACK TO jet_tx" + level + "; RELEASE jet_tx" + level;
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
    --m_transactionLevel;
    clearCaches(); // a rolled-back DDL may have changed the catalogue
    if (rc != SQLITE_OK)
        throwSqlite(rc);
}

QString JetSession::defaultDatabase() const
{
    return m_defaultDatabase;
}

void JetSession::setDefaultDatabase(const QString &name)
{
    m_defaultDatabase = name;
}

std::vector<SchemaInfo> JetSession::supportedSchemas() const
{
    return jetSchemas();
}

std::shared_ptr<const Rowset> JetSession::openSchema(const QUuid &schema, const std::vector<OleVariant> &restrictions)
{
    return jetSchemaRowset(m_db, schema, restrictions);
}

} // namespace ado::jet
