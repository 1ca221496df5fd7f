// Jet's text functions; Like/ALike, SQL LIKE and the NOCASE collation are in jetfunctions_like.cpp. Lengths
// and positions count UTF-16 units, as Jet's strings do.
#include "platform/ado/jet/jetfunctions_common.h"

#include <QChar>
#include <QVarLengthArray>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet::detail {

namespace {

// The largest 32-bit value, used as the upper bound for every whole-number argument read through
// argWhole below; the lower bound is always the smallest 32-bit value.
constexpr qint64 kMaxLong = std::numeric_limits<qint32>::max();

// Chr and Asc speak the system's single-byte code page (windows-1251 for this program); its upper half.
constexpr char16_t kCp1251High[128] = {
    0x0402,
    0x0403,
    0x201A,
    0x0453,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x20AC,
    0x2030,
    0x0409,
    0x2039,
    0x040A,
    0x040C,
    0x040B,
    0x040F,
    0x0452,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x0098,
    0x2122,
    0x0459,
    0x203A,
    0x045A,
    0x045C,
    0x045B,
    0x045F,
    0x00A0,
    0x040E,
    0x045E,
    0x0408,
    0x00A4,
    0x0490,
    0x00A6,
    0x00A7,
    0x0401,
    0x00A9,
    0x0404,
    0x00AB,
    0x00AC,
    0x00AD,
    0x00AE,
    0x0407,
    0x00B0,
    0x00B1,
    0x0406,
    0x0456,
    0x0491,
    0x00B5,
    0x00B6,
    0x00B7,
    0x0451,
    0x2116,
    0x0454,
    0x00BB,
    0x0458,
    0x0405,
    0x0455,
    0x0457,
    // 0xC0 .. 0xFF: А .. я in alphabetical order (Ё/ё sit above, at 0xA8 and 0xB8)
    0x0410,
    0x0411,
    0x0412,
    0x0413,
    0x0414,
    0x0415,
    0x0416,
    0x0417,
    0x0418,
    0x0419,
    0x041A,
    0x041B,
    0x041C,
    0x041D,
    0x041E,
    0x041F,
    0x0420,
    0x0421,
    0x0422,
    0x0423,
    0x0424,
    0x0425,
    0x0426,
    0x0427,
    0x0428,
    0x0429,
    0x042A,
    0x042B,
    0x042C,
    0x042D,
    0x042E,
    0x042F,
    0x0430,
    0x0431,
    0x0432,
    0x0433,
    0x0434,
    0x0435,
    0x0436,
    0x0437,
    0x0438,
    0x0439,
    0x043A,
    0x043B,
    0x043C,
    0x043D,
    0x043E,
    0x043F,
    0x0440,
    0x0441,
    0x0442,
    0x0443,
    0x0444,
    0x0445,
    0x0446,
    0x0447,
    0x0448,
    0x0449,
    0x044A,
    0x044B,
    0x044C,
    0x044D,
    0x044E,
    0x044F,
};

// Expects a code in 0..255: codes below 0x80 become the same UTF-16 unit, and higher ones index
// the table at code - 0x80, so a code of 256 or a negative one would read outside it; chr checks
// the range and stringFn reduces modulo 256 before calling.
QChar charOfCode(int code)
{
    return code < 0x80 ? QChar(char16_t(code)) : QChar(kCp1251High[code - 0x80]);
}

// The reverse of charOfCode: units below 0x80 are their own code, others are found by a linear
// search of the 128 entries and give 0x80 plus their position.
int codeOfChar(QChar c)
{
    if (c.unicode() < 0x80)
        return c.unicode();
    for (int i = 0; i < 128; ++i) {
        if (kCp1251High[i] == c.unicode())
            return 0x80 + i;
    }
    return '?'; // what the code page conversion writes for a character it lacks
}

// --- text functions ---

// Reads a text argument where Null gives a Null result; false when the result is already set.
bool textOrNull(sqlite3_context *ctx, sqlite3_value *v, QString &out)
{
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return false;
    }
    return argText(ctx, v, out);
}

