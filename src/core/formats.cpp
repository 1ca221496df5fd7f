/*
 * Formats numbers and money as text using the program's default separators and currency symbol,
 * which are taken once from the system locale. Each value is first written as plain text with '-'
 * and '.'; localise then splits off the sign, groups the whole digits in threes and puts the
 * default decimal mark in place of the '.'.
 */
#include "core/formats.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

QString groupDigits(const QString &digits, QChar separator)
{
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes before each digit that has a multiple of three digits from it to the
        // end: "1234567" (n = 7) gets one at i = 1 and i = 4, giving "1 234 567".
        if (i > 0 && (n - i) % 3 == 0)
            out.append(separator);
        out.append(digits[i]);
    }
    return out;
}

// "-1234.50" (plain, '.') → grouped text in the default formats.
QString localise(const QString &plain)
{
    const FormatSettings &f = defaultFormats();
    const bool negative = plain.startsWith(u'-');
    const QString body = negative ? plain.mid(1) : plain;
    const qsizetype dot = body.indexOf(u'.');
    const QString whole = dot < 0 ? body : body.left(dot);
    QString out = groupDigits(whole, f.thousandSeparator);
    if (dot >= 0)
        out += f.decimalSeparator + body.mid(dot + 1);
    return negative ? u'-' + out : out;
}

} // namespace

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    FormatSettings f;
    // A locale with no decimal point falls back to '.', and one with no group separator falls back
    // to a plain space.
    f.decimalSeparator = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().at(0);
    f.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar(u' ') : FixThSep(locale.groupSeparator().at(0));
    f.currencySymbol = locale.currencySymbol(QLocale::CurrencySymbol);
    f.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    return f;
}

FormatSettings &defaultFormats()
{
    // Filled on the first call only, so later changes to the system locale are not seen. The
    // reference is non-const, so callers can change the settings every formatter uses.
    static FormatSettings formats = FormatSettings::fromLocale(QLocale::system());
    return formats;
}

QChar FixThSep(QChar c)
{
    // Narrow no-break space too: newer locale data uses it where older used U+00A0.
    return (c == QChar(0x00A0) || c == QChar(0x202F)) ? QChar(u' ') : c;
}

QString GetCurrSymbol()
{
    return QLocale::system().currencySymbol(QLocale::CurrencySymbol);
}

QString formatNumber(double value, int decimals)
{
    const Money m = Money::fromDouble(value);
    // Values below 9e14 with at most four decimals go through Money's own text. Larger values, or
    // more decimals, use the double's fixed-point text instead.
    if (std::fabs(value) < 9e14 && decimals <= 4)
        return localise(m.toString(decimals));
    return localise(QString::number(value, 'f', decimals));
}

QString FmtCurr(Money value)
{
    return localise(value.toString(2)) + defaultFormats().currencySymbol;
}

QString FmtPlain(Money value)
{
    return value.toString().replace(u'.', defaultFormats().decimalSeparator);
}

QString FmtQnt(double value)
{
    return formatNumber(value, 2);
}

QString PrmColNm(int n)
{
    return u"prm"_s + QString::number(n);
}
