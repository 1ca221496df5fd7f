// The session's statement cache: a Jet text translated, checked against the database's own tables and
// prepared once; and the binding of a call's parameters to it.
#include "platform/ado/jet/jetsession.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetsession_p.h"
#include "platform/base/money.h"

#include <algorithm>
#include <cctype>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

namespace {

constexpr size_t kCacheSize = 64;        // the data module keeps a few dozen texts in use
constexpr qsizetype kMaxNameLength = 64; // Jet's limit for the name of a table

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

bool isBlank(const char *tail)
{
    for (; tail && *tail; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return false;
    return true;
}

} // namespace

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

} // namespace ado::jet
