#pragma once

struct sqlite3;

/// The Jet expression service on an SQLite connection: Jet's functions and aggregates under their
/// Jet names (Nz, IIf, Format, Year, First, ...), Jet's Date/Time/Round replacing SQLite's built-ins,
/// a NOCASE collation and LIKE that fold letter case in every alphabet (Cyrillic included), and ALike.
namespace ado::jet {

/// Registers every function and collation on `db`; call once right after opening it.
void installJetFunctions(sqlite3 *db);

/// The orders of the NOCASE collation: a file's text indexes are built in one of them (the file names it,
/// `syncCollation`), and a connection must compare as they were built or its index searches miss rows.
inline constexpr int kCodePointOrder = 1; ///< letters in code point order (ё after я)
inline constexpr int kRussianOrder = 2;   ///< ё right after е, as the programs' own client-side sort
inline constexpr int kCollationOrder = kRussianOrder;

/// Makes `db`'s NOCASE compare in `order` (after `installJetFunctions`, which installs `kCollationOrder`).
void installCollation(sqlite3 *db, int order);

} // namespace ado::jet
