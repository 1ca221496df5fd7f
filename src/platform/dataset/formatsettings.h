#pragma once

#include "platform/base/money.h"

#include <QChar>
#include <QDateTime>
#include <QString>

#include <optional>

namespace dataset {

/// The number and date formats that display texts follow and text input is read with. Patterns are in the
/// dataset layer's own notation: numbers as in ",#0.00" ("0" digit, "#" optional digit, "," anywhere
/// before the point = grouped thousands, "." decimal point, "'...'" literal, up to three ";" sections for
/// positive, negative and zero); dates with d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss, zzz ("m" right
/// after an hour means minutes), "/" the date separator, ":" the time separator.
struct TFormatSettings
{
    QChar DecimalSeparator = u',';
    QChar ThousandSeparator = u' ';
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
};

/// The process-wide record (the program sets it from the locale at start-up); main thread only.
const TFormatSettings &formatSettings();
void setFormatSettings(const TFormatSettings &settings);

/// A number in a number pattern; an empty pattern gives the shortest text with the decimal separator.
QString formatFloat(const QString &pattern, double value);
/// The same for money, exactly (no binary rounding).
QString formatMoney(const QString &pattern, Money value);
/// A date-time in a date pattern; an empty pattern gives the short date, plus the time unless midnight.
QString formatDateTime(const QString &pattern, const QDateTime &value);

/// Number input: blanks and thousand separators ignored, "." or "," as the decimal point.
std::optional<double> parseFloat(const QString &text);
std::optional<qint64> parseInteger(const QString &text);
std::optional<Money> parseMoney(const QString &text);
/// Date input in the short date order (day, month, year; two-digit years 00..49 → 20xx), optionally
/// followed by hh:nn[:ss]; ISO "yyyy-mm-dd[ hh:nn[:ss]]" too.
std::optional<QDateTime> parseDateTime(const QString &text);

} // namespace dataset
