/*
 * Formats numbers, money and date-times into display texts, and reads number and date input back,
 * all following one settings record that `setFormatSettings` replaces. A number pattern is split
 * into ';' sections, and the section for the value's sign or zero is parsed into a
 * `NumberPattern`. The absolute value is written in fixed notation with that section's maximum
 * decimals, then trimmed, padded, grouped and wrapped in the section's prefix and suffix. Date
 * patterns are parsed into `DatePart` lists, and each thread keeps the parts of the last pattern
 * it used. For empty date patterns each thread also keeps texts by moment and offset, dropped
 * whenever `settingsGeneration` shows the settings changed.
 */
#include "platform/dataset/formatsettings.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {

// A function-local static, made on first use; every formatter and parser reads its separators
// here, so a change applies to all later calls.
TFormatSettings &settingsRecord()
{
    static TFormatSettings s;
    return s;
}

// Counts the changes of the settings, so texts made under older ones are not used again (read by every thread).
std::atomic<quint64> settingsGeneration = 0;

// One section of a number pattern, split into its parts.
struct NumberPattern
{
    QString prefix;
    QString suffix;
    int minInt = 0; // integer digits always shown
    int minDec = 0; // decimals always shown
    int maxDec = 0; // decimals at most
    bool grouped = false;
    bool valid = false; // has at least one digit placeholder
};

// Splits at ';' outside quotes, keeping the quote characters so `parseSection` still sees them;
// "0.00;(0.00)" gives two sections, and an empty pattern gives one empty section. An unclosed
// quote takes the rest, ';' included, into the last section.
QStringList splitSections(const QString &pattern)
{
    QStringList out{QString()};
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            out.last() += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            out.last() += c;
        } else if (c == u';') {
            out.append(QString());
        } else {
            out.last() += c;
        }
    }
    return out;
}

// Text before the first placeholder or point becomes the prefix and text after the last one the
// suffix; text between placeholders is dropped. Tracing ",#0.00": ',' sets grouped, '#' gives
// minInt 0, '0' gives minInt 1, then two '0' after the point give maxDec 2 and minDec 2.
NumberPattern parseSection(const QString &s)
{
    NumberPattern p;
    bool seenDigit = false;
    bool afterPoint = false;
    bool seenZeroInt = false;
    QString literal;
    QChar quote;
    int intPlaceholders = 0;
    for (const QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                literal += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (!seenDigit) {
                p.prefix = literal;
                seenDigit = true;
            }
            literal.clear();
            if (afterPoint) {
                ++p.maxDec;
                if (c == u'0')
                    p.minDec = p.maxDec;
            } else {
                ++intPlaceholders;
                if (c == u'0')
                    seenZeroInt = true;
                // From the first integer '0' on, every integer placeholder counts, so "0#" asks
                // for two integer digits.
                if (seenZeroInt)
                    ++p.minInt;
            }
        } else if (c == u'.' && !afterPoint) {
            if (!seenDigit) {
                p.prefix = literal;
                seenDigit = true;
            }
            literal.clear();
            afterPoint = true;
        } else if (c == u',' && !afterPoint) {
            p.grouped = true;
        } else {
            literal += c;
        }
    }
    p.suffix = literal;
    p.valid = seenDigit;
    return p;
}

// `digits` is the absolute value in fixed notation with '.' and exactly p.maxDec decimals.
QString applyPattern(const NumberPattern &p, const QString &digits)
{
    const TFormatSettings &fs = settingsRecord();
    const qsizetype point = digits.indexOf(u'.');
    QString intPart = point < 0 ? digits : digits.left(point);
    QString decPart = point < 0 ? QString() : digits.mid(point + 1);
    // Decimals beyond minDec go while they are zeros: "#.##" with digits "0.50" keeps "5".
    while (decPart.size() > p.minDec && decPart.endsWith(u'0'))
        decPart.chop(1);
    // Leading zeros go so that minInt alone decides the padding; with minInt 0 a zero integer part
    // vanishes, so 0.5 in "#.##" shows ",5".
    while (intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    while (intPart.size() < p.minInt)
        intPart.prepend(u'0');
    // Separators go in every three digits from the right: "1234" becomes "1 234" with the default
    // separator.
    if (p.grouped && !fs.ThousandSeparator.isNull()) {
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, fs.ThousandSeparator);
    }
    QString out = p.prefix + intPart;
    if (!decPart.isEmpty())
        out += fs.DecimalSeparator + decPart;
    return out + p.suffix;
}

// Fifteen significant digits, in exponent form when `QString::number` chooses it; only the point
// is localised.
QString shortestNumber(double value)
{
    QString s = QString::number(value, 'g', 15);
    return s.replace(u'.', settingsRecord().DecimalSeparator);
}

