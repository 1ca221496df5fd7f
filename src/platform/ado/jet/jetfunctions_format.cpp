// Jet's Format(value[, format[, firstdayofweek[, firstweekofyear]]]) and FormatNumber, FormatCurrency,
// FormatPercent, FormatDateTime: named and custom date, number and text formats, all in the one locale
// the program formats with. Dates speak its Russian calendar (month names, "dd.mm.yyyy", '/' prints the
// date separator '.'); a number's point and grouping print its decimal and group separators. Characters
// that are no placeholder are copied as they stand, as Jet does.
#include "platform/ado/jet/jetfunctions_common.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet::detail {

namespace {

// Picks which formatter a custom format goes to.
enum class Kind { Date, Number, Text };

// Pads to at least two digits and never cuts: 7 gives "07", 123 stays "123".
QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

// Splits a format into its ';' sections, quotes and escapes kept intact.
QStringList sections(const QString &fmt)
{
    // A quoted ";" or an escaped "\;" stays inside its section, and an unclosed quote takes the
    // rest of the format. The list always has at least one entry, and "0;(0)" gives two.
    QStringList out;
    QString cur;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == u'"') {
            const qsizetype end = fmt.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? fmt.size() : end + 1;
            cur += QStringView(fmt).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'\\' && i + 1 < fmt.size()) {
            cur += c;
            cur += fmt[++i];
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// mid clips at the end of fmt, so a word that runs past the end never matches.
bool startsWithWord(const QString &fmt, qsizetype i, QStringView word)
{
    return QStringView(fmt).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// What a custom format formats: digit placeholders make it a number format, date letters a date format,
// @ & < > a text format; a format of literals alone prints as a number format would (its literals).
Kind kindOf(const QString &fmt)
{
    bool date = false;
    bool text = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        // Letters are lowercased first, so 'D' counts like 'd'.
        const char16_t c = fmt[i].toLower().unicode();
        if (c == u'"') {
            const qsizetype end = fmt.indexOf(u'"', i + 1);
            // Skips to the closing quote, and the loop's ++i steps past it; an unclosed quote ends
            // the scan.
            i = end < 0 ? fmt.size() : end;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'0' || c == u'#') {
            // Any digit placeholder wins wherever it stands: "dd 0" is a number format, even
            // though 'd' was seen first.
            return Kind::Number;
        } else if (QStringView(u"dmyhnsqwc").contains(QChar(c)) || startsWithWord(fmt, i, u"ttttt")
                   || startsWithWord(fmt, i, u"am/pm") || startsWithWord(fmt, i, u"a/p")) {
            date = true;
        } else if (c == u'@' || c == u'&' || c == u'<' || c == u'>') {
            text = true;
        }
    }
    // Date letters beat text placeholders: "@ d" is a date format.
    if (date)
        return Kind::Date;
    return text ? Kind::Text : Kind::Number;
}

// --- dates ---

QString longTime(const DateTimeParts &p)
{
    // The hour is not padded and the minutes and seconds are: 9:05:07.
    return QString::number(p.secs / 3600) + u':' + twoDigits(p.secs / 60 % 60) + u':' + twoDigits(p.secs % 60);
}

QString shortDate(const DateTimeParts &p)
{
    const QDate d = p.date();
    // Example: "05.03.2024". The year is padded to four digits, so year 100 gives "0100".
    return twoDigits(d.day()) + u'.' + twoDigits(d.month()) + u'.' + QString::number(d.year()).rightJustified(4, u'0');
}

QString longDate(const DateTimeParts &p)
{
    const QDate d = p.date();
    return QString::number(d.day()) + u' ' + monthName(d.month(), true) + u' ' + QString::number(d.year()) + u" г."_s;
}

// Midnight shows the date alone and day 0 shows the time alone. The secs test runs first, so day 0
// at midnight prints as a short date.
QString generalDate(const DateTimeParts &p)
{
    if (p.secs == 0)
        return shortDate(p);
    if (p.day == 0)
        return longTime(p);
    return shortDate(p) + u' ' + longTime(p);
}

// Counts one letter repeated from i, ignoring case: "DdD" gives 3.
qsizetype runOf(const QString &fmt, qsizetype i, char16_t lower)
{
    qsizetype n = 0;
    while (i + n < fmt.size() && fmt[i + n].toLower().unicode() == lower)
        ++n;
    return n;
}

QString formatDate(const QString &fmt, const DateTimeParts &p, int firstDay, int firstWeek)
{
    const QDate d = p.date();
    const int hour = p.secs / 3600;
    // The whole format is searched once beforehand, so one am/pm marker anywhere turns every h
    // into a 12-hour value.
    const bool twelveHour = fmt.contains(u"am/pm"_s, Qt::CaseInsensitive) || fmt.contains(u"a/p"_s, Qt::CaseInsensitive)
                            || fmt.contains(u"ampm"_s, Qt::CaseInsensitive);
    // Hours 0 and 12 show as 12, and 13 shows as 1.
    const int shownHour = twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    QString out;
    bool afterHour = false; // m and mm right after h or hh are minutes
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar ch = fmt[i];
        const char16_t c = ch.toLower().unicode();
        bool hourToken = false;
        qsizetype n = 1;
        // Quoted text is copied without its quotes; an unclosed quote copies up to the end.
        if (c == u'"') {
            const qsizetype end = fmt.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? fmt.size() : end;
            out += QStringView(fmt).mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        } else if (c == u'\\') {
            if (i + 1 < fmt.size())
                out += fmt[i + 1];
            i += 2;
            continue;
        } else if (c == u'/') {
            out += u'.';
            i += 1;
            continue;
        } else if (c == u'd') {
            // Runs are capped at 6, so "dddddddd" prints the long date and then the day in two
            // digits for the last two d's.
            n = std::min<qsizetype>(runOf(fmt, i, c), 6);
            switch (n) {
            case 1: out += QString::number(d.day()); break;
            case 2: out += twoDigits(d.day()); break;
            // QDate counts 1 = Monday .. 7 = Sunday, so the names are looked up by that number.
            case 3: out += dayShortName(d.dayOfWeek()); break;
            case 4: out += dayName(d.dayOfWeek()); break;
            case 5: out += shortDate(p); break;
            default: out += longDate(p); break;
            }
        } else if (c == u'm') {
            n = std::min<qsizetype>(runOf(fmt, i, c), 4);
            // After an hour token, m and mm print minutes, while mmm and mmmm still print month
            // names.
            if (afterHour && n <= 2)
                out += n == 1 ? QString::number(p.secs / 60 % 60) : twoDigits(p.secs / 60 % 60);
            else if (n == 1)
                out += QString::number(d.month());
            else if (n == 2)
                out += twoDigits(d.month());
            else if (n == 3)
                out += monthShortName(d.month());
            else
                out += monthName(d.month());
        } else if (c == u'y') {
            const qsizetype run = runOf(fmt, i, c);
            // Example: "yyy" on 5 February 2024 takes two y's for "24", and the leftover y prints
            // day of year 36, giving "2436".
            n = run >= 4 ? 4 : (run >= 2 ? 2 : 1);
            if (n == 4)
                out += QString::number(d.year()).rightJustified(4, u'0');
            else if (n == 2)
                out += twoDigits(d.year() % 100);
            else
                out += QString::number(d.dayOfYear());
        } else if (c == u'q') {
            out += QString::number((d.month() - 1) / 3 + 1);
        } else if (c == u'w') {
            n = std::min<qsizetype>(runOf(fmt, i, c), 2);
            // w is the weekday under firstDay; ww is the week of the year.
            out += QString::number(n == 1 ? weekdayOf(d, firstDay) : weekOfYear(p, firstDay, firstWeek));
        } else if (c == u'h') {
            n = std::min<qsizetype>(runOf(fmt, i, c), 2);
            out += n == 1 ? QString::number(shownHour) : twoDigits(shownHour);
            hourToken = true;
        } else if (c == u'n') {
            n = std::min<qsizetype>(runOf(fmt, i, c), 2);
            out += n == 1 ? QString::number(p.secs / 60 % 60) : twoDigits(p.secs / 60 % 60);
        } else if (c == u's') {
            n = std::min<qsizetype>(runOf(fmt, i, c), 2);
            out += n == 1 ? QString::number(p.secs % 60) : twoDigits(p.secs % 60);
        } else if (c == u'c') {
            out += generalDate(p);
        } else if (c == u't' && runOf(fmt, i, c) >= 5) {
            n = 5;
            out += longTime(p);
        } else if (c == u'a' && startsWithWord(fmt, i, u"am/pm")) {
            n = 5;
            // Prints the format's own letters, so "AM/PM" gives "AM"/"PM" and "am/pm" gives
            // "am"/"pm".
            const QString pick = hour < 12 ? fmt.mid(i, 2) : fmt.mid(i + 3, 2);
            out += pick;
        } else if (c == u'a' && startsWithWord(fmt, i, u"a/p")) {
            n = 3;
            // Likewise a/p prints the format's own a or p.
            out += hour < 12 ? fmt[i] : fmt[i + 2];
        } else if (c == u'a' && startsWithWord(fmt, i, u"ampm")) {
            n = 4;
            // "ampm" always prints upper-case AM or PM.
            out += hour < 12 ? u"AM"_s : u"PM"_s;
        } else {
            out += ch; // ':' and every other character print as they stand
            i += 1;
            continue;
        }
        // Only tokens reach this point. Literals, quotes, escapes and '/' continue above, so
        // afterHour survives them, and in "h:mm" the ':' does not clear it.
        afterHour = hourToken;
        i += n;
    }
    return out;
}

// --- numbers ---

struct NumberLayout
{
    // The items keep the output order of the section. Digit items are integer places until the
    // point and decimal places after it; the exponent's digits are not kept as items.
    struct Item
    {
        enum class Type { Literal, Digit, Point, Exponent } type;
        QChar ch; // the literal, the placeholder ('0' or '#'), or the exponent letter
    };
    std::vector<Item> items;
    int intDigits = 0;
    int fracDigits = 0;
    // Exponent placeholders are only counted; the exponent is printed padded to this many digits.
    int expDigits = 0;
    int minInt = 0; // integer placeholders from the first '0' on: digits always shown
    bool grouping = false;
    bool exponent = false;
    bool expPlus = false;
    int scale = 0; // commas right of the integer digits: thousands each
    int percent = 0;
    // The '0' or '#' of each decimal place, so that zeros under trailing '#' places can be
    // dropped.
    QString fracPlaceholders;
};

bool isDigitPlaceholder(const QString &s, qsizetype i)
{
    return i < s.size() && (s[i] == u'0' || s[i] == u'#');
}

NumberLayout layoutOf(const QString &sec)
{
    NumberLayout l;
    // One pass over the section: the region moves from Int to Frac at the first '.', and to Exp at
    // E or e followed by a sign and a placeholder.
    enum class Region { Int, Frac, Exp } region = Region::Int;
    bool seenZero = false;
    using Type = NumberLayout::Item::Type;
    for (qsizetype i = 0; i < sec.size(); ++i) {
        const QChar c = sec[i];
        if (c == u'"') {
            const qsizetype end = sec.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? sec.size() : end;
            for (qsizetype j = i + 1; j < stop; ++j)
                l.items.push_back({Type::Literal, sec[j]});
            i = stop;
        } else if (c == u'\\') {
            if (i + 1 < sec.size())
                l.items.push_back({Type::Literal, sec[++i]});
        } else if (c == u'0' || c == u'#') {
            // Exponent placeholders add no items; the Exponent item prints all of them.
            if (region == Region::Exp) {
                ++l.expDigits;
                continue;
            }
            l.items.push_back({Type::Digit, c});
            if (region == Region::Int) {
                ++l.intDigits;
                // Only the first '0' and every integer place after it count toward minInt: "#0#"
                // gives minInt 2.
                seenZero = seenZero || c == u'0';
                if (seenZero)
                    ++l.minInt;
            } else {
                ++l.fracDigits;
                l.fracPlaceholders += c;
            }
        } else if (c == u'.' && region == Region::Int) {
            region = Region::Frac;
            l.items.push_back({Type::Point, c});
        } else if (c == u',' && region == Region::Int && l.intDigits > 0) {
            if (isDigitPlaceholder(sec, i + 1))
                l.grouping = true;
            else
                ++l.scale;
        } else if ((c == u'E' || c == u'e') && region != Region::Exp && i + 2 < sec.size()
                   && (sec[i + 1] == u'+' || sec[i + 1] == u'-') && isDigitPlaceholder(sec, i + 2)) {
            region = Region::Exp;
            l.exponent = true;
            l.expPlus = sec[i + 1] == u'+';
            l.items.push_back({Type::Exponent, c});
            // Steps over the sign as well.
            ++i;
        } else {
            // A '%' both scales the value and prints as a literal.
            if (c == u'%')
                ++l.percent;
            l.items.push_back({Type::Literal, c});
        }
    }
    return l;
}

// Nothing where the scaling for % passes the largest double: an overflow, not an infinity shown as 0.
std::optional<QString> formatSection(double v, const QString &sec, bool signShown)
{
    const NumberLayout l = layoutOf(sec);
    // Percent scaling comes before the finite check, so 1e307 under "0%" overflows to nothing.
    for (int i = 0; i < l.percent; ++i)
        v *= 100;
    if (!std::isfinite(v))
        return std::nullopt;
    for (int i = 0; i < l.scale; ++i)
        v /= 1000;
    // The sign is taken after scaling; the digits are laid out from the magnitude and the '-' is
    // added at the end.
    const bool negative = v < 0;
    const double a = std::fabs(v);
    Decimal r;
    int exp = 0;
    if (l.exponent) {
        const int intPlaces = std::max(l.intDigits, 1);
        if (a != 0 && std::isfinite(a)) {
            // The mantissa keeps intPlaces integer digits. 12345 under "0.00E+00" gives exp 4 and
            // 1.2345, which rounds to 1.23.
            exp = int(std::floor(std::log10(a))) - (intPlaces - 1);
            r = roundDecimal(a / std::pow(10.0, exp), l.fracDigits, false);
            // Rounding can add a digit: 9.996 rounds to 10.00, so exp rises to 1 and 0.9996 rounds
            // again to 1.00, giving 1.00E+01.
            if (int(r.whole.size()) > intPlaces) {
                ++exp;
                r = roundDecimal(a / std::pow(10.0, exp), l.fracDigits, false);
            }
        } else {
            r = roundDecimal(0, l.fracDigits, false);
        }
    } else {
        r = roundDecimal(a, l.fracDigits, false);
    }
    std::string whole = r.whole;
    // Leading zeros up to minInt: 5 under "000" gives "005".
    if (int(whole.size()) < l.minInt)
        whole.insert(0, size_t(l.minInt - int(whole.size())), '0');
    // '#' places at the end of the decimals drop their zeros.
    int fracShown = l.fracDigits;
    // Trailing '#' places with zero digits drop from the right and stop at a '0' place or a
    // nonzero digit. 1.50 under "0.0#" gives "1.5"; 1.00 under "0.##" keeps the point and gives
    // "1.".
    while (fracShown > 0 && l.fracPlaceholders[fracShown - 1] == u'#' && r.frac[size_t(fracShown - 1)] == '0')
        --fracShown;

    QString out;
    int intIndex = 0;
    int fracIndex = 0;
    const int len = int(whole.size());
    auto emitWholeDigit = [&](int idx) {
        out += QChar(char16_t(whole[size_t(idx)]));
        // A group separator follows a digit when the count of digits to its right is a positive
        // multiple of 3: 1234567 gives 1,234,567.
        const int fromRight = len - 1 - idx;
        if (l.grouping && fromRight > 0 && fromRight % 3 == 0)
            out += groupSeparator();
    };
    using Type = NumberLayout::Item::Type;
    for (const auto &item : l.items) {
        switch (item.type) {
        case Type::Literal: out += item.ch; break;
        case Type::Point:
            // Without integer places ("%.00") the integer digits still stand before the point; a zero
            // integer part shows nothing there.
            if (l.intDigits == 0)
                for (int idx = 0; idx < len; ++idx)
                    emitWholeDigit(idx);
            out += decimalSeparator();
            break;
        case Type::Digit:
            // A Digit item is a decimal place once the integer places are used up; places beyond
            // fracShown print nothing.
            if (fracIndex > 0 || intIndex >= l.intDigits) {
                if (fracIndex < fracShown)
                    out += QChar(char16_t(r.frac[size_t(fracIndex)]));
                ++fracIndex;
            } else {
                // The leftmost integer place takes every digit the places to its right leave over.
                const int rightPlaces = l.intDigits - 1 - intIndex;
                if (intIndex == 0) {
                    // Example: 12345 under "#0" puts "1234" in the first place and "5" in the
                    // last. Places with no digit to show print nothing.
                    for (int idx = 0; idx < len - rightPlaces; ++idx)
                        emitWholeDigit(idx);
                } else if (len - 1 - rightPlaces >= 0) {
                    emitWholeDigit(len - 1 - rightPlaces);
                }
                ++intIndex;
            }
            break;
        case Type::Exponent: {
            out += item.ch;
            // A negative exponent always shows '-', while '+' appears only for E+.
            if (exp < 0)
                out += u'-';
            else if (l.expPlus)
                out += u'+';
            out += QString::number(std::abs(exp)).rightJustified(l.expDigits, u'0');
            break;
        }
        }
    }
    const bool nonZero = r.whole.find_first_not_of('0') != std::string::npos
                         || r.frac.find_first_not_of('0') != std::string::npos;
    // The sign shows only when the rounded digits are not all zero: -0.001 under "0.00" prints
    // "0.00".
    if (negative && signShown && nonZero)
        out.prepend(u'-');
    return out;
}

std::optional<QString> formatNumber(double v, const QString &fmt)
{
    const QStringList secs = sections(fmt);
    // The second section gets the magnitude and no sign: -5 under "0;(0)" gives "(5)". Zero uses
    // the third section, and an empty section falls back to the first.
    if (v < 0 && secs.size() >= 2 && !secs[1].isEmpty())
        return formatSection(-v, secs[1], false);
    if (v == 0 && secs.size() >= 3 && !secs[2].isEmpty())
        return formatSection(v, secs[2], false);
    return formatSection(v, secs[0], true);
}

// --- text ---

QString formatText(const QString &text, const QString &fmt)
{
    // '<' and '>' act on the whole text in order, so the later one wins. '!' anywhere switches to
    // filling from the left.
    QString s = text;
    QString layout;
    bool leftToRight = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == u'<')
            s = s.toLower();
        else if (c == u'>')
            s = s.toUpper();
        else if (c == u'!')
            leftToRight = true;
        else if (c == u'\\' && i + 1 < fmt.size())
            layout += u'\\' + QString(fmt[++i]);
        else
            layout += c;
    }
    // Counts the placeholders, skipping escaped characters.
    qsizetype places = 0;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        if (layout[i] == u'\\')
            ++i;
        else if (layout[i] == u'@' || layout[i] == u'&')
            ++places;
    }
    // With no placeholders, the text comes first and the literals follow with their escapes
    // removed.
    if (places == 0)
        return s + QString(layout).remove(u'\\');
    // Placeholders fill from the right unless '!' says from the left; the overflow goes to the far end.
    const qsizetype extra = std::max<qsizetype>(s.size() - places, 0);
    // Example: "ab" under "@@@@" gives offset -2, so the first two places print spaces (nothing
    // for '&') and the text ends as "  ab". With "!@@@@" it gives "ab  ". For "abcde" under "@@@"
    // the first place also prints the surplus "ab".
    const qsizetype offset = leftToRight ? 0 : s.size() - places; // index of the text for the first place
    QString out;
    qsizetype place = 0;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const QChar c = layout[i];
        if (c == u'\\') {
            if (i + 1 < layout.size())
                out += layout[++i];
            continue;
        }
        if (c != u'@' && c != u'&') {
            out += c;
            continue;
        }
        if (!leftToRight && place == 0)
            out += s.left(extra);
        const qsizetype idx = offset + place;
        if (idx >= 0 && idx < s.size())
            out += s[idx];
        else if (c == u'@')
            out += u' ';
        ++place;
        if (leftToRight && place == places)
            out += s.mid(places);
    }
    return out;
}

