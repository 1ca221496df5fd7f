#pragma once

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetcatalog.h"
#include "platform/ado/provider.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <list>
#include <memory>
#include <vector>

struct sqlite3;

namespace ado::jet {

struct Translation;
namespace cells {
enum class CellKind;
}
using CellKindList = std::vector<cells::CellKind>;

/// An open Jet data source over one SQLite connection. Jet SQL is translated, prepared once and kept
/// in a small LRU of statements; values follow Jet's conventions (see jettypes.h).
class JetSession final : public Session
{
public:
    /// Takes ownership of `db`, already opened, checked and with the Jet functions installed.
    explicit JetSession(sqlite3 *db);
    JetSession(const JetSession &) = delete;
    JetSession &operator=(const JetSession &) = delete;
    ~JetSession() override;

    QString providerName() const override;
    QString dbmsVersion() const override;
    std::vector<StatementResult> execute(const QString &text, std::vector<ParamValue> &params,
                                         const ReadOptions &read) override;
    std::vector<StatementResult> callProcedure(const QString &name, std::vector<ParamValue> &params,
                                               const ReadOptions &read) override;
    std::vector<ParamInfo> describeParameters(const QString &text, int commandType) override;
    void beginTransaction(int isolationLevel) override;
    void commit() override;
    void rollback() override;
    QString defaultDatabase() const override;
    void setDefaultDatabase(const QString &name) override;
    std::vector<SchemaInfo> supportedSchemas() const override;
    std::shared_ptr<const Rowset> openSchema(const QUuid &schema, const std::vector<OleVariant> &restrictions) override;

    /// Jet's deepest transaction nesting.
    static constexpr int kMaxTransactionLevel = 5;

private:
    struct Prepared;
    struct WriteCheck;
    struct WriteFix;
    class Feed;

    Prepared &prepared(const QString &text);
    void checkTables(const Translation &translation);
    bool isOwnTable(const QString &name, bool reread);
    void bindParameters(Prepared &entry, const std::vector<ParamValue> &params);
    /// The rows of the entry's statement; with `read.firstRows`, the first rows and a feed of the rest, which
    /// then owns the statement (the entry gets a fresh one).
    std::shared_ptr<const Rowset> readRows(Prepared &entry, const ReadOptions &read, std::shared_ptr<RowFeed> &feed);
    /// Appends the current row of `stmt` to `rowset`; a value that cannot be read throws naming its column.
    static void readRow(Rowset &rowset, sqlite3_stmt *stmt, const CellKindList &kinds,
                        const std::vector<ColumnInfo> &columns);
    /// Reads every pending feed to its end: a write or a transaction neither waits on nor hides from them.
    void finishFeeds();
    sqlite3_stmt *narrowedRead(Prepared &entry, const std::vector<cells::CellKind> &kinds);
    qint64 runWrite(Prepared &entry);
    /// Stores the converted values a write's rows need (`m_writeFixes`); SQLITE_DONE or the failing code.
    int applyWriteFixes(const WriteCheck &check);
    /// The transaction statements every checked write runs, prepared once: their result code.
    enum class Kept : quint8 { Begin, Savepoint, Commit, Release };
    int runKept(Kept which);
    void buildColumnPlan(Prepared &entry);
    const std::vector<TableColumn> &columnsOf(const QString &table);
    void afterDdl(const Prepared &entry);
    void clearCaches();
    qint64 rowCount(const QString &table);
    [[noreturn]] void throwSqlite(int rc) const;
    static void preupdateHook(void *self, sqlite3 *db, int op, const char *dbName, const char *table, qint64 oldKey,
                              qint64 newKey);

    sqlite3 *m_db;
    std::array<StmtPtr, 4> m_kept;              // by `Kept`
    std::list<std::unique_ptr<Prepared>> m_lru; // most recent first
    QHash<QString, std::list<std::unique_ptr<Prepared>>::iterator> m_byText;
    QHash<QString, std::vector<TableColumn>> m_tables; // by lower-cased name
    QSet<QString> m_ownTables;                         // lower-cased; read on first need
    bool m_ownTablesRead = false;
    const WriteCheck *m_writeCheck = nullptr; // set while a write runs
    const OleError *m_writeError = nullptr;   // the first value the running write may not store
    std::vector<WriteFix> m_writeFixes;       // stored values the running write must convert
    int m_transactionLevel = 0;
    QString m_defaultDatabase;
    std::vector<std::weak_ptr<Feed>> m_feeds; // pending reads; ended when the session closes
};

/// Jet's error for an SQLite result code and message: Jet's texts for missing tables, required values,
/// duplicate keys, locks, a read-only file and a folder the journal cannot be written in.
OleError mapSqliteError(int rc, const QString &message);

/// Opens the database a connection string names ("Data Source", "Jet OLEDB:Database Password",
/// "Mode"; other keys are accepted and ignored). `mode` adModeRead opens read-only. Throws `OleError`
/// with Jet's texts: a missing file, a file that is no database of this program, a wrong password.
std::unique_ptr<Session> openSession(const ConnectionString &connection, const QString &user, const QString &password,
                                     int mode);

} // namespace ado::jet
