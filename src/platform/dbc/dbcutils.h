#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

/// Text and number rules shared by the driver layer (they do not depend on the locale).
namespace dbc::utils {

/// The boolean reading of a setting or text: T, TRUE, Y or YES in any letter case, optionally followed by
/// blanks (when `allowTrailingBlanks`), or an integer other than zero.
bool StrToBoolEx(const QString &text, bool allowTrailingBlanks = true);

/// General format, at most 15 significant digits, '.' as the decimal separator ("1.5", "1E20", "1E-5").
QString FloatToSQLStr(double value);
/// Signed integer text with leading and trailing blanks and a sign allowed; nothing for anything else.
std::optional<qint64> SQLStrToInt(const QString &text);
/// Float text with '.' (or ',') as separator and an optional exponent; nothing for anything else.
std::optional<double> SQLStrToFloat(const QString &text);

/// "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss[.zzz]" or "hh:nn:ss[.zzz]" to an OLE date; nothing when it does not parse.
std::optional<double> SQLStrToDateTime(const QString &text);
/// "yyyy-mm-dd", with " hh:nn:ss" when the time of day is not midnight and ".zzz" when it has milliseconds.
QString DateTimeToSQLStr(double ole);

/// GUID in the 16-byte form of its binary structure (first three groups little-endian).
QByteArray GUIDToBytes(const QUuid &guid);
QUuid BytesToGUID(const QByteArray &bytes);
/// The 38-character braced upper-case text.
QString GUIDToStr(const QUuid &guid);

/// Value of `name` in a "name=value" list; names compare without letter case. Empty when absent.
QString PropertyValue(const QStringList &list, const QString &name);

} // namespace dbc::utils
