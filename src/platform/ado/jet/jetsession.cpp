// The session itself: Jet's errors for SQLite's, running a statement, transactions and the catalogue. The
// statement cache and parameters, the reads and the checked writes have sources of their own
// (jetsession_prepare.cpp, jetsession_read.cpp, jetsession_write.cpp; jetsession_p.h is what they share).
#include "platform/ado/jet/jetsession.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetprovider.h"
#include "platform/ado/jet/jetschema.h"
#include "platform/ado/jet/jetsession_p.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

using namespace cells;

// Builds Jet's missing-table error around the bare name; both the mapping of SQLite's "no such
// table" message and the table check before preparing use it.
OleError unknownTable(const QString &name)
{
    return OleError(u"The Microsoft Jet database engine cannot find the input table or query '"_s + name
                        + u"'.  Make sure it exists and that its name is spelled correctly."_s,
                    kDbNoTable);
}

// Message texts are matched before result codes, so a constraint or lock code whose message names
// a missing table still yields the missing-table error. For example, "no such table: main.Orders"
// becomes Jet's error for 'Orders'.
OleError mapSqliteError(int rc, const QString &message)
{
    // SQLite keeps the primary code in the low byte of an extended code, so every BUSY or LOCKED
    // variant masks down to its primary value here.
    const int primary = rc & 0xff;
    if (message.startsWith(u"no such table: "_s)) {
        // 15 is the length of "no such table: "; the schema prefix "main." is then dropped so the
        // name reads as the user wrote it.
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
    // 28 is the length of the prefix, and whatever SQLite names after it is quoted as the field.
    if (message.startsWith(u"NOT NULL constraint failed: "_s))
        return OleError(u"You must enter a value in the '"_s + message.mid(28) + u"' field."_s, kDbIntegrityViolation);
    // These are extended codes compared whole; `throwSqlite` passes the extended code whenever the
    // connection has one.
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        return OleError(u"The changes you requested to the table were not successful because they would create "
                        u"duplicate values in the index, primary key, or relationship.  Change the data in the "
                        u"field or fields that contain duplicate data, remove the index, or redefine the index "
                        u"to permit duplicate entries and try again."_s,
                        kDbIntegrityViolation);
    static const QRegularExpression exists(u"^(?:table|view) (.+) already exists$"_s);
    if (const QRegularExpressionMatch m = exists.match(message); m.hasMatch()) {
        QString name = m.captured(1);
        // One enclosing pair of quotes, brackets or backticks is stripped and doubled double
        // quotes are undone, so "My ""T""" (quoted) becomes My "T".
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
    // Anything unmatched keeps SQLite's own message.
    return OleError(message, kDbErrorsInCommand);
}

JetSession::JetSession(sqlite3 *db) : m_db(db)
{
    // The hook gets this session as its context; the destructor removes it before the connection
    // closes.
    sqlite3_preupdate_hook(m_db, &JetSession::preupdateHook, this);
}

JetSession::~JetSession()
{
    // Open feeds hold statements on this connection, so they are finalized before the caches, the
    // kept statements and finally the connection go.
    for (const std::weak_ptr<Feed> &f : m_feeds) {
        if (const std::shared_ptr<Feed> feed = f.lock())
            feed->end();
    }
    clearCaches();
    for (StmtPtr &kept : m_kept)
        kept.reset();
    sqlite3_preupdate_hook(m_db, nullptr, nullptr);
    // Only the outermost transaction needs rolling back; the savepoints live inside it.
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
    // The extended code is preferred, and `rc` is used only when the connection reports none.
    throw mapSqliteError(sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : rc,
                         QString::fromUtf8(sqlite3_errmsg(m_db)));
}

qint64 JetSession::rowCount(const QString &table)
{
    // Doubling embedded quotes lets any name sit inside a quoted identifier, so a"b becomes
    // "a""b".
    const QString quoted = QString(table).replace(u'"', u"\"\""_s);
    const StmtPtr stmt = prepareStatement(m_db, (u"SELECT count(*) FROM \""_s + quoted + u'"').toUtf8().constData());
    // count(*) always yields one row, so any other result is an error.
    if (const int rc = sqlite3_step(stmt.get()); rc != SQLITE_ROW)
        throwSqlite(rc);
    return sqlite3_column_int64(stmt.get(), 0);
}

void JetSession::clearCaches()
{
    // Dropping the cache entries finalizes their statements, and the own-table list is read again
    // on its next use.
    m_byText.clear();
    m_lru.clear();
    m_tables.clear();
    m_ownTablesRead = false;
}

void JetSession::afterDdl(const Prepared &entry)
{
    const Translation &tr = entry.translation;
    // A table named by the schema change wins over the table the statement's shape names.
    const QString table = tr.schemaTable.isEmpty() ? entry.shape.table : tr.schemaTable;
    const bool drop = tr.schemaChange == SchemaChange::DropTable
                      || (tr.schemaChange == SchemaChange::None && entry.shape.kind == StatementKind::Drop);
    // The side table needs work only on a drop, a dropped column or new Jet defaults.
    if (!drop && tr.schemaChange != SchemaChange::DropColumn && tr.jetDefaults.empty())
        return;
    // The side table keeps Jet's text of each default; our own writes must not move @@IDENTITY.
    const sqlite3_int64 identity = sqlite3_last_insert_rowid(m_db);
    execSql(m_db, "CREATE TABLE IF NOT EXISTS __jet_defaults (table_name TEXT NOT NULL, column_name TEXT NOT NULL, "
                  "jet_default TEXT, PRIMARY KEY (table_name, column_name))");
    auto run = [&](const char *sql, const QString &a, const QString &b, const QString &c) {
        const StmtPtr stmt = prepareStatement(m_db, sql);
        const QByteArray values[] = {a.toUtf8(), b.toUtf8(), c.toUtf8()};
        // Only as many values are bound as the statement has slots; SQLITE_STATIC holds because
        // `values` outlives the step.
        for (int i = 0; i < sqlite3_bind_parameter_count(stmt.get()); ++i)
            sqlite3_bind_text(stmt.get(), i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
        if (sqlite3_step(stmt.get()) != SQLITE_DONE)
            throwSqlite(sqlite3_errcode(m_db));
    };
    // NOCASE matching follows Jet's names, which ignore letter case.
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
    // The entry lives in a list node, so this reference stays valid while the cache is only
    // reordered; it throws if the text cannot be translated or prepared.
    Prepared &entry = prepared(text);
    // SELECT @@IDENTITY is answered without SQLite: one Long column named Expr1000 holds the last
    // insert rowid, and no rows are counted as affected (-1).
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
    // A statement that returns no rows first reads every pending feed to its end, so it neither
    // waits on nor hides from their open reads.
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
            // Rows from a statement that is not treated as a read are stepped past and discarded.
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
    // The provider has no procedures, so every name is reported as a missing table or query.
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
    // Levels 0 to 4 may begin another, which gives five nested levels at most.
    if (m_transactionLevel >= kMaxTransactionLevel)
        throw OleError(u"Transactions nested too deeply: Jet allows five levels."_s, kEFail);
    // A transaction on a database that can be written takes the write lock at once: two seats that
    // both read and then write wait for each other in turn instead of one failing with "busy".
    const QByteArray begin = sqlite3_db_readonly(m_db, "main") == 1 ? "BEGIN" : "BEGIN IMMEDIATE";
    // Nested levels are savepoints named after the level below them: a begin at level 2 makes
    // jet_tx2, and a commit at level 3 releases jet_tx2.
    const QByteArray sql = m_transactionLevel == 0 ? begin
                                                   : "SAVEPOINT jet_tx" + QByteArray::number(m_transactionLevel);
    if (const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
        throwSqlite(rc);
    // The level rises only after SQLite accepted the statement.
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
        // Errors from the feeds are caught here and not rethrown.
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
    // The level and the caches change before `rc` is checked, so they move even when the statement
    // fails.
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
    // The list and the rowsets come from the schema module, which reads the SQLite catalogue
    // through this connection.
    return jetSchemas();
}

std::shared_ptr<const Rowset> JetSession::openSchema(const QUuid &schema, const std::vector<OleVariant> &restrictions)
{
    return jetSchemaRowset(m_db, schema, restrictions);
}

} // namespace ado::jet
