/*
 * Implements the shared helpers of the Jet functions: coercions of SQLite values to numbers, whole
 * numbers, dates, texts and truth values, each of which sets Jet's error on the context and
 * returns false when it fails. Numbers are parsed without the C locale and printed as CStr from a
 * split into 15 significant digits (significant), and roundDecimal rounds on those same digits. A
 * date is an OLE double, counted in days since 1899-12-30 with the time as a fraction carried away
 * from zero; splitDate turns it into a day and whole seconds, and joinDate builds it back. The
 * week arithmetic counts from day 0, a Saturday, and the file ends with the Russian calendar
 * names.
 */
#include "platform/ado/jet/jetfunctions_common.h"

#include "platform/base/formatlocale.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet::detail {

namespace {

// Day 0 of OLE dates; DateTimeParts::date and dayOf both count from it.
const QDate kEpoch(1899, 12, 30);
// Beyond this no double holds a fraction of a day, and no OLE date is valid anyway.
constexpr double kDayLimit = 1e15;

// The blanks parseNumber strips from both ends: space, tab and no-break space.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x00A0);
}

// 15 significant digits and the decimal exponent of the first one, without the C locale's say in it
// (a Qt program runs under the user's locale, where printf may write a comma).
struct Significant
{
    // Exactly 15 ASCII digits, zero-padded and not terminated; exponent is the power of ten of
    // digits[0], so 1234.5 gives "123450000000000" and 3.
    char digits[15];
    int exponent = 0;
};

Significant significant(double absValue)
{
    char buf[64];
    // Scientific format with 14 fractional digits writes 15 significant ones, e.g.
    // "1.23450000000000e+03"; the loop skips the point and stops at 'e'.
    const auto res = std::to_chars(buf, buf + sizeof buf, absValue, std::chars_format::scientific, 14);
    Significant s;
    const char *p = buf;
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9' && n < 15)
            s.digits[n++] = *p;
    }
    while (n < 15)
        s.digits[n++] = '0';
    // from_chars for an int takes no leading '+', so it is skipped; a '-' is left for it to read.
    if (p < res.ptr)
        std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, res.ptr, s.exponent);
    return s;
}

