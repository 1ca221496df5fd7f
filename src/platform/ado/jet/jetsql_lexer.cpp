/*
 * Splits Jet SQL text into a vector of tokens, each carrying its begin and end offsets into the
 * text; the vector always ends with an End token. The lexer recognises bracketed or backquoted
 * names, quoted strings, #date# literals (converted to OLE dates through parseJetDate, parseDate
 * and parseTime), numbers, words, :named and ? parameters, @@IDENTITY, and operators. A malformed
 * piece is never thrown; it becomes a Bad token tagged with a BadKind and spanning the offending
 * text, so the error can be reported later with its position.
 */
#include "platform/ado/jet/jetsql_lexer.h"

#include <QDate>
#include <QRegularExpression>

namespace ado::jet::detail {

namespace {

using namespace Qt::Literals::StringLiterals;

bool identStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool identPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}
// Only ASCII digits count, unlike QChar::isDigit, which also accepts the decimal digits of other
// scripts.
bool digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Accepts English three-letter or full month names in any case, plus "sept". It returns 1 to 12,
// or 0 for an unknown word, and QDate then rejects a month of 0.
int monthOf(const QString &word)
{
    static const char *const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    static const char *const kFull[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
    const QString w = word.toLower();
    for (int i = 0; i < 12; ++i) {
        if (w == QLatin1String(kMonths[i]) || w == QLatin1String(kFull[i]))
            return i + 1;
    }
    return w == u"sept"_s ? 9 : 0;
}

// Windows' two-digit year window: 00-29 are this century, 30-99 the last.
int fullYear(const QString &digits)
{
    // For example, "29" gives 2029 and "30" gives 1930. Three or more digits are kept as written,
    // so "029" yields 29, which parseDate's year check then refuses.
    const int y = digits.toInt();
    if (digits.size() <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

// Accepts H, H:MM or H:MM:SS, each optionally followed by am, pm, a or p, and stores the result as
// seconds since midnight.
bool parseTime(const QString &text, int *seconds)
{
    static const QRegularExpression re(u"^(\\d{1,2})(?::(\\d{1,2})(?::(\\d{1,2}))?)?\\s*(am|pm|a|p)?$"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    // Without minutes and without am/pm the text is a bare number, which is not taken as a time.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(4).isEmpty()))
        return false;
    int h = m.captured(1).toInt();
    const int n = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString ampm = m.captured(4).toLower();
    if (!ampm.isEmpty()) {
        if (h < 1 || h > 12)
            return false;
        const bool pm = ampm.startsWith(u'p');
        // For example, 12 am gives hour 0, 12 pm gives 12, and 3 pm gives 15.
        h = (h % 12) + (pm ? 12 : 0);
    }
    if (h > 23 || n > 59 || s > 59)
        return false;
    *seconds = h * 3600 + n * 60 + s;
    return true;
}

// Three shapes are accepted: numbers joined by one repeated separator, day then month name then
// year, and month name then day then year.
bool parseDate(const QString &text, QDate *date)
{
    static const QRegularExpression numeric(u"^(\\d{1,4})([/\\-.])(\\d{1,2})\\2(\\d{1,4})$"_s);
    static const QRegularExpression dayMonth(u"^(\\d{1,2})[\\s\\-]+([A-Za-z]+)[\\s\\-,]+(\\d{2,4})$"_s);
    static const QRegularExpression monthDay(u"^([A-Za-z]+)[\\s\\-]+(\\d{1,2})[\\s,]+(\\d{2,4})$"_s);
    int y = 0, mo = 0, d = 0;
    if (const auto m = numeric.match(text); m.hasMatch()) {
        // A first part of three or four digits is a year, read as year-month-day; otherwise the
        // order is month-day-year.
        if (m.captured(1).size() >= 3) {
            y = m.captured(1).toInt();
            mo = m.captured(3).toInt();
            d = m.captured(4).toInt();
        } else {
            // For example, 13/5/2021 reads month 13 and day 5, and the swap below turns it into
            // May 13.
            mo = m.captured(1).toInt();
            d = m.captured(3).toInt();
            y = fullYear(m.captured(4));
            if (mo > 12 && d <= 12)
                std::swap(mo, d); // what Jet does with a day first
        }
    } else if (const auto m2 = dayMonth.match(text); m2.hasMatch()) {
        d = m2.captured(1).toInt();
        mo = monthOf(m2.captured(2));
        y = fullYear(m2.captured(3));
    } else if (const auto m3 = monthDay.match(text); m3.hasMatch()) {
        mo = monthOf(m3.captured(1));
        d = m3.captured(2).toInt();
        y = fullYear(m3.captured(3));
    } else {
        return false;
    }
    // QDate's validity then catches month 0, or a day the month lacks, such as February 30.
    if (y < 100 || y > 9999)
        return false;
    *date = QDate(y, mo, d);
    return date->isValid();
}

} // namespace

// Only Word tokens can match a keyword, and the comparison ignores case; a bracketed Name never
// does.
bool Token::is(const char *keyword) const
{
    return kind == TokKind::Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool Token::isOp(const char *op) const
{
    return kind == TokKind::Op && text == QLatin1String(op);
}

// The result counts days from 1899-12-30 plus the time as a fraction of a day. A time alone keeps
// that epoch date, so #3:00 PM# becomes 0.625.
bool parseJetDate(const QString &inside, double *oleDate)
{
    const QString text = inside.simplified();
    if (text.isEmpty())
        return false;
    QDate date(1899, 12, 30);
    int seconds = 0;
    // A lone time is tried first, then the whole text as a date, and only then a split into date
    // and time.
    bool ok = parseTime(text, &seconds);
    if (!ok) {
        ok = parseDate(text, &date);
        // A time after the date: split at the last blank that leaves a valid date in front.
        for (int cut = text.lastIndexOf(u' '); !ok && cut > 0; cut = text.lastIndexOf(u' ', cut - 1)) {
            // For "3/15/2021 3:30 PM", the last blank leaves "PM" as the time, which fails. The
            // next blank back gives "3/15/2021" and "3:30 PM", which succeed. A failed try resets
            // date and seconds, since parseDate may already have stored an invalid date.
            ok = parseDate(text.left(cut).trimmed(), &date) && parseTime(text.mid(cut + 1), &seconds);
            if (!ok) {
                date = QDate(1899, 12, 30);
                seconds = 0;
            }
        }
    }
    if (!ok)
        return false;
    const qint64 days = date.toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    const double fraction = seconds / 86400.0;
    // OLE dates before the epoch keep the time as a positive fraction after a negative day.
    *oleDate = days >= 0 ? double(days) + fraction : double(days) - fraction;
    return true;
}

std::vector<Token> tokenize(const QString &sql)
{
    std::vector<Token> out;
    const int n = int(sql.size());
    int i = 0;
    auto push = [&](TokKind kind, int begin, int end, QString text, BadKind bad = BadKind::None) {
        Token t;
        t.kind = kind;
        t.begin = begin;
        t.end = end;
        t.text = std::move(text);
        t.bad = bad;
        out.push_back(std::move(t));
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int begin = i;
        // A name runs to the first matching close with no nesting. An empty or blank name, a
        // control character, or an inner [ or backquote makes a Bad Name token holding the raw
        // text. An unclosed name swallows the rest of the input.
        if (c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? u']' : u'`';
            const int stop = int(sql.indexOf(close, i + 1));
            if (stop < 0) {
                push(TokKind::Bad, begin, n, sql.mid(begin), BadKind::Name);
                i = n;
                continue;
            }
            const QString name = sql.mid(i + 1, stop - i - 1);
            bool clean = !name.trimmed().isEmpty();
            for (const QChar ch : name)
                clean = clean && ch.unicode() >= 0x20 && ch != u'[' && ch != u'`';
            push(clean ? TokKind::Name : TokKind::Bad, begin, stop + 1, clean ? name : sql.mid(begin, stop + 1 - begin),
                 clean ? BadKind::None : BadKind::Name);
            i = stop + 1;
            continue;
        }
        // Either quote character opens a string, and the same character doubled inside stands for
        // one. An unclosed string becomes a Bad String token running to the end of the input.
        if (c == u'\'' || c == u'"') {
            QString value;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += sql.at(j++);
            }
            // A NUL would end the text SQLite reads; no Jet text needs one.
            if (!closed || value.contains(QChar(0)))
                push(TokKind::Bad, begin, closed ? j : n, {}, BadKind::String);
            else
                push(TokKind::String, begin, j, value);
            i = closed ? j : n;
            continue;
        }
        // The literal runs to the next '#'. The token text keeps both hashes, and Token::date
        // holds the parsed OLE value.
        if (c == u'#') {
            const int stop = int(sql.indexOf(u'#', i + 1));
            double ole = 0;
            if (stop < 0 || !parseJetDate(sql.mid(i + 1, stop - i - 1), &ole)) {
                push(TokKind::Bad, begin, stop < 0 ? n : stop + 1, {}, BadKind::Date);
                i = stop < 0 ? n : stop + 1;
                continue;
            }
            push(TokKind::Date, begin, stop + 1, sql.mid(begin, stop + 1 - begin));
            out.back().date = ole;
            i = stop + 1;
            continue;
        }
        // A number is digits with an optional fraction. The exponent is taken only when digits
        // follow it. A letter, digit, underscore or dot right after the number turns the whole run
        // into one Bad Char token, as with "12abc", "1.2.3" or "1e".
        if (digit(c) || (c == u'.' && i + 1 < n && digit(sql.at(i + 1)))) {
            int j = i;
            while (j < n && digit(sql.at(j)))
                ++j;
            if (j < n && sql.at(j) == u'.') {
                ++j;
                while (j < n && digit(sql.at(j)))
                    ++j;
            }
            if (j < n && (sql.at(j) == u'e' || sql.at(j) == u'E')) {
                int k = j + 1;
                if (k < n && (sql.at(k) == u'+' || sql.at(k) == u'-'))
                    ++k;
                if (k < n && digit(sql.at(k))) {
                    while (k < n && digit(sql.at(k)))
                        ++k;
                    j = k;
                }
            }
            if (j < n && (identPart(sql.at(j)) || sql.at(j) == u'.')) {
                while (j < n && (identPart(sql.at(j)) || sql.at(j) == u'.'))
                    ++j;
                push(TokKind::Bad, begin, j, sql.mid(begin, j - begin), BadKind::Char);
            } else {
                push(TokKind::Number, begin, j, sql.mid(begin, j - begin));
            }
            i = j;
            continue;
        }
        // Keywords and plain identifiers are both Word tokens, and a trailing $ stays part of the
        // word.
        if (identStart(c)) {
            int j = i + 1;
            while (j < n && identPart(sql.at(j)))
                ++j;
            if (j < n && sql.at(j) == u'$')
                ++j; // Left$ and the other text-typed function names
            push(TokKind::Word, begin, j, sql.mid(begin, j - begin));
            i = j;
            continue;
        }
        // A named parameter keeps its colon in the token text. A colon not followed by a name
        // character falls through to a Bad Char token, because ':' is not a one-character
        // operator.
        if (c == u':' && i + 1 < n && identPart(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && identPart(sql.at(j)))
                ++j;
            push(TokKind::Param, begin, j, sql.mid(begin, j - begin));
            i = j;
            continue;
        }
        // Any @@word other than @@IDENTITY, compared without regard to case, becomes a Bad token
        // spanning the whole word.
        if (c == u'@' && i + 1 < n && sql.at(i + 1) == u'@') {
            int j = i + 2;
            while (j < n && identPart(sql.at(j)))
                ++j;
            const QString word = sql.mid(begin, j - begin);
            const bool ok = word.compare(u"@@IDENTITY"_s, Qt::CaseInsensitive) == 0;
            push(ok ? TokKind::Identity : TokKind::Bad, begin, j, word, ok ? BadKind::None : BadKind::Char);
            i = j;
            continue;
        }
        if (c == u'?') {
            push(TokKind::QParam, begin, i + 1, u"?"_s);
            ++i;
            continue;
        }
        // Two-character operators are checked before single characters, so "<=" is not split into
        // "<" and "=".
        static const char *const kTwo[] = {"<>", "<=", ">=", "!="};
        bool two = false;
        if (i + 1 < n) {
            for (const char *op : kTwo) {
                if (c == QLatin1Char(op[0]) && sql.at(i + 1) == QLatin1Char(op[1])) {
                    // "!=" is no Jet operator: keep it as "!" then "=" so it fails where Jet fails.
                    if (op[0] == '!')
                        break;
                    push(TokKind::Op, begin, i + 2, QString::fromLatin1(op, 2));
                    i += 2;
                    two = true;
                    break;
                }
            }
        }
        if (two)
            continue;
        static const QString kOne = u"=<>+-*/\\^&(),;.!"_s;
        if (kOne.contains(c)) {
            push(TokKind::Op, begin, i + 1, QString(c));
            ++i;
            continue;
        }
        // Each other character becomes its own Bad Char token, and the scan goes on.
        push(TokKind::Bad, begin, i + 1, QString(c), BadKind::Char);
        ++i;
    }
    // The End token sits at offset n and is always last, so a scan of the vector always stops on
    // it.
    push(TokKind::End, n, n, {});
    return out;
}

} // namespace ado::jet::detail