// --- named formats ---

std::optional<QString> namedDate(const QString &name, const DateTimeParts &p)
{
    const auto is = [&](const char16_t *n) { return name.compare(QStringView(n), Qt::CaseInsensitive) == 0; };
    if (is(u"General Date"))
        return generalDate(p);
    if (is(u"Long Date"))
        return longDate(p);
    if (is(u"Medium Date"))
        return formatDate(u"dd-mmm-yy"_s, p, 1, 1);
    if (is(u"Short Date"))
        return shortDate(p);
    if (is(u"Long Time"))
        return longTime(p);
    if (is(u"Medium Time") || is(u"Short Time"))
        return formatDate(u"hh:nn"_s, p, 1, 1);
    return std::nullopt;
}

// Probes with default parts; only whether a name matched matters.
bool isNamedDate(const QString &name)
{
    return namedDate(name, DateTimeParts{}).has_value();
}

constexpr const char16_t *kNamedNumbers[] = {u"General Number", u"Currency", u"Fixed",      u"Standard", u"Percent",
                                             u"Scientific",     u"Yes/No",   u"True/False", u"On/Off"};

bool isNamedNumber(const QString &name)
{
    return std::any_of(std::begin(kNamedNumbers), std::end(kNamedNumbers),
                       [&](const char16_t *n) { return name.compare(QStringView(n), Qt::CaseInsensitive) == 0; });
}

