#pragma once

// What the session's sources share: the entry of the statement cache, the check of a write, the rest of a
// read, the guards that reset a statement, and the texts of the values a write may not store. Only the
// session's own sources include it.
#include "platform/ado/jet/jetanalysis.h"
#include "platform/ado/jet/jetcells.h"
#include "platform/ado/jet/jetsession.h"
#include "platform/ado/jet/jetsql.h"

// The pre-update hook's functions are declared only where this is defined before sqlite3.h is first read.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include <optional>

namespace ado::jet {

inline const QString kMismatch = QStringLiteral("Data type mismatch in criteria expression.");

/// Jet's error for a table or query the database does not have.
OleError unknownTable(const QString &name);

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
    std::vector<cells::CellKind> kinds;
    std::vector<ColumnInfo> columns;
    // A whole-table read stepped without the columns its caller skips (see `narrowedRead`).
    std::vector<cells::CellKind> narrowKinds;
    StmtPtr narrowStmt;
};

/// The rest of a read: the statement stays open on the session and steps on when more rows are asked for.
class JetSession::Feed final : public RowFeed
{
public:
    Feed(JetSession *session, StmtPtr stmt, std::shared_ptr<Rowset> rowset, CellKindList kinds)
        : m_session(session), m_stmt(std::move(stmt)), m_rowset(std::move(rowset)), m_kinds(std::move(kinds))
    {}

    bool readMore(qint64 count) override;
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

} // namespace ado::jet
