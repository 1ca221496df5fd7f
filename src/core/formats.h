#pragma once

#include "platform/base/money.h"

#include <QChar>
#include <QLocale>
#include <QString>

/// The program's default number and currency formats, taken from the user's locale at start-up.
struct FormatSettings
{
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u' ';
    QString currencySymbol;
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");

    /// From a locale: the thousand separator through `FixThSep`, the currency symbol as the locale gives it.
    static FormatSettings fromLocale(const QLocale &locale);
};

/// The formats every formatting routine of the program follows (filled from the system locale on first use).
FormatSettings &defaultFormats();

/// A no-break space becomes a plain space; anything else is returned unchanged.
QChar FixThSep(QChar c);
/// The user locale's currency symbol; "" when the locale gives none.
QString GetCurrSymbol();
/// ",#0.00" (grouped, two decimals, half to even) followed directly by the currency symbol.
QString FmtCurr(Money value);
/// Plain decimal text of money (no grouping, no trailing zeros) with the default decimal mark: "-8,5".
QString FmtPlain(Money value);
/// Grouped number with two decimals.
QString FmtQnt(double value);
/// "prm" followed by n.
QString PrmColNm(int n);
/// Grouped fixed-point text of a number with `decimals` decimals in the default formats.
QString formatNumber(double value, int decimals);