// Whether a text of `length` code units may be made; sets the error when it may not.
bool fitsResult(sqlite3_context *ctx, qint64 length)
{
    if (length > kMaxTextLength) {
        sqlite3_result_error(ctx, kTextTooLong, -1);
        return false;
    }
    return true;
}

// Text compare (the default of InStr, Replace and StrComp here, as the database's own compare folds
// case) or binary compare; the optional argument says 0 = binary, 1 = text.
bool argCompare(sqlite3_context *ctx, int argc, sqlite3_value **argv, int index, Qt::CaseSensitivity &cs)
{
    // Text compare is the default, so a call without the optional argument still returns success.
    cs = Qt::CaseInsensitive;
    if (argc <= index)
        return true;
    qint64 mode = 0;
    if (!argWhole(ctx, argv[index], std::numeric_limits<qint32>::min(), kMaxLong, mode))
        return false;
    // Accepts -1 through 2, but only 0 selects binary, so -1 and 2 compare as text just as 1 does.
    if (mode < -1 || mode > 2) {
        sqlite3_result_error(ctx, kInvalidCall, -1);
        return false;
    }
    if (mode == 0)
        cs = Qt::CaseSensitive;
    return true;
}

void len(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QString s;
    // A surrogate pair counts as two, so Len of one such character is 2.
    if (textOrNull(ctx, argv[0], s))
        sqlite3_result_int64(ctx, s.size());
}

template<bool FromLeft> void leftRight(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The count is checked before the text is read, so Left(Null, -1) raises the error instead of
    // giving Null.
    qint64 n = 0;
    if (!argWhole(ctx, argv[1], std::numeric_limits<qint32>::min(), kMaxLong, n))
        return;
    if (n < 0)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    QString s;
    if (textOrNull(ctx, argv[0], s))
        resultText(ctx, FromLeft ? s.left(n) : s.right(n));
}

void mid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    qint64 start = 0;
    // -1 means "to the end", which QString::mid takes as the rest of the text; only an explicit
    // length is rejected when negative.
    qint64 length = -1;
    if (!argWhole(ctx, argv[1], std::numeric_limits<qint32>::min(), kMaxLong, start))
        return;
    if (argc > 2 && !argWhole(ctx, argv[2], std::numeric_limits<qint32>::min(), kMaxLong, length))
        return;
    if (start < 1 || (argc > 2 && length < 0))
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    QString s;
    if (textOrNull(ctx, argv[0], s))
        resultText(ctx, s.mid(start - 1, length));
}

void inStr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    qint64 start = 1;
    int first = 0;
    // With three or four arguments the first is the start, and the text and the search move one
    // place right; `first` marks where the text now sits, and the compare argument exists only in
    // the four-argument form.
    if (argc > 2) {
        if (!argWhole(ctx, argv[0], std::numeric_limits<qint32>::min(), kMaxLong, start))
            return;
        if (start < 1)
            return sqlite3_result_error(ctx, kInvalidCall, -1);
        first = 1;
    }
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    if (!argCompare(ctx, argc, argv, 3, cs))
        return;
    // The Null test comes after the start and compare checks, so a bad start raises its error even
    // when a text is Null.
    if (isNull(argv[first]) || isNull(argv[first + 1]))
        return sqlite3_result_null(ctx);
    QString s;
    QString find;
    if (!argText(ctx, argv[first], s) || !argText(ctx, argv[first + 1], find))
        return;
    // An empty text gives 0 even for an empty search, as does a start beyond the text's end.
    if (s.isEmpty() || start > s.size())
        return sqlite3_result_int(ctx, 0);
    // An empty search is found at the start itself: InStr(3, "abc", "") gives 3.
    if (find.isEmpty())
        return sqlite3_result_int64(ctx, start);
    // indexOf gives -1 when nothing is found, so adding 1 yields 0; InStr(2, "abcabc", "c")
    // searches from index 1, finds index 2 and returns 3.
    sqlite3_result_int64(ctx, s.indexOf(find, start - 1, cs) + 1);
}