// A negative value with a non-empty second section uses it without a minus sign, the section's own
// literals showing the sign; a zero value with a non-empty third section uses that. Empty sections
// fall back to the first.
template<typename ToDigits> QString formatNumber(const QString &pattern, bool negative, bool zero, ToDigits toDigits)
{
    const QStringList sections = splitSections(pattern);
    NumberPattern p = parseSection(sections.at(0));
    bool sign = negative;
    if (negative && sections.size() > 1 && !sections.at(1).isEmpty()) {
        p = parseSection(sections.at(1));
        sign = false;
    }
    if (zero && sections.size() > 2 && !sections.at(2).isEmpty())
        p = parseSection(sections.at(2));
    // A section without placeholders shows only its literal text, whatever the value.
    if (!p.valid)
        return p.prefix + p.suffix;
    // The digits are made only after the section is chosen, since its maxDec sets the rounding.
    const QString digits = toDigits(p.maxDec);
    // A value that rounds to zero shows no sign.
    const bool allZero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0' || c == u'.'; });
    return (sign && !allZero ? u"-"_s : QString()) + applyPattern(p, digits);
}

// Appends `v` with at least `width` digits, zeros in front.
void appendNumber(QString &out, int v, int width)
{
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), v).ptr;
    for (auto len = end - digits; len < width; ++len)
        out += u'0';
    out += QLatin1StringView(digits, end - digits);
}

} // namespace

const TFormatSettings &formatSettings()
{
    return settingsRecord();
}

// The generation moves only after the record is replaced, so a thread that sees the new generation
// drops texts made under the old settings.
void setFormatSettings(const TFormatSettings &settings)
{
    settingsRecord() = settings;
    ++settingsGeneration;
}

// The sign goes to `formatNumber` and `QString::number` rounds the absolute value to the section's
// decimals.
QString formatFloat(const QString &pattern, double value)
{
    if (pattern.isEmpty())
        return shortestNumber(value);
    return formatNumber(pattern, value < 0, value == 0,
                        [&](int decimals) { return QString::number(std::fabs(value), 'f', decimals); });
}

// The sign is handled by `formatNumber`, so the negated value supplies the absolute digits, asked
// for with at most 4 decimals.
QString formatMoney(const QString &pattern, Money value)
{
    if (pattern.isEmpty())
        return value.toString().replace(u'.', settingsRecord().DecimalSeparator);
    const bool negative = value.raw() < 0;
    return formatNumber(pattern, negative, value.raw() == 0,
                        [&](int decimals) { return (negative ? -value : value).toString(std::min(decimals, 4)); });
}

namespace {

/// A date/time pattern read once into its parts: numbers with their width, separators, literal text.
struct DatePart
{
    enum class Kind : quint8 { Text, Year, Month, Day, Hour, Minute, Second, Msec, DateSeparator, TimeSeparator };
    Kind kind = Kind::Text;
    int letters = 0; // of a number: how many pattern letters asked for it
    QString text;
};

// Letters are matched case-insensitively and a run of one letter becomes one part with its length:
// "dd/mm hh:mm" gives Day 2, DateSeparator, Month 2, Text " ", Hour 2, TimeSeparator, Minute 2.
// Letters without a meaning are literal text and end an hour's effect on 'm'.
std::vector<DatePart> parseDatePattern(const QString &pattern)
{
    using Kind = DatePart::Kind;
    std::vector<DatePart> parts;
    // Consecutive literal pieces are merged into one Text part.
    const auto text = [&](QStringView t) {
        if (parts.empty() || parts.back().kind != Kind::Text)
            parts.push_back({Kind::Text, 0, {}});
        parts.back().text += t;
    };
    bool lastWasHour = false;
    qsizetype i = 0;
    const auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < pattern.size() && pattern.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        const QChar lc = c.toLower();
        // An unclosed quote takes the rest of the pattern as text.
        if (c == u'\'' || c == u'"') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            text(QStringView(pattern).mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1));
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        // Parts that are not numbers use one pattern character.
        qsizetype n = 1;
        const auto number = [&](Kind kind) {
            n = run(lc);
            parts.push_back({kind, int(n), {}});
        };
        if (lc == u'y')
            number(Kind::Year);
        else if (lc == u'm')
            number(lastWasHour ? Kind::Minute : Kind::Month);
        else if (lc == u'd')
            number(Kind::Day);
        else if (lc == u'h')
            number(Kind::Hour);
        else if (lc == u'n')
            number(Kind::Minute);
        else if (lc == u's')
            number(Kind::Second);
        else if (lc == u'z')
            number(Kind::Msec);
        else if (c == u'/')
            parts.push_back({Kind::DateSeparator, 0, {}});
        else if (c == u':')
            parts.push_back({Kind::TimeSeparator, 0, {}});
        else
            text(QStringView(&c, 1));
        if (lc == u'h')
            lastWasHour = true;
        else if (lc.isLetter())
            lastWasHour = false;
        i += n;
    }
    return parts;
}

constexpr qsizetype kMadeDateTexts = 32768; // bounds the memory when the values have times of their own

} // namespace