/// `v` in the named number format `name` (one `isNamedNumber` accepts); nothing for an overflow.
std::optional<QString> namedNumber(const QString &name, double v)
{
    const auto is = [&](const char16_t *n) { return name.compare(QStringView(n), Qt::CaseInsensitive) == 0; };
    // numberText's '.' is swapped for the locale's decimal separator.
    if (is(u"General Number"))
        return numberText(v).replace(u'.', decimalSeparator());
    // Standard's pattern with the literal "р." after the amount.
    if (is(u"Currency"))
        return formatNumber(v, u"#,##0.00р."_s);
    if (is(u"Fixed"))
        return formatNumber(v, u"0.00"_s);
    if (is(u"Standard"))
        return formatNumber(v, u"#,##0.00"_s);
    if (is(u"Percent"))
        return formatNumber(v, u"0.00%"_s);
    if (is(u"Scientific"))
        return formatNumber(v, u"0.00E+00"_s);
    if (is(u"Yes/No"))
        return v != 0 ? u"Yes"_s : u"No"_s;
    if (is(u"True/False"))
        return v != 0 ? u"True"_s : u"False"_s;
    // Callers must pass a name that isNamedNumber accepts; in a build without asserts, any other
    // name prints On or Off.
    Q_ASSERT(is(u"On/Off"));
    return v != 0 ? u"On"_s : u"Off"_s;
}

