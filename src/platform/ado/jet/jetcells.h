#pragma once

// How the Jet session reads SQLite cells into a rowset and describes computed columns.
#include "platform/ado/jet/jettypes.h"
#include "platform/ado/provider.h"

#include <QString>

struct sqlite3_stmt;
struct sqlite3_value;

namespace ado::jet::cells {

/// How cells of a column are read: one decision per column, none per cell.
/// How a column's cells are read; `Skip`: not read at all, every cell Null.
enum class CellKind { Long, Double, Currency, Date, Bool, Text, Blob, Raw, Skip };

CellKind cellKindOf(JetType type);

bool isNumericJet(JetType type);

void appendLong(Rowset &rs, qint64 v);

/// Appends cell `c` of the current row. A stored value of the wrong storage class (written by another
/// tool) converts when it can, else reads as Null.
void readCell(Rowset &rs, sqlite3_stmt *s, int c, CellKind kind);

/// Whether a number about to be stored in a column of `type` will read back as a value of it: an
/// infinity is an overflow of the expression that made it, a finite number may be too large for the
/// type (a Long past 32 bits, money past 64 bits, a day outside 100..9999).
enum class NumberFit { Fits, TooLarge, Infinite };
NumberFit numberFit(JetType type, sqlite3_value *number);

/// Settles a computed column's type from its values: text wins, then binary, then real, then integer.
void settleExpressionColumn(Rowset &rs, qsizetype column);

ColumnInfo expressionColumn(const QString &name);

void describeAs(ColumnInfo &info, const ColumnType &type);

} // namespace ado::jet::cells
