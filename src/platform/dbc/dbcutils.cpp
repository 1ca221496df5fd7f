/*
 * Converts between texts, numbers, OLE dates and GUID bytes without using the locale, and reads
 * name=value settings. The text parsers return an empty optional for anything they cannot read, so
 * the caller chooses the fallback. Date texts become OLE day numbers through oledate, and GUIDs
 * move between RFC 4122 byte order and a form whose first three groups are little-endian.
 */
#include "platform/dbc/dbcutils.h"

#include "platform/base/oledate.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace dbc::utils {

bool StrToBoolEx(const QString &text, bool allowTrailingBlanks)
{
    QString t = text;
    if (allowTrailingBlanks) {
        while (t.endsWith(u' '))
            t.chop(1);
    }
    const QString up = t.toUpper();
    if (up == u"T"_s || up == u"TRUE"_s || up == u"Y"_s || up == u"YES"_s)
        return true;
    // The integer test reads the original text, and SQLStrToInt trims both ends itself. So "  5 "
    // gives true, while "0" and "abc" give false.
    const auto n = SQLStrToInt(text);
    return n && *n != 0;
}

QString FloatToSQLStr(double value)
{
    if (std::isnan(value))
        return u"NAN"_s;
    if (std::isinf(value))
        return value > 0 ? u"INF"_s : u"-INF"_s;
    QString s = QString::number(value, 'g', 15);
    const auto e = s.indexOf(u'e');
    if (e < 0)
        return s;
    // Exponent without '+' and leading zeros: 1e+20 -> 1E20, 1e-05 -> 1E-5.
    const QString mantissa = s.left(e);
    const int exponent = s.mid(e + 1).toInt();
    // The mantissa stays as formatted, so 1.5e-07 becomes 1.5E-7.
    return mantissa + u'E' + QString::number(exponent);
}

std::optional<qint64> SQLStrToInt(const QString &text)
{
    bool ok = false;
    // toLongLong fails on empty text, on anything but an optional sign and digits, and on values
    // beyond the 64-bit range; each of these gives nothing.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<double> SQLStrToFloat(const QString &text)
{
    QString t = text.trimmed();
    // A comma counts as the decimal point, so "1,5" reads as 1.5, while "1,000.5" becomes
    // "1.000.5" and gives nothing.
    t.replace(u',', u'.');
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<double> SQLStrToDateTime(const QString &text)
{
    // Matches a date, a time or both. A time follows the start of the text, blanks or a T, and may
    // carry up to three fraction digits.
    static const QRegularExpression rx(
        uR"(^\s*(?:(\d{4})-(\d{1,2})-(\d{1,2}))?(?:(?:^|\s+|T)(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?\s*$)"_s);
    const auto m = rx.match(text);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(4).isEmpty()))
        return std::nullopt;
    double result = 0;
    if (!m.captured(1).isEmpty()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!d.isValid())
            return std::nullopt;
        result = oledate::fromDate(d);
    }
    if (!m.captured(4).isEmpty()) {
        // Fraction digits are padded on the right, so ".5" means 500 ms, not 5.
        const QString ms = m.captured(7).leftJustified(3, u'0');
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
        if (!t.isValid())
            return std::nullopt;
        // The time becomes a fraction of a day: 12:30 is 45000000 ms, which is 0.5208333 days.
        const double day = double(t.msecsSinceStartOfDay()) / 86400000.0;
        result = result < 0 ? result - day : result + day;
    }
    return result;
}

QString DateTimeToSQLStr(double ole)
{
    const QDateTime dt = oledate::toDateTime(ole);
    const QTime t = dt.time();
    QString s = dt.date().toString(u"yyyy-MM-dd"_s);
    if (t.msecsSinceStartOfDay() != 0)
        s += t.toString(t.msec() != 0 ? u" hh:mm:ss.zzz"_s : u" hh:mm:ss"_s);
    return s;
}

QByteArray GUIDToBytes(const QUuid &guid)
{
    QByteArray b = guid.toRfc4122();
    // Only the first three groups (4, 2 and 2 bytes) are reversed; the last 8 bytes keep their
    // order.
    std::reverse(b.begin(), b.begin() + 4);
    std::reverse(b.begin() + 4, b.begin() + 6);
    std::reverse(b.begin() + 6, b.begin() + 8);
    return b;
}

QUuid BytesToGUID(const QByteArray &bytes)
{
    if (bytes.size() != 16)
        return {};
    QByteArray b = bytes;
    std::reverse(b.begin(), b.begin() + 4);
    std::reverse(b.begin() + 4, b.begin() + 6);
    std::reverse(b.begin() + 6, b.begin() + 8);
    return QUuid::fromRfc4122(b);
}

QString GUIDToStr(const QUuid &guid)
{
    return guid.toString(QUuid::WithBraces).toUpper();
}

QString PropertyValue(const QStringList &list, const QString &name)
{
    for (const QString &item : list) {
        const auto eq = item.indexOf(u'=');
        // The first item whose name matches wins. Items without '=' are skipped, and the value is
        // everything after the first '=', so "user=a=b" gives "a=b".
        if (eq >= 0 && QStringView(item).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1);
    }
    return {};
}
} // namespace dbc::utils