QString formatDateTime(const QString &pattern, const QDateTime &value)
{
    const TFormatSettings &fs = settingsRecord();
    if (!value.isValid())
        return {};
    if (pattern.isEmpty()) {
        // A list's rows repeat their days: the texts of the values made last are kept, by moment and offset
        // (a value at a fixed offset gives both without a time-zone look-up; others are made each time).
        struct Made
        {
            quint64 generation = 0;
            QHash<std::pair<qint64, int>, QString> texts;
        };
        thread_local Made made;
        // Only UTC and fixed-offset values are cached, since their offset comes without a zone
        // look-up; the offset is part of the key because the same moment shows different texts at
        // different offsets.
        const bool keyed = value.timeSpec() == Qt::OffsetFromUTC || value.timeSpec() == Qt::UTC;
        const std::pair<qint64, int> key = keyed ? std::pair(value.toMSecsSinceEpoch(), value.offsetFromUtc())
                                                 : std::pair<qint64, int>();
        if (keyed) {
            if (made.generation != settingsGeneration) {
                made.texts.clear();
                made.generation = settingsGeneration;
            }
            if (const auto it = made.texts.constFind(key); it != made.texts.cend())
                return *it;
        }
        const bool midnight = value.time() == QTime(0, 0);
        // The recursion takes the non-empty pattern branch, so it also replaces the thread's
        // cached pattern parts.
        QString text = formatDateTime(midnight ? fs.ShortDateFormat : fs.ShortDateFormat + u' ' + fs.LongTimeFormat,
                                      value);
        if (keyed) {
            // A full cache is emptied at once rather than losing one entry.
            if (made.texts.size() >= kMadeDateTexts)
                made.texts.clear();
            made.texts.insert(key, text);
        }
        return text;
    }
    // A list shows one pattern for all its rows: the last one read is kept.
    thread_local QString lastPattern;
    thread_local std::vector<DatePart> lastParts;
    // Parsed again only when the pattern differs from the previous call on this thread.
    if (lastPattern != pattern) {
        lastParts = parseDatePattern(pattern);
        lastPattern = pattern;
    }
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    out.reserve(pattern.size() + 8);
    using Kind = DatePart::Kind;
    for (const DatePart &p : lastParts) {
        // Doubled letters pad to two digits; a single letter shows no padding.
        const int width = p.letters >= 2 ? 2 : 0;
        switch (p.kind) {
        case Kind::Text: out += p.text; break;
        // "yy" gives the year modulo 100 in two digits (2007 → "07"); three or more letters give
        // the whole year.
        case Kind::Year: appendNumber(out, p.letters <= 2 ? d.year() % 100 : d.year(), p.letters <= 2 ? 2 : 0); break;
        case Kind::Month: appendNumber(out, d.month(), width); break;
        case Kind::Day: appendNumber(out, d.day(), width); break;
        case Kind::Hour: appendNumber(out, t.hour(), width); break;
        case Kind::Minute: appendNumber(out, t.minute(), width); break;
        case Kind::Second: appendNumber(out, t.second(), width); break;
        // Milliseconds always take three digits: 5 shows "005".
        case Kind::Msec: appendNumber(out, t.msec(), 3); break;
        case Kind::DateSeparator: out += fs.DateSeparator; break;
        case Kind::TimeSeparator: out += fs.TimeSeparator; break;
        }
    }
    return out;
}

// ',' and '.' both become the point, so a thousand separator that is '.' or ',' is not stripped;
// "1 234,5" reads as 1234.5.
std::optional<double> parseFloat(const QString &text)
{
    QString s = text.trimmed();
    const QChar th = settingsRecord().ThousandSeparator;
    s.remove(u' ');
    s.remove(QChar(0x00A0));
    if (!th.isNull() && th != u'.' && th != u',' && th != settingsRecord().DecimalSeparator)
        s.remove(th);
    s.replace(u',', u'.');
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Only blanks and a leading '+' are removed; any other character, or a value beyond qint64, makes
// the read fail.
std::optional<qint64> parseInteger(const QString &text)
{
    QString s = text.trimmed();
    s.remove(u' ');
    s.remove(QChar(0x00A0));
    if (s.startsWith(u'+'))
        s.remove(0, 1);
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// The text is not trimmed here; what remains is read by `Money::parse`.
std::optional<Money> parseMoney(const QString &text)
{
    QString s = text;
    const QChar th = settingsRecord().ThousandSeparator;
    if (!th.isNull() && th != u'.' && th != u',')
        s.remove(th);
    s.remove(QChar(0x00A0));
    return Money::parse(s);
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    static const QRegularExpression dmy(
        uR"(^\s*(\d{1,2})[./-](\d{1,2})[./-](\d{2}|\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"_s);
    static const QRegularExpression iso(
        uR"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"_s);
    int day = 0;
    int month = 0;
    int year = 0;
    // ISO is tried first, so "2024-01-02" reads as year, month, day; otherwise the day-month-year
    // form with '.', '/' or '-'.
    QRegularExpressionMatch m = iso.match(text);
    if (m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else {
        m = dmy.match(text);
        if (!m.hasMatch())
            return std::nullopt;
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
        // Two-digit years: 49 → 2049, 50 → 1950.
        if (m.captured(3).size() == 2)
            year += year < 50 ? 2000 : 1900;
    }
    const QDate date(year, month, day);
    // Missing time groups capture empty text, which reads as 0, so a date alone gives midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Impossible dates such as 31.02.2024 or hours like 25:00 are refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

} // namespace dataset
