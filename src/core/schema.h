#pragma once

#include <QString>

#include <memory>

namespace ado {
class Connection;
}

/// The schema version this program reads and writes (`DBInfo.DBVer`).
constexpr char kDbVersion[] = "20230228";

/// Creates the 23 tables and the rows the program expects (statuses, the settings row, the database
/// facts, the user "Admin", the workshop's own requisites, the material class folders) on an open,
/// empty database. All of it happens in one transaction. Throws `ado::OleError`.
void createSchema(ado::Connection &conn);

/// Creates the schema's indexes beyond the keys that the database lacks (the order of the item list, so
/// that its first rows come without sorting the table). A database made before an index was added gets it
/// here, through the updater's database step. Throws `ado::OleError`.
void createMissingIndexes(ado::Connection &conn);

/// The connection text of the data module, with a value quoted where it holds a separator, a quote or
/// blanks at its ends, so that any path or password reads back unchanged.
QString connectionString(const QString &path, const QString &password);

/// Opens `path` through the Jet provider (registered on first use). Throws `ado::OleError`.
std::shared_ptr<ado::Connection> openDatabase(const QString &path, const QString &password);

/// Creates a new database file with the schema. Throws `ado::OleError` when the file exists or any step
/// fails; a file this call began is removed again on failure.
void createDatabaseFile(const QString &path, const QString &password);

/// `DBInfo.DBVer` of the first row; empty when there is no row or the value is Null.
QString readDbVersion(ado::Connection &conn);
