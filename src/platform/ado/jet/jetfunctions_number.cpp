// Jet's conversion and arithmetic functions: CStr .. CBool, Val, Str, Hex, Oct, IsNumeric, Int, Fix, Round,
// Abs, Sgn, Sqr, Exp, Log, the trigonometric ones, Rnd and Timer.
#include "platform/ado/jet/jetfunctions_common.h"
#include "platform/base/money.h"

#include <QRandomGenerator>
#include <QTime>

#include <charconv>
#include <cfloat>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet::detail {

namespace {

// The currency range: a signed 64-bit count of ten-thousandths.
constexpr double kMaxCurrency = 922337203685477.5807;

void cStr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QString text;
    if (argText(ctx, argv[0], text))
        resultText(ctx, text);
}

void cLng(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 n = 0;
    if (argWhole(ctx, argv[0], std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), n))
        sqlite3_result_int64(ctx, n);
}

void cInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 n = 0;
    if (argWhole(ctx, argv[0], std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(), n))
        sqlite3_result_int64(ctx, n);
}

void cDbl(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d = 0;
    if (argNumber(ctx, argv[0], d))
        sqlite3_result_double(ctx, d);
}

void cSng(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d = 0;
    if (!argNumber(ctx, argv[0], d))
        return;
    if (!(std::fabs(d) <= double(FLT_MAX))) {
        sqlite3_result_error(ctx, kOverflow, -1);
        return;
    }
    // A single keeps about 7 digits; hand back the double those digits spell, so 1.1 stays 1.1 and
    // not 1.10000002384186 when shown.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, float(d));
    double out = 0;
    std::from_chars(buf, res.ptr, out);
    sqlite3_result_double(ctx, out);
}

void cCur(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d = 0;
    if (!argNumber(ctx, argv[0], d))
        return;
    if (!(std::fabs(d) <= kMaxCurrency)) {
        sqlite3_result_error(ctx, kOverflow, -1);
        return;
    }
    sqlite3_result_double(ctx, Money::fromDouble(d).toDouble());
}

void cDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d = 0;
    if (argDate(ctx, argv[0], d))
        sqlite3_result_double(ctx, d);
}

void cBool(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_error(ctx, kInvalidNull, -1);
        return;
    }
    bool b = false;
    if (argTruth(ctx, argv[0], b))
        sqlite3_result_int(ctx, b ? -1 : 0);
}

// Val: the number at the start of a text, blanks anywhere ignored, "&H"/"&O" radix prefixes.
double valOf(const QString &text)
{
    std::string s;
    s.reserve(size_t(text.size()));
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (c.unicode() >= 0x80)
            break;
        s += char(c.unicode());
    }
    size_t i = 0;
    if (s.size() >= 2 && s[0] == '&') {
        const char kind = char(s[1] | 0x20);
        const int base = kind == 'h' ? 16 : 8;
        i = kind == 'h' || kind == 'o' ? 2 : 1;
        double value = 0;
        for (; i < s.size(); ++i) {
            int digit = -1;
            const char c = char(s[i] | 0x20);
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            if (digit < 0 || digit >= base)
                break;
            value = value * base + digit;
        }
        // A radix number is an Integer when it fits 16 bits and a Long when it fits 32: the top bit
        // is the sign ("&HFFFF" is -1).
        if (value <= 65535.0)
            return double(qint16(quint16(value)));
        if (value <= 4294967295.0)
            return double(qint32(quint32(value)));
        return value;
    }
    std::string num;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        if (s[i] == '-')
            num += '-';
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            num += c;
        } else if (c == '.' && !point) {
            point = true;
            num += c;
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::string exp = "e";
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '-' || s[j] == '+'))
            exp += s[j++];
        const size_t start = exp.size();
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j)
            exp += s[j];
        if (exp.size() > start)
            num += exp;
    }
    double value = 0;
    const auto res = std::from_chars(num.data(), num.data() + num.size(), value);
    if (res.ec == std::errc::result_out_of_range)
        return num.find("e-") != std::string::npos ? 0.0 : std::numeric_limits<double>::infinity();
    return value;
}

void valFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_error(ctx, kInvalidNull, -1); return;
    case SQLITE_BLOB: sqlite3_result_error(ctx, kMismatch, -1); return;
    case SQLITE_TEXT: {
        const double v = valOf(valueText(argv[0]));
        if (!std::isfinite(v))
            sqlite3_result_error(ctx, kOverflow, -1);
        else
            sqlite3_result_double(ctx, v);
        return;
    }
    default: sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    }
}

void strFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double d = 0;
    if (!argNumber(ctx, argv[0], d))
        return;
    QString text = sqlite3_value_type(argv[0]) == SQLITE_INTEGER ? QString::number(sqlite3_value_int64(argv[0]))
                                                                 : numberText(d);
    // Str writes no zero before the point and keeps a blank where the sign of a positive number goes.
    if (text.startsWith(u"0."_s))
        text.remove(0, 1);
    else if (text.startsWith(u"-0."_s))
        text.remove(1, 1);
    if (!text.startsWith(u'-'))
        text.prepend(u' ');
    resultText(ctx, text);
}

template<double (*Op)(double)> void wholePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    default: break;
    }
    double d = 0;
    if (argNumber(ctx, argv[0], d))
        sqlite3_result_double(ctx, Op(d));
}

double floorOf(double d)
{
    return std::floor(d);
}
double truncOf(double d)
{
    return std::trunc(d);
}

void roundFn(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    qint64 decimals = 0;
    if (argc > 1) {
        if (!argWhole(ctx, argv[1], std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), decimals))
            return;
        if (decimals < 0)
            return sqlite3_result_error(ctx, kInvalidCall, -1);
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    double d = 0;
    if (argNumber(ctx, argv[0], d))
        sqlite3_result_double(ctx, roundHalfEven(d, int(std::min<qint64>(decimals, 400))));
}

void absFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_value_int64(argv[0]);
        if (n == std::numeric_limits<qint64>::min())
            return sqlite3_result_double(ctx, -double(n));
        return sqlite3_result_int64(ctx, n < 0 ? -n : n);
    }
    default: break;
    }
    double d = 0;
    if (argNumber(ctx, argv[0], d))
        sqlite3_result_double(ctx, std::fabs(d));
}

void sgn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double d = 0;
    if (argNumber(ctx, argv[0], d))
        sqlite3_result_int(ctx, d > 0 ? 1 : (d < 0 ? -1 : 0));
}

void sqr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double d = 0;
    if (!argNumber(ctx, argv[0], d))
        return;
    if (d < 0)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    sqlite3_result_double(ctx, std::sqrt(d));
}

// The whole number of a value for Hex and Oct: Null stays Null; a Long's negative numbers show their
// 32-bit two's complement.
template<int Base> void radixText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    qint64 n = 0;
    if (!argWhole(ctx, argv[0], std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), n))
        return;
    resultText(ctx, QString::number(quint32(qint32(n)), Base).toUpper());
}

template<double (*Op)(double)> void mathFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double d = 0;
    if (argNumber(ctx, argv[0], d))
        sqlite3_result_double(ctx, Op(d));
}

double atnOf(double d)
{
    return std::atan(d);
}
double sinOf(double d)
{
    return std::sin(d);
}
double cosOf(double d)
{
    return std::cos(d);
}
double tanOf(double d)
{
    return std::tan(d);
}

// Exp beyond the double range is Jet's overflow, not an infinity.
void expFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double d = 0;
    if (!argNumber(ctx, argv[0], d))
        return;
    const double r = std::exp(d);
    if (!std::isfinite(r))
        return sqlite3_result_error(ctx, kOverflow, -1);
    sqlite3_result_double(ctx, r);
}

// Jet's Log is the natural logarithm, of a positive number only.
void logFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double d = 0;
    if (!argNumber(ctx, argv[0], d))
        return;
    if (!(d > 0))
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    sqlite3_result_double(ctx, std::log(d));
}

void cByte(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 n = 0;
    if (argWhole(ctx, argv[0], 0, 255, n))
        sqlite3_result_int64(ctx, n);
}

// CVar keeps the value as it is, Null included.
void cVar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, argv[0]);
}

// CDec: a number within the Decimal range (28 digits).
void cDec(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d = 0;
    if (!argNumber(ctx, argv[0], d))
        return;
    if (!(std::fabs(d) < 7.9228162514264338e28))
        return sqlite3_result_error(ctx, kOverflow, -1);
    sqlite3_result_double(ctx, d);
}

void isNumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    bool numeric = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: numeric = true; break;
    case SQLITE_TEXT: {
        const QString text = valueText(argv[0]).trimmed();
        numeric = parseNumber(text).has_value() || (text.size() > 2 && text.startsWith(u'&') && valOf(text) != 0);
        break;
    }
    default: break;
    }
    sqlite3_result_int(ctx, numeric ? -1 : 0);
}

void rnd(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_double(ctx, QRandomGenerator::global()->generateDouble());
}

// Seconds since midnight, with hundredths, as Jet's Timer gives them.
void timer(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QTime now = QTime::currentTime();
    sqlite3_result_double(ctx, double(now.msecsSinceStartOfDay() / 10) / 100.0);
}

// Jet's /, \ and Mod, which raise for a zero divisor where SQLite gives Null; a Null operand gives Null.
// \ and Mod get both operands rounded to whole numbers already.
bool divisionOperands(sqlite3_context *ctx, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return false;
    }
    sqlite3_value_numeric_type(argv[0]);
    const int type = sqlite3_value_numeric_type(argv[1]);
    if ((type == SQLITE_INTEGER && sqlite3_value_int64(argv[1]) == 0)
        || (type != SQLITE_INTEGER && sqlite3_value_double(argv[1]) == 0)) {
        sqlite3_result_error(ctx, kDivisionByZero, -1);
        return false;
    }
    return true;
}

void divide(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (!divisionOperands(ctx, argv))
        return;
    const double q = sqlite3_value_double(argv[0]) / sqlite3_value_double(argv[1]);
    if (!std::isfinite(q))
        return sqlite3_result_error(ctx, kOverflow, -1);
    sqlite3_result_double(ctx, q);
}

template<bool Remainder> void divideWhole(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (!divisionOperands(ctx, argv))
        return;
    const qint64 a = sqlite3_value_int64(argv[0]);
    const qint64 b = sqlite3_value_int64(argv[1]);
    if (b == -1)
        return Remainder                                 ? sqlite3_result_int64(ctx, 0)
               : a == std::numeric_limits<qint64>::min() ? sqlite3_result_error(ctx, kOverflow, -1)
                                                         : sqlite3_result_int64(ctx, -a);
    sqlite3_result_int64(ctx, Remainder ? a % b : a / b);
}

// An overflow of + and - is an infinity to SQLite.
void finite(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_FLOAT && !std::isfinite(sqlite3_value_double(v)))
        return sqlite3_result_error(ctx, kOverflow, -1);
    sqlite3_result_value(ctx, v);
}

/// A factor of `jet_mul` as SQLite's * reads it: whole numbers multiply as whole numbers, anything else
/// as reals.
struct Factor
{
    bool whole = false;
    qint64 i = 0;
    double d = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A text that is no number as a whole counts by its leading number ("12abc" as 12, "1.5x" as 1.5, "abc"
// as 0): a whole number unless that number has digits and a point or an exponent, or passes 64 bits.
bool wholeLead(const char *p, qsizetype n)
{
    qsizetype at = 0;
    while (at < n && isBlank(p[at]))
        ++at;
    const bool negative = at < n && p[at] == '-';
    if (at < n && (p[at] == '-' || p[at] == '+'))
        ++at;
    quint64 magnitude = 0;
    bool tooBig = false;
    qsizetype digits = 0;
    for (; at < n && isDigit(p[at]); ++at, ++digits)
        tooBig = tooBig || __builtin_mul_overflow(magnitude, 10u, &magnitude)
                 || __builtin_add_overflow(magnitude, quint64(p[at] - '0'), &magnitude);
    if (at < n && p[at] == '.') {
        ++at;
        for (; at < n && isDigit(p[at]); ++at)
            ++digits;
        if (digits > 0)
            return false;
    }
    if (digits > 0 && at < n && (p[at] == 'e' || p[at] == 'E')) {
        qsizetype exp = at + 1;
        if (exp < n && (p[exp] == '-' || p[exp] == '+'))
            ++exp;
        if (exp < n && isDigit(p[exp]))
            return false;
    }
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    return !tooBig && magnitude <= limit;
}

Factor factorOf(sqlite3_value *v)
{
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER: return {true, sqlite3_value_int64(v), double(sqlite3_value_int64(v))};
    case SQLITE_FLOAT: return {false, 0, sqlite3_value_double(v)};
    default: break;
    }
    const auto *text = static_cast<const char *>(sqlite3_value_blob(v));
    const bool whole = wholeLead(text, sqlite3_value_bytes(v));
    return {whole, whole ? sqlite3_value_int64(v) : 0, sqlite3_value_double(v)};
}

// Jet's * over a chain of factors, left to right as SQLite's * multiplies (whole numbers while they fit,
// reals after): an overflow is refused at the step that makes it, before a later zero could turn the
// infinity into no number at all; a Null factor makes the product Null.
void multiply(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    Factor product = factorOf(argv[0]);
    for (int k = 1; k < argc; ++k) {
        if (isNull(argv[k]))
            return sqlite3_result_null(ctx);
        const Factor f = factorOf(argv[k]);
        qint64 whole = 0;
        if (product.whole && f.whole && !__builtin_mul_overflow(product.i, f.i, &whole)) {
            product = {true, whole, double(whole)};
            continue;
        }
        product = {false, 0, product.d * f.d};
        if (!std::isfinite(product.d))
            return sqlite3_result_error(ctx, kOverflow, -1);
    }
    if (product.whole)
        return sqlite3_result_int64(ctx, product.i);
    if (!std::isfinite(product.d))
        return sqlite3_result_error(ctx, kOverflow, -1);
    sqlite3_result_double(ctx, product.d);
}

// Jet's ^: an overflow is refused, and so is a result that is no number (a negative number to a
// fractional power), which SQLite's pow would make a Null. A Null or a text that is no number gives Null.
void power(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int k = 0; k < 2; ++k) {
        const int type = sqlite3_value_numeric_type(argv[k]);
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
            return sqlite3_result_null(ctx);
    }
    const double r = std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]));
    if (std::isnan(r))
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    if (!std::isfinite(r))
        return sqlite3_result_error(ctx, kOverflow, -1);
    sqlite3_result_double(ctx, r);
}