int twoDigitYear(int year, qsizetype digits)
{
    // Only years written with one or two digits are widened: 29 becomes 2029 and 30 becomes 1930.
    if (digits > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

// "hh:nn[:ss[.zzz]] [AM|PM]" → seconds since midnight.
std::optional<double> parseTime(const QString &text)
{
    static const QRegularExpression kTime(
        uR"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3})\d*)?)?\s*(?:([AaPp])\.?[Mm]?\.?)?$)"_s);
    const auto m = kTime.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).toInt();
    const QString ms = m.captured(4);
    const QString half = m.captured(5);
    // With AM or PM the hour must be 1..12: "12:30 AM" gives hour 0 and "7:05 PM" gives 19.
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = (hour % 12) + (half.compare(u"p"_s, Qt::CaseInsensitive) == 0 ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    double secs = hour * 3600 + minute * 60 + second;
    // At most three fraction digits are captured, with any further ones matched and dropped, and
    // they are read as milliseconds, so ".5" adds 0.5 s.
    if (!ms.isEmpty())
        secs += ms.leftJustified(3, u'0').toInt() / 1000.0;
    return secs;
}

} // namespace

QChar decimalSeparator()
{
    const QString point = formatLocale().decimalPoint();
    // An empty decimal point from the locale falls back to '.'.
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

QChar groupSeparator()
{
    const QString group = formatLocale().groupSeparator();
    const QChar c = group.isEmpty() ? QChar(u' ') : group.at(0);
    // Both the no-break space and the narrow no-break space come out as a plain space.
    return c == QChar(0x00A0) || c == QChar(0x202F) ? QChar(u' ') : c;
}

std::optional<double> parseNumber(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    // A comma is the decimal separator only when the text holds no '.': "1,5" reads 1.5, but
    // "1,000.5" is rejected at the comma.
    const bool hasPoint = text.indexOf(u'.', b) >= 0;
    std::string s;
    s.reserve(size_t(e - b));
    bool digits = false;
    bool point = false;
    bool exponent = false;
    bool signAllowed = true;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = text[i].unicode();
        // A sign is allowed only as the first character or right after the exponent letter, since
        // every character clears signAllowed; "1-2" fails. A '+' is dropped because from_chars
        // rejects it.
        const bool sign = (c == u'+' || c == u'-') && signAllowed;
        signAllowed = false;
        if (c >= u'0' && c <= u'9') {
            digits = true;
            s += char(c);
        } else if (sign) {
            if (c == u'-')
                s += '-';
        } else if ((c == u'.' || (c == u',' && !hasPoint)) && !point && !exponent) {
            point = true;
            s += '.';
        } else if ((c == u'e' || c == u'E' || c == u'd' || c == u'D') && digits && !exponent) {
            // 'd' and 'D' are exponent letters like 'e', so "1D3" reads 1000; the exponent needs a
            // digit before it, and no point may follow it.
            exponent = true;
            signAllowed = true;
            s += 'e';
        } else {
            return std::nullopt;
        }
    }
    // Texts with no digit, or ending in a bare exponent or sign such as "1e" or "1e-", are no
    // number.
    if (!digits || s.back() == 'e' || s.back() == '-')
        return std::nullopt;
    double value = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    // A value out of range, such as "1e400", gives no number rather than an infinity.
    if (res.ec == std::errc::result_out_of_range)
        return std::nullopt;
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseDate(const QString &text)
{
    // The forms are tried in this order: year first with '-', day first with '.', month first with
    // '/', so "03/04/2020" is 4 March.
    static const QRegularExpression kIso(uR"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:(?:T|\s+)(.+))?$)"_s);
    static const QRegularExpression kRu(uR"(^(\d{1,2})\.(\d{1,2})\.(\d{4}|\d{2})(?:\s+(.+))?$)"_s);
    static const QRegularExpression kUs(uR"(^(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})(?:\s+(.+))?$)"_s);
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int y = 0;
    int m = 0;
    int d = 0;
    QString timeText;
    if (const auto iso = kIso.match(t); iso.hasMatch()) {
        y = iso.captured(1).toInt();
        m = iso.captured(2).toInt();
        d = iso.captured(3).toInt();
        timeText = iso.captured(4);
    } else if (const auto ru = kRu.match(t); ru.hasMatch()) {
        d = ru.captured(1).toInt();
        m = ru.captured(2).toInt();
        y = twoDigitYear(ru.captured(3).toInt(), ru.captured(3).size());
        timeText = ru.captured(4);
    } else if (const auto us = kUs.match(t); us.hasMatch()) {
        m = us.captured(1).toInt();
        d = us.captured(2).toInt();
        y = twoDigitYear(us.captured(3).toInt(), us.captured(3).size());
        timeText = us.captured(4);
    } else {
        // Text that matches no date form is read as a time alone, a fraction of day 0: "18:00"
        // gives 0.75.
        const auto secs = parseTime(t);
        if (!secs)
            return std::nullopt;
        return *secs / kSecsPerDay;
    }
    const QDate date(y, m, d);
    // QDate rejects impossible days such as 31.02.2020, and years below 100, such as "0099-01-01",
    // are refused as well.
    if (!date.isValid() || y < 100)
        return std::nullopt;
    double secs = 0;
    if (!timeText.isEmpty()) {
        const auto parsed = parseTime(timeText.trimmed());
        if (!parsed)
            return std::nullopt;
        secs = *parsed;
    }
    // For example "31.12.1899 06:00" is day 1 with 21600 seconds, which gives 1.25.
    return joinDate(dayOf(date), secs);
}

QString numberText(double value)
{
    if (value == 0)
        return u"0"_s;
    if (!std::isfinite(value))
        return std::isnan(value) ? u"NaN"_s : (value < 0 ? u"-Inf"_s : u"Inf"_s);
    const Significant s = significant(std::fabs(value));
    // Trailing zeros of the 15 digits are dropped, but at least one digit is kept.
    int n = 15;
    while (n > 1 && s.digits[n - 1] == '0')
        --n;
    std::string out;
    if (value < 0)
        out += '-';
    // E notation is used below 1E-4 and from 1E15 up: 0.00001 gives "1E-05" and 1.5e20 gives
    // "1.5E+20", with an exponent of at least two digits.
    if (s.exponent < -4 || s.exponent >= 15) {
        out += s.digits[0];
        if (n > 1) {
            out += '.';
            out.append(s.digits + 1, size_t(n - 1));
        }
        out += s.exponent < 0 ? "E-" : "E+";
        const int e = std::abs(s.exponent);
        if (e < 10)
            out += '0';
        out += std::to_string(e);
    } else if (s.exponent < 0) {
        out += "0.";
        out.append(size_t(-s.exponent - 1), '0');
        out.append(s.digits, size_t(n));
    } else {
        // whole is the count of digits before the point, and zeros fill in once the digits run
        // out: 1200 (digits "12", exponent 3) prints "1200", and 123.45 prints "123.45".
        const int whole = s.exponent + 1;
        for (int i = 0; i < std::max(whole, n); ++i) {
            if (i == whole)
                out += '.';
            out += i < n ? s.digits[i] : '0';
        }
    }
    return QString::fromLatin1(out);
}

QString valueText(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return numberText(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    // Null and blobs give an empty text.
    default: return {};
    }
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    // The length is measured in UTF-16 units before encoding, the way Len counts.
    if (text.size() > kMaxTextLength)
        return sqlite3_result_error(ctx, kTextTooLong, -1);
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is freed on
    // return.
    sqlite3_result_text64(ctx, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

Decimal roundDecimal(double value, int decimals, bool halfEven)
{
    Decimal out;
    decimals = std::max(decimals, 0);
    const double a = std::fabs(value);
    std::string n; // the result as a count of 10^-decimals
    // Zero, infinities, NaN and magnitudes lying wholly below the last kept place (keep < 0) leave
    // n empty, which ends as zero.
    if (a != 0 && std::isfinite(a)) {
        const Significant s = significant(a);
        // keep counts the significant digits left of the cut: 2.5 to 0 places has exponent 0, so
        // keep is 1.
        const long long keep = (long long)s.exponent + 1 + decimals;
        // Every significant digit lies left of the cut, so all of them are kept and zeros fill out
        // to the last place.
        if (keep >= 15) {
            n.assign(s.digits, 15);
            n.append(size_t(keep - 15), '0');
        } else if (keep >= 0) {
            // digits[keep] is the first dropped digit. For 2.5 it is '5' with nothing after it and
            // the kept "2" even, so half-even stays at 2 and half away gives 3.
            n.assign(s.digits, size_t(keep));
            const char next = s.digits[keep];
            bool rest = false;
            for (long long i = keep + 1; i < 15; ++i)
                rest = rest || s.digits[i] != '0';
            const bool lastOdd = !n.empty() && ((n.back() - '0') & 1);
            const bool up = halfEven ? (next > '5' || (next == '5' && (rest || lastOdd))) : next >= '5';
            if (up) {
                // Rounding up carries through nines, so "99" becomes "100"; with keep 0 the empty
                // n becomes "1", so 0.6 to 0 places has whole "1".
                qsizetype i = qsizetype(n.size()) - 1;
                for (; i >= 0 && n[size_t(i)] == '9'; --i)
                    n[size_t(i)] = '0';
                if (i < 0)
                    n.insert(n.begin(), '1');
                else
                    ++n[size_t(i)];
            }
        }
    }
    // Left-padding keeps frac at exactly `decimals` digits: 0.05 to two places gives n "5", padded
    // to "05".
    if (n.size() < size_t(decimals))
        n.insert(0, size_t(decimals) - n.size(), '0');
    out.frac = n.substr(n.size() - size_t(decimals));
    out.whole = n.substr(0, n.size() - size_t(decimals));
    const size_t firstDigit = out.whole.find_first_not_of('0');
    // Leading zeros are stripped, which leaves whole empty when the integer part is zero.
    out.whole.erase(0, firstDigit == std::string::npos ? out.whole.size() : firstDigit);
    return out;
}

double roundHalfEven(double value, int decimals)
{
    if (value == 0 || !std::isfinite(value))
        return value;
    // Nothing to round when every significant digit is kept; re-reading the digits would only lose bits.
    if (significant(std::fabs(value)).exponent + 1 + decimals >= 15)
        return value;
    const Decimal d = roundDecimal(value, decimals, true);
    // The rounded digits are written as text and parsed back. Round(2.675, 2) rounds on the digits
    // "2675…" and gives 2.68, even though the double lies just below 2.675.
    std::string text = d.whole.empty() ? "0" : d.whole;
    if (!d.frac.empty())
        text += '.' + d.frac;
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    // roundDecimal works on the magnitude, so the sign is put back here.
    return value < 0 ? -result : result;
}

bool argNumber(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: out = double(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT: out = sqlite3_value_double(v); return true;
    case SQLITE_TEXT:
        // A text counts as a number only when parseNumber accepts all of it.
        if (const auto n = parseNumber(valueText(v))) {
            out = *n;
            return true;
        }
        break;
    case SQLITE_NULL: sqlite3_result_error(ctx, kInvalidNull, -1); return false;
    default: break;
    }
    sqlite3_result_error(ctx, kMismatch, -1);
    return false;
}

bool argWhole(sqlite3_context *ctx, sqlite3_value *v, qint64 lo, qint64 hi, qint64 &out)
{
    // Integers skip the trip through double, so values beyond 2^53 keep every digit.
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        out = sqlite3_value_int64(v);
    } else {
        double d = 0;
        if (!argNumber(ctx, v, d))
            return false;
        d = std::nearbyint(d); // the default rounding mode: ties to even, as Jet's conversions round
        // The range is checked on the double before the cast, because converting an out-of-range
        // double to qint64 is undefined; NaN fails this test too.
        if (!(d >= double(lo) && d <= double(hi))) {
            sqlite3_result_error(ctx, kOverflow, -1);
            return false;
        }
        out = qint64(d);
    }
    // The integer path meets its bounds check here.
    if (out < lo || out > hi) {
        sqlite3_result_error(ctx, kOverflow, -1);
        return false;
    }
    return true;
}

bool argDate(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    // sqlite3_value_double reads an integer as a double, so whole numbers are whole days.
    case SQLITE_FLOAT: out = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
        if (const auto d = parseDate(valueText(v))) {
            out = *d;
            break;
        }
        sqlite3_result_error(ctx, kMismatch, -1);
        return false;
    case SQLITE_NULL: sqlite3_result_error(ctx, kInvalidNull, -1); return false;
    default: sqlite3_result_error(ctx, kMismatch, -1); return false;
    }
    // NaN and magnitudes from 1e15 days up come back from splitDate clamped outside
    // kMinDay..kMaxDay, so they fail here as Overflow.
    if (!std::isfinite(out) || !dayInRange(splitDate(out).day)) {
        sqlite3_result_error(ctx, kOverflow, -1);
        return false;
    }
    return true;
}

bool argText(sqlite3_context *ctx, sqlite3_value *v, QString &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: sqlite3_result_error(ctx, kInvalidNull, -1); return false;
    case SQLITE_BLOB: sqlite3_result_error(ctx, kMismatch, -1); return false;
    default: out = valueText(v); return true;
    }
}

bool argTruth(sqlite3_context *ctx, sqlite3_value *v, bool &out)
{
    switch (sqlite3_value_type(v)) {
    // Null is false with no error, so IIf(Null, a, b) gives b.
    case SQLITE_NULL: out = false; return true;
    case SQLITE_INTEGER: out = sqlite3_value_int64(v) != 0; return true;
    case SQLITE_FLOAT: out = sqlite3_value_double(v) != 0; return true;
    case SQLITE_TEXT: {
        const QString t = valueText(v).trimmed();
        if (t.compare(u"True"_s, Qt::CaseInsensitive) == 0 || t.compare(u"False"_s, Qt::CaseInsensitive) == 0) {
            // Of the two words only "True" has four letters.
            out = t.size() == 4;
            return true;
        }
        // A numeric text counts by its value: "0" is false and " 2 " is true.
        if (const auto n = parseNumber(t)) {
            out = *n != 0;
            return true;
        }
        break;
    }
    default: break;
    }
    sqlite3_result_error(ctx, kMismatch, -1);
    return false;
}

QDate DateTimeParts::date() const
{
    return kEpoch.addDays(day);
}

DateTimeParts splitDate(double ole)
{
    DateTimeParts p;
    // NaN and magnitudes from 1e15 up get a day outside kMinDay..kMaxDay and no time, so
    // dayInRange rejects them.
    if (!(std::fabs(ole) < kDayLimit)) {
        p.day = std::isnan(ole) || ole > 0 ? qint64(kDayLimit) : -qint64(kDayLimit);
        return p;
    }
    const double whole = std::trunc(ole);
    p.day = qint64(whole);
    // The time is the fraction's absolute value, because before the epoch it counts forward from
    // midnight: -1.25 is day -1 with 21600 seconds.
    p.secs = int(std::llround(std::fabs(ole - whole) * kSecsPerDay));
    // Rounding to whole seconds can reach 86400: 0.9999999 becomes day 1 with 0 seconds.
    if (p.secs >= kSecsPerDay) {
        // Rounds up to midnight: for days before the epoch too, the time counts forward.
        p.secs -= kSecsPerDay;
        ++p.day;
    }
    return p;
}

double joinDate(qint64 day, double secs)
{
    const double frac = secs / kSecsPerDay;
    // Inverse of splitDate: day -1 with 21600 seconds gives -1.25.
    return day >= 0 ? double(day) + frac : double(day) - frac;
}

qint64 dayOf(QDate date)
{
    return kEpoch.daysTo(date);
}

bool dayInRange(qint64 day)
{
    return day >= kMinDay && day <= kMaxDay;
}

int weekdayOf(QDate date, int firstDay)
{
    if (firstDay == 0)
        firstDay = 2; // the system's first day: Monday in this program's locale
    // QDate counts 1 = Monday .. 7 = Sunday; this maps to Jet's 1 = Sunday .. 7 = Saturday, so
    // Monday is 2. The count then starts at firstDay, so a Monday with firstDay 2 is 1.
    const int sundayBased = date.dayOfWeek() % 7 + 1;
    return (sundayBased - firstDay + 7) % 7 + 1;
}

qint64 weekStart(qint64 day, int firstDay)
{
    // The double modulo keeps negative days in 0..6. Day 0 gives 7 (Saturday), and with firstDay 1
    // the week steps back 6 days to day -6, its Sunday.
    const int sundayBased = int(((day + 6) % 7 + 7) % 7) + 1; // day 0, 1899-12-30, was a Saturday
    return day - (sundayBased - firstDay + 7) % 7;
}

int weekOfYear(const DateTimeParts &p, int firstDay, int firstWeek)
{
    const auto firstWeekStart = [&](int year) {
        const qint64 jan1 = dayOf(QDate(year, 1, 1));
        // The week holding 1 January, 4 January, or starting within 1..7 January.
        return weekStart(jan1 + (firstWeek == 2 ? 3 : (firstWeek == 3 ? 6 : 0)), firstDay);
    };
    const int year = p.date().year();
    qint64 start = firstWeekStart(year);
    // A day before this year's week 1 is counted in the previous year's weeks. With firstWeek 2 or
    // 3, a day on or after the start of next year's week 1 is week 1 of that year.
    if (p.day < start)
        start = firstWeekStart(year - 1);
    else if (firstWeek != 1 && p.day >= firstWeekStart(year + 1))
        start = firstWeekStart(year + 1);
    // The number of whole weeks between the two week starts, plus one: a day in the week beginning
    // at start is week 1.
    return int((weekStart(p.day, firstDay) - start) / 7 + 1);
}

QString monthName(int month, bool genitive)
{
    static const QString kNominative[] = {u"Январь"_s,   u"Февраль"_s, u"Март"_s,   u"Апрель"_s,
                                          u"Май"_s,      u"Июнь"_s,    u"Июль"_s,   u"Август"_s,
                                          u"Сентябрь"_s, u"Октябрь"_s, u"Ноябрь"_s, u"Декабрь"_s};
    static const QString kGenitive[] = {u"января"_s,   u"февраля"_s, u"марта"_s,  u"апреля"_s,
                                        u"мая"_s,      u"июня"_s,    u"июля"_s,   u"августа"_s,
                                        u"сентября"_s, u"октября"_s, u"ноября"_s, u"декабря"_s};
    Q_ASSERT(month >= 1 && month <= 12);
    return genitive ? kGenitive[month - 1] : kNominative[month - 1];
}

QString monthShortName(int month)
{
    static const QString kShort[] = {u"янв"_s, u"фев"_s, u"мар"_s, u"апр"_s, u"май"_s, u"июн"_s,
                                     u"июл"_s, u"авг"_s, u"сен"_s, u"окт"_s, u"ноя"_s, u"дек"_s};
    Q_ASSERT(month >= 1 && month <= 12);
    return kShort[month - 1];
}

QString dayName(int dayOfWeek)
{
    // Monday comes first, following QDate's numbering rather than the Sunday-based one of
    // weekdayOf.
    static const QString kNames[] = {u"понедельник"_s, u"вторник"_s, u"среда"_s,      u"четверг"_s,
                                     u"пятница"_s,     u"суббота"_s, u"воскресенье"_s};
    Q_ASSERT(dayOfWeek >= 1 && dayOfWeek <= 7);
    return kNames[dayOfWeek - 1];
}

QString dayShortName(int dayOfWeek)
{
    static const QString kNames[] = {u"Пн"_s, u"Вт"_s, u"Ср"_s, u"Чт"_s, u"Пт"_s, u"Сб"_s, u"Вс"_s};
    Q_ASSERT(dayOfWeek >= 1 && dayOfWeek <= 7);
    return kNames[dayOfWeek - 1];
}

} // namespace ado::jet::detail
