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

/// What the check of a database file found.
struct IntegrityReport
{
    enum class State {
        Sound,
        Damaged,     ///< `problems` says where
        Busy,        ///< another program holds the file locked
        NeedsWriter, ///< a write cut short must be rolled back by a user who may write the file
    };
    State state = State::Sound;
    QStringList problems; ///< Damaged: SQLite's findings; otherwise the error's text, if any
};

/// SQLite's integrity check of a database file, and a file shorter than its header's page count is
/// damaged too. A write cut short is rolled back first, as any opening does; nothing else is written.
/// Throws `ado::OleError` when the file cannot be opened as a database.
IntegrityReport checkIntegrity(const QString &path);

} // namespace ado::jet