/// A number's text as the result, or Jet's overflow.
void resultNumberText(sqlite3_context *ctx, const std::optional<QString> &text)
{
    // An empty result comes from percent scaling that overflowed and becomes Jet's overflow error.
    if (!text)
        return sqlite3_result_error(ctx, kOverflow, -1);
    resultText(ctx, *text);
}

// The value as a date for a date format: a number is an OLE date, a text must read as one.
std::optional<DateTimeParts> asDate(sqlite3_value *v)
{
    double ole = 0;
    // A text is tried as a date first and then as a number; any other type is read as a double.
    // The finite and range checks follow the split.
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const QString t = valueText(v);
        if (const auto d = parseDate(t))
            ole = *d;
        else if (const auto n = parseNumber(t))
            ole = *n;
        else
            return std::nullopt;
    } else {
        ole = sqlite3_value_double(v);
    }
    const DateTimeParts p = splitDate(ole);
    if (!std::isfinite(ole) || !dayInRange(p.day))
        return std::nullopt;
    return p;
}

std::optional<double> asNumber(sqlite3_value *v)
{
    // Text that does not read as a number gives nothing, and the caller then prints the value's
    // text unchanged.
    if (sqlite3_value_type(v) == SQLITE_TEXT)
        return parseNumber(valueText(v));
    return sqlite3_value_double(v);
}