template<bool Upper> void changeCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QString s;
    if (textOrNull(ctx, argv[0], s))
        resultText(ctx, Upper ? s.toUpper() : s.toLower());
}

// Jet's Trim family takes off spaces only, not tabs or line breaks.
template<bool Leading, bool Trailing> void trim(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QString s;
    if (!textOrNull(ctx, argv[0], s))
        return;
    qsizetype b = 0;
    qsizetype e = s.size();
    // For "  ab " b stops at 2 and e at 4, giving "ab"; for all spaces b reaches e and the result
    // is empty.
    while (Leading && b < e && s[b] == u' ')
        ++b;
    while (Trailing && e > b && s[e - 1] == u' ')
        --e;
    resultText(ctx, s.mid(b, e - b));
}

void space(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 n = 0;
    if (!argWhole(ctx, argv[0], std::numeric_limits<qint32>::min(), kMaxLong, n))
        return;
    if (n < 0)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    // The length is checked against the limit before any text is built.
    if (fitsResult(ctx, n))
        resultText(ctx, QString(n, u' '));
}

void stringFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 n = 0;
    if (!argWhole(ctx, argv[0], std::numeric_limits<qint32>::min(), kMaxLong, n))
        return;
    if (n < 0)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    if (isNull(argv[1]))
        return sqlite3_result_null(ctx);
    QChar c;
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        const QString s = valueText(argv[1]);
        if (s.isEmpty())
            return sqlite3_result_error(ctx, kInvalidCall, -1);
        c = s[0];
    } else {
        qint64 code = 0;
        if (!argWhole(ctx, argv[1], std::numeric_limits<qint32>::min(), kMaxLong, code))
            return;
        // A number is reduced into 0..255, with negatives wrapping: 321 gives 65, which is "A",
        // and -1 gives 255. A text argument supplies its first unit instead.
        c = charOfCode(int(((code % 256) + 256) % 256));
    }
    if (fitsResult(ctx, n))
        resultText(ctx, QString(n, c));
}

void replace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    qint64 start = 1;
    qint64 count = -1;
    if (argc > 3 && !argWhole(ctx, argv[3], std::numeric_limits<qint32>::min(), kMaxLong, start))
        return;
    if (argc > 4 && !argWhole(ctx, argv[4], std::numeric_limits<qint32>::min(), kMaxLong, count))
        return;
    // A count of -1 means every match; anything below that is an error.
    if (start < 1 || count < -1)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    if (!argCompare(ctx, argc, argv, 5, cs))
        return;
    QString s;
    QString find;
    QString with;
    if (!textOrNull(ctx, argv[0], s) || !argText(ctx, argv[1], find) || !argText(ctx, argv[2], with))
        return;
    // The result starts at `start`, as Jet's Replace cuts off what lies before it.
    const QString tail = s.mid(start - 1);
    // Either case gives the cut tail unchanged: Replace("abcabc", "a", "x", 3) gives "cabc" with a
    // count of 0, and "cxbc" otherwise.
    if (find.isEmpty() || count == 0)
        return resultText(ctx, tail);
    QString out;
    qsizetype from = 0;
    qint64 done = 0;
    // Matches are taken left to right without overlap, since each search resumes after the
    // previous match, and `done` stops the loop after `count` replacements: Replace("aXbXc", "X",
    // "-", 1, 1) gives "a-bXc".
    for (qsizetype pos = tail.indexOf(find, 0, cs); pos >= 0 && (count < 0 || done < count);
         pos = tail.indexOf(find, from, cs), ++done) {
        out += QStringView(tail).mid(from, pos - from);
        out += with;
        from = pos + find.size();
        // The check follows each append, so a growing result stops as soon as it passes the limit.
        if (!fitsResult(ctx, out.size()))
            return;
    }
    out += QStringView(tail).mid(from);
    resultText(ctx, out);
}

