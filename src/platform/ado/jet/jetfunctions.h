#pragma once

struct sqlite3;

/// The Jet expression service on an SQLite connection: Jet's functions and aggregates under their
/// Jet names (Nz, IIf, Format, Year, First, ...), Jet's Date/Time/Round replacing SQLite's built-ins,
/// a NOCASE collation and LIKE that fold letter case in every alphabet (Cyrillic included), and ALike.
namespace ado::jet {

/// Registers every function and collation on `db`; call once right after opening it.
void installJetFunctions(sqlite3 *db);

} // namespace ado::jet