void formatFn(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    // A blob is a type mismatch before the format is even read.
    if (sqlite3_value_type(v) == SQLITE_BLOB)
        return sqlite3_result_error(ctx, kMismatch, -1);
    QString fmt;
    // A Null or absent format leaves fmt empty.
    if (argc > 1 && !isNull(argv[1]) && !argText(ctx, argv[1], fmt))
        return;
    if (fmt.size() > kMaxFormatPattern)
        return sqlite3_result_error(ctx, kPatternTooLong, -1);
    int firstDay = 1;
    int firstWeek = 1;
    for (int i = 2; i < argc; ++i) {
        qint64 n = 0;
        // argv[2] takes 0..7 and argv[3] takes 0..3; 0 maps as weekArgs does in the date
        // functions, to Monday and the week of 1 January.
        if (!argWhole(ctx, argv[i], 0, i == 2 ? 7 : 3, n))
            return;
        if (i == 2)
            firstDay = n == 0 ? 2 : int(n);
        else
            firstWeek = n == 0 ? 1 : int(n);
    }
    if (isNull(v)) {
        // Only a number format's fourth section speaks for Null.
        const QStringList secs = sections(fmt);
        // The kind is judged on the whole format. The fourth section is formatted as 0 with no
        // sign: "0;-0;0;\"none\"" gives "none".
        if (secs.size() >= 4 && kindOf(fmt) == Kind::Number)
            return resultNumberText(ctx, formatSection(0, secs[3], false));
        return sqlite3_result_null(ctx);
    }
    // With no format, the value's own text.
    if (fmt.isEmpty())
        return resultText(ctx, valueText(v));

    // Named formats are checked before custom ones, so "Fixed" is never scanned for letters. A
    // value that is not a date prints as its plain text.
    if (isNamedDate(fmt)) {
        const auto p = asDate(v);
        return resultText(ctx, p ? *namedDate(fmt, *p) : valueText(v));
    }
    if (isNamedNumber(fmt)) {
        const auto n = asNumber(v);
        return n ? resultNumberText(ctx, namedNumber(fmt, *n)) : resultText(ctx, valueText(v));
    }
    switch (kindOf(fmt)) {
    case Kind::Date: {
        const auto p = asDate(v);
        return resultText(ctx, p ? formatDate(fmt, *p, firstDay, firstWeek) : valueText(v));
    }
    case Kind::Number: {
        const auto n = asNumber(v);
        return n ? resultNumberText(ctx, formatNumber(*n, fmt)) : resultText(ctx, valueText(v));
    }
    // A text format uses only its first section.
    case Kind::Text: return resultText(ctx, formatText(valueText(v), sections(fmt).value(0)));
    }
}