void chr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 code = 0;
    if (!argWhole(ctx, argv[0], std::numeric_limits<qint32>::min(), kMaxLong, code))
        return;
    // Limited to 0..255 because charOfCode indexes its table with any higher code.
    if (code < 0 || code > 255)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    resultText(ctx, QString(charOfCode(int(code))));
}

void asc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QString s;
    if (!argText(ctx, argv[0], s))
        return;
    if (s.isEmpty())
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    // Only the first unit counts; a character outside the code page gives '?'.
    sqlite3_result_int(ctx, codeOfChar(s[0]));
}

void strComp(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    if (!argCompare(ctx, argc, argv, 2, cs))
        return;
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    QString a;
    QString b;
    if (!argText(ctx, argv[0], a) || !argText(ctx, argv[1], b))
        return;
    const int c = QString::compare(a, b, cs);
    // QString::compare may return any negative or positive number, so the result is clamped to -1,
    // 0 or 1.
    sqlite3_result_int(ctx, c < 0 ? -1 : (c > 0 ? 1 : 0));
}

// InStrRev(s, find[, start[, compare]]): the last match that starts at or before `start` (-1: the end).
void inStrRev(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    qint64 start = -1;
    if (argc > 2 && !argWhole(ctx, argv[2], std::numeric_limits<qint32>::min(), kMaxLong, start))
        return;
    if (start == 0 || start < -1)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    if (!argCompare(ctx, argc, argv, 3, cs))
        return;
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    QString s;
    QString find;
    if (!argText(ctx, argv[0], s) || !argText(ctx, argv[1], find))
        return;
    // Once -1 is turned into the text's length, "from the end" needs no special handling below.
    if (start == -1)
        start = s.size();
    if (start > s.size())
        return sqlite3_result_int(ctx, 0);
    if (find.isEmpty())
        return sqlite3_result_int64(ctx, start);
    // A match must end by `start`, so a search longer than `start` can never fit.
    if (find.size() > start)
        return sqlite3_result_int(ctx, 0);
    // start - find.size() is the last index at which a match still ends by `start`:
    // InStrRev("abcabc", "bc", 4) searches back from 2, finds index 1 and returns 2.
    sqlite3_result_int64(ctx, s.lastIndexOf(find, start - find.size(), cs) + 1);
}

// StrReverse keeps surrogate pairs whole.
void strReverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Null is an error here, not a Null result as with most text functions.
    if (isNull(argv[0]))
        return sqlite3_result_error(ctx, kInvalidNull, -1);
    QString s;
    if (!argText(ctx, argv[0], s))
        return;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = s.size(); i > 0;) {
        --i;
        // Reading from the end, a low surrogate preceded by a high one is written as the pair in
        // its original order, so "a" followed by a pair becomes the pair followed by "a"; a lone
        // surrogate is copied by itself.
        if (i > 0 && s[i].isLowSurrogate() && s[i - 1].isHighSurrogate()) {
            out += s[i - 1];
            out += s[i];
            --i;
        } else {
            out += s[i];
        }
    }
    resultText(ctx, out);
}

void chrW(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 code = 0;
    if (!argWhole(ctx, argv[0], std::numeric_limits<qint32>::min(), kMaxLong, code))
        return;
    // Negative codes down to -32768 wrap through quint16: ChrW(-1) gives U+FFFF.
    if (code < -32768 || code > 65535)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    resultText(ctx, QString(QChar(char16_t(quint16(code)))));
}

void ascW(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QString s;
    if (!argText(ctx, argv[0], s))
        return;
    if (s.isEmpty())
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    // The first UTF-16 unit is returned, so a character made of a surrogate pair gives its high
    // surrogate.
    sqlite3_result_int(ctx, s[0].unicode());
}

