#pragma once

#include <QString>
#include <QStringList>

/// The "Microsoft.Jet.OLEDB.4.0" provider over SQLite database files.
namespace ado::jet {

inline constexpr const char *kProviderName = "Microsoft.Jet.OLEDB.4.0";

/// Registers the provider with the ADO object model (idempotent).
void registerJetProvider();

/// Creates an empty database file (no tables but the provider's own) protected by `password`
/// (empty: none). Throws `ado::OleError` when the file exists or cannot be written.
void createDatabase(const QString &path, const QString &password = {});

/// SQLite's integrity check of a database file: the problems it found, none when the file is sound. A
/// write cut short is rolled back first, as any opening does; nothing else is written. Throws
/// `ado::OleError` when the file cannot be opened as a database.
QStringList checkIntegrity(const QString &path);

} // namespace ado::jet
