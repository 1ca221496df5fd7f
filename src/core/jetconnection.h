#pragma once

#include <QString>

namespace dataset {
class TConnection;
}

/// Sets `connection` up as the data module's: the ADO driver over the Jet provider (both registered on
/// first use), no auto-commit and no isolation level, so the driver never opens a transaction and every
/// write reaches the file at once. The database is left to the caller (`connectionString`).
void setupJetConnection(dataset::TConnection &connection);

/// The same, opened on the database file at `path` with `password` set.
void setupJetConnection(dataset::TConnection &connection, const QString &path, const QString &password = {});

/// The text shown when the database at `path` cannot be opened: a heading naming the file (the path kept
/// on one line), a sentence saying what is wrong and what to do for the failures a user can mend (a file
/// missing, a folder in its place, an empty, damaged or cut-short file, a file another program holds, a
/// file or folder that may not be written), with a detail in the same words where the sentence does not
/// say it all; for any other failure `providerText` itself, its paths kept on one line too.
QString openFailureText(const QString &path, const QString &providerText);

/// The text shown when the database at `path` opened but this user may not write the file or its folder
/// (each write makes its journal beside the file); empty when both may be written.
QString notWritableText(const QString &path);

/// The text shown when data of the open database cannot be read: `what` failed, then what it means
/// to the user (a lock, a damaged file) or the provider's text itself.
QString readFailureText(const QString &what, const QString &providerText);