// The optional "use the regional setting" arguments of the FormatX functions: -2 (or missing) takes the
// locale's choice, -1 true, 0 false.
bool triState(sqlite3_context *ctx, int argc, sqlite3_value **argv, int index, bool regional, bool &out)
{
    out = regional;
    // A Null argument counts as absent and keeps the default.
    if (argc <= index || isNull(argv[index]))
        return true;
    qint64 v = 0;
    if (!argWhole(ctx, argv[index], -2, 0, v))
        return false;
    if (v != -2)
        out = v == -1;
    return true;
}

// FormatNumber, FormatCurrency and FormatPercent: (value[, digits[, leading zero[, parentheses for
// negatives[, grouping]]]]) in the program's locale; Null stays Null.
template<char Kind> void formatFixed(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Builds a custom format and passes it through formatNumber: the defaults give "#,##0.00", and
    // with parentheses "#,##0.00;(#,##0.00)", whose second section prints negatives without a
    // sign.
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double v = 0;
    if (!argNumber(ctx, argv[0], v))
        return;
    qint64 digits = 2;
    if (argc > 1 && !isNull(argv[1])) {
        if (!argWhole(ctx, argv[1], -1, 99, digits))
            return;
        // -1 asks for the default of 2 decimals.
        if (digits == -1)
            digits = 2;
    }
    bool leading = true;
    bool parens = false;
    bool grouping = true;
    if (!triState(ctx, argc, argv, 2, true, leading) || !triState(ctx, argc, argv, 3, false, parens)
        || !triState(ctx, argc, argv, 4, true, grouping))
        return;
    QString body = grouping ? u"#,##"_s : QString();
    body += leading ? u'0' : u'#';
    if (digits > 0)
        body += u'.' + QString(qsizetype(digits), u'0');
    // Kind is a template argument, so these tests are fixed for each of the three functions.
    if (Kind == 'c')
        body += u"р."_s;
    else if (Kind == 'p')
        body += u'%';
    const QString fmt = parens ? body + u";("_s + body + u')' : body;
    resultNumberText(ctx, formatNumber(v, fmt));
}