const FunctionDef kNumberFunctions[] = {
    scalarFn("CStr", 1, 1, cStr),
    scalarFn("CLng", 1, 1, cLng),
    scalarFn("CInt", 1, 1, cInt),
    scalarFn("CByte", 1, 1, cByte),
    scalarFn("CDbl", 1, 1, cDbl),
    scalarFn("CSng", 1, 1, cSng),
    scalarFn("CCur", 1, 1, cCur),
    scalarFn("CDec", 1, 1, cDec),
    scalarFn("CVar", 1, 1, cVar),
    scalarFn("CDate", 1, 1, cDate),
    scalarFn("CVDate", 1, 1, cDate),
    scalarFn("CBool", 1, 1, cBool),
    scalarFn("Val", 1, 1, valFn),
    scalarFn("Str", 1, 1, strFn),
    scalarFn("Hex", 1, 1, radixText<16>),
    scalarFn("Oct", 1, 1, radixText<8>),
    scalarFn("IsNumeric", 1, 1, isNumeric),
    scalarFn("Int", 1, 1, wholePart<floorOf>),
    scalarFn("Fix", 1, 1, wholePart<truncOf>),
    // Replaces SQLite's round(), which rounds half away from zero on the binary value.
    scalarFn("Round", 1, 2, roundFn),
    scalarFn("Abs", 1, 1, absFn),
    scalarFn("Sgn", 1, 1, sgn),
    scalarFn("Sqr", 1, 1, sqr),
    scalarFn("Exp", 1, 1, expFn),
    scalarFn("Log", 1, 1, logFn),
    scalarFn("Atn", 1, 1, mathFn<atnOf>),
    scalarFn("Sin", 1, 1, mathFn<sinOf>),
    scalarFn("Cos", 1, 1, mathFn<cosOf>),
    scalarFn("Tan", 1, 1, mathFn<tanOf>),
    scalarFn("Rnd", 0, 1, rnd, false),
    scalarFn("Timer", 0, 0, timer, false),
};

} // namespace

void installOperators(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "jet_div", 2, flags, nullptr, divide, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_idiv", 2, flags, nullptr, divideWhole<false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_mod", 2, flags, nullptr, divideWhole<true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_finite", 1, flags, nullptr, finite, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_mul", -1, flags, nullptr, multiply, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_pow", 2, flags, nullptr, power, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "jet_concat", -1, flags, nullptr, concatTexts, nullptr, nullptr, nullptr);
}

std::span<const FunctionDef> numberFunctions()
{
    return kNumberFunctions;
}

} // namespace ado::jet::detail
