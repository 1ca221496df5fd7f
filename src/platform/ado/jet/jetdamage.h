#pragma once

#include "platform/ado/ado.h"

#include <QString>

#include <optional>

struct sqlite3;

/// Damage a database file shows without a full integrity check. Each finding is a text that starts as
/// SQLite's own ("database disk image is malformed"), so callers treat it as SQLite's.
namespace ado::jet {

/// Jet's error for a failed read of the file at `path`: another program holds it, or SQLite's text (a
/// damaged file's among them).
OleError readFailure(sqlite3 *db, const QString &path);

/// Files up to this size get SQLite's quick check as well before a session may write: it reads every page,
/// about 4 ms of processor time a megabyte, so a larger file would add more than a tenth to the start.
inline constexpr qint64 kQuickCheckBytes = qint64(8) << 20;

/// Pages the file should hold but lacks: a file cut short reads its last rows as zeros (SQLite takes a
/// short read for a page of zeros), so it is damaged although every page it holds is sound. A text
/// saying so, or nothing. Asked after the first read, which rolled back any write cut short.
std::optional<QString> cutShort(sqlite3 *db, const QString &path);

/// What is found where looking is cheap and sure, asked before a session may write to the file: a file
/// cut short, a freelist or a header naming pages the file lacks or naming a page twice, a table or index
/// whose root is no b-tree page, and SQLite's quick check for a file up to `quickCheckBytes`. A text
/// saying what is wrong, or nothing. Throws `OleError` when the file cannot be read for another reason
/// (held by another program, an I/O error).
std::optional<QString> findDamage(sqlite3 *db, const QString &path, qint64 quickCheckBytes = kQuickCheckBytes);

} // namespace ado::jet
