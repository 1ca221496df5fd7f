#pragma once

#include "platform/ado/adodefs.h"
#include "platform/base/olevariant.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

/// Jet's column types as declared in the SQLite file, and Jet's value conversions.
namespace ado::jet {

enum class JetType { Unknown, Counter, Long, Double, Currency, DateTime, YesNo, Text, Memo, Binary };

struct ColumnType
{
    JetType type = JetType::Unknown;
    qint64 textLength = 0; ///< VARCHAR(n): n; other types 0
};

/// Maps a declared SQLite type ("VARCHAR(255)", "CURRENCY", ...) to its Jet type. Declarations
/// written by other tools fall back to SQLite's affinity rules.
ColumnType columnTypeOfDecl(QByteArrayView decl, bool autoIncrement);

DataType adoTypeOf(JetType type);
/// The defined size ADO reports: characters for text, bytes for binary, the fixed size otherwise.
qint64 definedSizeOf(const ColumnType &type);
int precisionOf(JetType type);
bool isFixedLength(JetType type);
bool isLong(JetType type);

/// Text to number the way Jet accepts it: blanks around, a sign, '.' or ',' as decimal separator.
std::optional<double> parseNumber(const QString &text);
/// "True"/"False", "Yes"/"No", "On"/"Off" (any case) or a number (non-zero is true).
std::optional<bool> parseBool(const QString &text);
/// ISO dates ("2021-03-15", "2021-03-15 14:05[:00]"), "15.03.2021[ 14:05[:00]]", "3/15/2021[ ...]",
/// or an OLE date number.
std::optional<double> parseDate(const QString &text);

/// Converts a value bound for a column of `type` into what the file stores there (Jet coerces by the
/// target column). Null stays Null. Throws `OleError` "Data type mismatch in criteria expression."
/// for a value that does not convert, and Jet's size and overflow errors.
OleVariant coerceForColumn(const OleVariant &value, const ColumnType &type);

} // namespace ado::jet