// StrConv(s, conversion): 1 upper case, 2 lower case, 3 each word capitalised; the wide and narrow
// conversions of East Asian systems are not known here.
void strConv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 conversion = 0;
    // The conversion is read before the text but its value is checked only afterwards, so
    // StrConv(Null, 5) gives Null; the third argument is never read.
    if (!argWhole(ctx, argv[1], std::numeric_limits<qint32>::min(), kMaxLong, conversion))
        return;
    QString s;
    if (!textOrNull(ctx, argv[0], s))
        return;
    switch (conversion) {
    case 1: return resultText(ctx, s.toUpper());
    case 2: return resultText(ctx, s.toLower());
    case 3: {
        // Everything is lowered first, then a letter is raised when it begins the text or follows
        // a space or NUL: "hELLO wORLD" becomes "Hello World", while "ab-cd" becomes "Ab-cd"
        // because '-' does not start a word.
        QString out = s.toLower();
        bool wordStart = true;
        for (QChar &c : out) {
            if (wordStart && c.isLetter())
                c = c.toUpper();
            wordStart = c.isSpace() || c == u'\0';
        }
        return resultText(ctx, out);
    }
    default: sqlite3_result_error(ctx, kInvalidCall, -1);
    }
}

// Choose(index, v1, v2, ...): the value at the index rounded to the nearest whole number (ties to even,
// as Jet rounds to a whole number everywhere); Null outside 1..count.
void choose(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_error(ctx, kInvalidNull, -1);
    double d = 0;
    if (!argNumber(ctx, argv[0], d))
        return;
    // Under the default rounding mode nearbyint rounds halves to even: Choose(2.5, "a", "b", "c")
    // picks index 2, which is "b", while 3.5 rounds to 4 and gives Null with three values.
    const double index = std::nearbyint(d);
    if (index < 1 || index > argc - 1)
        return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, argv[int(index)]);
}

// Switch(condition1, value1, ...): the value of the first true condition; Null when none is.
void switchFn(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Conditions and values come in pairs, so an odd count has one condition without a value.
    if (argc % 2 != 0)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    for (int i = 0; i < argc; i += 2) {
        bool cond = false;
        // Conditions are read in order and none after the first true one is read; a condition that
        // argTruth refuses ends the call with its error.
        if (!argTruth(ctx, argv[i], cond))
            return;
        if (cond)
            return sqlite3_result_value(ctx, argv[i + 1]);
    }
    sqlite3_result_null(ctx);
}

// A query's values are never Empty or an error value.
void alwaysFalse(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int(ctx, 0);
}

void typeName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The name follows SQLite's storage class, not the column's declared type.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return resultText(ctx, u"Null"_s);
    case SQLITE_INTEGER: return resultText(ctx, u"Long"_s);
    case SQLITE_FLOAT: return resultText(ctx, u"Double"_s);
    case SQLITE_TEXT: return resultText(ctx, u"String"_s);
    default: return resultText(ctx, u"Byte()"_s);
    }
}

void varType(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Each code matches the name TypeName gives the same storage class: 1 Null, 3 Long, 5 Double,
    // 8 String.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_int(ctx, 1);
    case SQLITE_INTEGER: return sqlite3_result_int(ctx, 3);
    case SQLITE_FLOAT: return sqlite3_result_int(ctx, 5);
    case SQLITE_TEXT: return sqlite3_result_int(ctx, 8);
    default: return sqlite3_result_int(ctx, 8192 + 17); // an array of bytes
    }
}

// UTF-16 code units of UTF-8 text: one for each lead byte, two for a four-byte sequence.
qint64 utf16Length(const unsigned char *p, qint64 bytes)
{
    qint64 n = 0;
    for (qint64 i = 0; i < bytes; ++i)
        n += (p[i] & 0xC0) != 0x80 ? ((p[i] & 0xF8) == 0xF0 ? 2 : 1) : 0;
    return n;
}