// FormatDateTime(date[, named format]): 0 general, 1 long date, 2 short date, 3 long time, 4 short time.
void formatDateTime(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double ole = 0;
    if (!argDate(ctx, argv[0], ole))
        return;
    qint64 named = 0;
    if (argc > 1
        && !argWhole(ctx, argv[1], std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), named))
        return;
    static const char16_t *const kNames[] = {u"General Date", u"Long Date", u"Short Date", u"Long Time", u"Short Time"};
    // The index is checked before kNames is read.
    if (named < 0 || named > 4)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    // namedDate recognises every name in kNames, so the optional always holds a value here.
    resultText(ctx, *namedDate(QString::fromUtf16(kNames[named]), splitDate(ole)));
}

// Format takes 1 to 4 arguments, and each FormatX takes 1 to 5 except FormatDateTime, which takes
// 1 or 2.
const FunctionDef kFormatFunctions[] = {
    // Also shadows SQLite's format() (its printf).
    scalarFn("Format", 1, 4, formatFn),
    scalarFn("FormatNumber", 1, 5, formatFixed<'n'>),
    scalarFn("FormatCurrency", 1, 5, formatFixed<'c'>),
    scalarFn("FormatPercent", 1, 5, formatFixed<'p'>),
    scalarFn("FormatDateTime", 1, 2, formatDateTime),
};

} // namespace

// The table has static storage, so the span stays valid.
std::span<const FunctionDef> formatFunctions()
{
    return kFormatFunctions;
}

} // namespace ado::jet::detail
