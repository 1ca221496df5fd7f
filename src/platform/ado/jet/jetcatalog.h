#pragma once

#include "platform/ado/jet/jettypes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/// The provider's reading of the SQLite catalogue: tables, their columns as Jet types, keys, indexes
/// and the Jet default texts kept beside them. Names are always bound as values, never spliced.
namespace ado::jet {

inline constexpr const char *kDefaultsTable = "__jet_defaults";

struct StmtDeleter
{
    void operator()(sqlite3_stmt *stmt) const;
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

/// Prepares `sql`; throws `OleError` with SQLite's text when it does not compile.
StmtPtr prepareStatement(sqlite3 *db, const char *sql);
/// Runs a statement without results; throws `OleError` on failure.
void execSql(sqlite3 *db, const char *sql);
/// Steps a statement: true on a row, false at its end; anything else (a corrupt page, an I/O error)
/// throws `OleError` with SQLite's text rather than ending the read quietly.
bool stepRow(sqlite3_stmt *stmt);

struct TableColumn
{
    QString name;
    ColumnType type;
    bool notNull = false;
    int pkOrdinal = 0;     ///< 1-based position in the primary key, 0 when not in it
    QString sqliteDefault; ///< dflt_value of the table info (SQL text), empty when none
    QString jetDefault;    ///< the default in Jet's text form, empty when none
};

struct TableEntry
{
    QString name;
    QString type; ///< "TABLE", "SYSTEM TABLE" or "VIEW"
};

/// Every table and view, in name order.
std::vector<TableEntry> listTables(sqlite3 *db);
/// The columns of a table in ordinal order; empty when there is no such table.
std::vector<TableColumn> tableColumns(sqlite3 *db, const QString &table);
/// Whether a name is one of the provider's own or SQLite's tables.
bool isSystemTable(const QString &name);

/// A default as Jet reports it ("abc" quoted, numbers, True/False, #m/d/yyyy#) from SQLite's text.
QString jetDefaultFromSqlite(const QString &sqliteDefault, JetType type);

} // namespace ado::jet