const FunctionDef kTextFunctions[] = {
    scalarFn("Len", 1, 1, len),
    scalarFn("Left", 2, 2, leftRight<true>),
    scalarFn("Right", 2, 2, leftRight<false>),
    scalarFn("Mid", 2, 3, mid),
    // InStr(s, find) has the order of SQLite's instr(), which this replaces with Jet's text compare.
    scalarFn("InStr", 2, 4, inStr),
    scalarFn("InStrRev", 2, 4, inStrRev),
    scalarFn("UCase", 1, 1, changeCase<true>),
    scalarFn("LCase", 1, 1, changeCase<false>),
    scalarFn("Trim", 1, 1, trim<true, true>),
    scalarFn("LTrim", 1, 1, trim<true, false>),
    scalarFn("RTrim", 1, 1, trim<false, true>),
    scalarFn("Space", 1, 1, space),
    scalarFn("String", 2, 2, stringFn),
    scalarFn("Replace", 3, 6, replace),
    scalarFn("StrReverse", 1, 1, strReverse),
    scalarFn("StrConv", 2, 3, strConv),
    scalarFn("Chr", 1, 1, chr),
    scalarFn("ChrW", 1, 1, chrW),
    scalarFn("Asc", 1, 1, asc),
    scalarFn("AscW", 1, 1, ascW),
    scalarFn("StrComp", 2, 3, strComp),
    scalarFn("Choose", 2, 30, choose),
    scalarFn("Switch", 2, 30, switchFn),
    scalarFn("IsEmpty", 1, 1, alwaysFalse),
    scalarFn("IsError", 1, 1, alwaysFalse),
    scalarFn("TypeName", 1, 1, typeName),
    scalarFn("VarType", 1, 1, varType),
};

} // namespace

void concatTexts(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // One slot per argument; slots for Null arguments keep a null pointer and size 0.
    QVarLengthArray<const unsigned char *, 8> texts(argc);
    QVarLengthArray<qint64, 8> sizes(argc);
    qint64 total = 0;
    bool anyValue = false;
    for (int i = 0; i < argc; ++i) {
        texts[i] = nullptr;
        sizes[i] = 0;
        if (isNull(argv[i]))
            continue;
        anyValue = true;
        texts[i] = sqlite3_value_text(argv[i]); // text first, then its size
        sizes[i] = sqlite3_value_bytes(argv[i]);
        // A null pointer paired with a positive size means the text could not be produced for lack
        // of memory.
        if (!texts[i] && sizes[i] > 0)
            return sqlite3_result_error_nomem(ctx);
        total += sizes[i];
    }
    // Null arguments count as empty text unless every argument is Null: 'ab', Null, 'c' gives
    // "abc".
    if (!anyValue)
        return sqlite3_result_null(ctx);
    // A byte is at most one code unit: count them only when the bytes pass the limit.
    if (total > kMaxTextLength) {
        qint64 length = 0;
        for (int i = 0; i < argc; ++i)
            length += texts[i] ? utf16Length(texts[i], sizes[i]) : 0;
        if (!fitsResult(ctx, length))
            return;
    }
    // One byte more for the terminator; SQLite takes ownership and frees the buffer with
    // sqlite3_free.
    auto *out = static_cast<char *>(sqlite3_malloc64(sqlite3_uint64(total) + 1));
    if (!out)
        return sqlite3_result_error_nomem(ctx);
    char *at = out;
    for (int i = 0; i < argc; ++i) {
        // Zero-length slots skip memcpy, since their pointer may be null.
        if (sizes[i] > 0)
            std::memcpy(at, texts[i], size_t(sizes[i]));
        at += sizes[i];
    }
    *at = '\0';
    sqlite3_result_text64(ctx, out, sqlite3_uint64(total), sqlite3_free, SQLITE_UTF8);
}

// A span over the static table, valid for the life of the program.
std::span<const FunctionDef> textFunctions()
{
    return kTextFunctions;
}

} // namespace ado::jet::detail
