#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <sqlite3.h>

#include <optional>
#include <span>
#include <string>

/// Pieces shared by the Jet expression functions: Jet's error texts, its value coercions over SQLite
/// values, and OLE date arithmetic on whole seconds.
namespace ado::jet::detail {

inline constexpr const char *kMismatch = "Data type mismatch in criteria expression.";
inline constexpr const char *kInvalidCall = "Invalid procedure call or argument.";
inline constexpr const char *kInvalidNull = "Invalid use of Null";
inline constexpr const char *kOverflow = "Overflow";
inline constexpr const char *kInvalidPattern = "Invalid pattern string";
inline constexpr const char *kDivisionByZero = "Division by zero.";

/// The longest text an expression may make (in UTF-16 code units, as Len counts), far beyond any value
/// the program stores; a stored value of any length still reads.
inline constexpr qint64 kMaxTextLength = 4 * 1024 * 1024;
inline constexpr const char *kTextTooLong = "The expression makes a text longer than 4194304 characters.";
/// The longest pattern Format and its kin take.
inline constexpr qint64 kMaxFormatPattern = 1024;
inline constexpr const char *kPatternTooLong = "The format pattern is longer than 1024 characters.";

using ScalarFn = void (*)(sqlite3_context *, int, sqlite3_value **);
using FinalFn = void (*)(sqlite3_context *);

/// One of Jet's functions: its name, the argument counts it takes, and what answers it. A scalar has
/// `scalar`; an aggregate has `step` and `final`, or neither when SQLite's own aggregate of that name
/// answers as Jet's does (Sum, Avg, Count, Min, Max). The parser allows exactly these names and
/// counts, and the connection registers exactly these implementations.
struct FunctionDef
{
    const char *name;
    int minArgs;
    int maxArgs;
    ScalarFn scalar;
    ScalarFn step;
    FinalFn final;
    bool aggregate;
    bool deterministic; ///< false for the clock and the random numbers
};

constexpr FunctionDef scalarFn(const char *name, int minArgs, int maxArgs, ScalarFn fn, bool deterministic = true)
{
    return {name, minArgs, maxArgs, fn, nullptr, nullptr, false, deterministic};
}
constexpr FunctionDef aggregateFn(const char *name, ScalarFn step, FinalFn final)
{
    return {name, 1, 1, nullptr, step, final, true, true};
}
constexpr FunctionDef sqliteAggregate(const char *name)
{
    return {name, 1, 1, nullptr, nullptr, nullptr, true, true};
}

/// The parts of Jet's function table, by the file that implements them.
std::span<const FunctionDef> valueFunctions();
std::span<const FunctionDef> numberFunctions();
std::span<const FunctionDef> textFunctions();
std::span<const FunctionDef> dateFunctions();
std::span<const FunctionDef> formatFunctions();

/// Jet's function of that name (letter case ignored), or null: the one table both the parser and the
/// connection read.
const FunctionDef *findJetFunction(QStringView name);

/// What the connection needs besides Jet's functions: the NOCASE collation and the LIKE operators
/// the translated SQL calls.
void installTextOperators(sqlite3 *db);
/// The operators the translated SQL calls, which no Jet text can call by name: `jet_div(a, b)`,
/// `jet_idiv` and `jet_mod` are /, \ and Mod ("Division by zero." for a zero divisor, Null for a Null
/// operand), `jet_finite(x)` is x unless it is an infinite number ("Overflow"), `jet_mul(a, b, ...)` is a chain
/// of * ("Overflow" at the step that overflows), `jet_pow(a, b)` is ^ ("Overflow", or "Invalid procedure call
/// or argument." for a result that is no number), `jet_concat(a, ...)` is Jet's &: the parts joined with Null as
/// an empty text, Null when every part is, and no longer than `kMaxTextLength`.
void installOperators(sqlite3 *db);
/// `jet_concat`.
void concatTexts(sqlite3_context *ctx, int argc, sqlite3_value **argv);

/// The separators numbers are formatted with: those of the one locale the program formats with
/// (`formatLocale()`), a no-break space in groups written as a plain space as the program's own
/// formats do.
QChar decimalSeparator();
QChar groupSeparator();

inline bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

/// Jet's text-to-number coercion: blanks around, sign, digits, one '.' (or ',' when there is no '.'),
/// exponent. Nothing else is accepted.
std::optional<double> parseNumber(const QString &text);
/// The date texts Jet converts: "yyyy-mm-dd", "dd.mm.yyyy", "m/d/yyyy" (two-digit years too), each with
/// an optional "hh:nn[:ss] [AM|PM]", or a time alone (day 0).
std::optional<double> parseDate(const QString &text);
/// CStr of a double: 15 significant digits, '.' as separator, E notation outside 1E-4 .. 1E15.
QString numberText(double value);
/// Text of a non-blob value the way Jet converts it (integers and reals as CStr, text as stored).
QString valueText(sqlite3_value *v);
/// Sets a text result; a text longer than `kMaxTextLength` is the error `kTextTooLong`.
void resultText(sqlite3_context *ctx, const QString &text);

/// Decimal rounding of |value| on its 15 significant digits to `decimals` places: the digits before and
/// after the point. `halfEven` picks banker's rounding, otherwise half away from zero (Format's way).
struct Decimal
{
    std::string whole; ///< no leading zeros; empty for zero
    std::string frac;  ///< exactly `decimals` digits
};
Decimal roundDecimal(double value, int decimals, bool halfEven);
/// Round(x, n) on decimal digits, ties to even.
double roundHalfEven(double value, int decimals);

// Argument readers: on false the error is already set on `ctx`.
/// A number; Null is "Invalid use of Null", a blob or a non-numeric text a type mismatch.
bool argNumber(sqlite3_context *ctx, sqlite3_value *v, double &out);
/// A whole number in [lo, hi] after banker's rounding, else "Overflow".
bool argWhole(sqlite3_context *ctx, sqlite3_value *v, qint64 lo, qint64 hi, qint64 &out);
/// An OLE date from a number or a date text, within 0100-01-01 .. 9999-12-31.
bool argDate(sqlite3_context *ctx, sqlite3_value *v, double &out);
/// Text of any non-blob value.
bool argText(sqlite3_context *ctx, sqlite3_value *v, QString &out);
/// Truth of an IIf condition: non-zero number, "True"/"False"; Null counts as false.
bool argTruth(sqlite3_context *ctx, sqlite3_value *v, bool &out);

/// A moment split into the calendar day and whole seconds (Jet rounds to the nearest second).
struct DateTimeParts
{
    qint64 day = 0; ///< days since 1899-12-30 of the calendar date
    int secs = 0;   ///< seconds since midnight
    QDate date() const;
};
inline constexpr qint64 kMinDay = -657434; // 0100-01-01
inline constexpr qint64 kMaxDay = 2958465; // 9999-12-31
inline constexpr int kSecsPerDay = 86400;
DateTimeParts splitDate(double ole);
/// OLE date of a day and a time of day; days before the epoch count the time forward from midnight.
double joinDate(qint64 day, double secs);
qint64 dayOf(QDate date);
bool dayInRange(qint64 day);
/// A Jet weekday (1 = Sunday .. 7 = Saturday) counted from `firstDay` (1 = Sunday; 0 = system: Monday).
int weekdayOf(QDate date, int firstDay);
/// The day that starts the week of `day` when weeks start on `firstDay` (1 = Sunday .. 7).
qint64 weekStart(qint64 day, int firstDay);
/// DatePart("ww"): `firstWeek` 1 = the week of 1 January, 2 = the first with four days, 3 = the first
/// full week; with 2 and 3 the last days of December can be week 1 of the next year.
int weekOfYear(const DateTimeParts &p, int firstDay, int firstWeek);

/// Russian month names as the system's calendar spells them (nominative and genitive) and day names.
QString monthName(int month, bool genitive = false);
QString monthShortName(int month);
QString dayName(int dayOfWeek); ///< 1 = Monday .. 7 = Sunday
QString dayShortName(int dayOfWeek);

} // namespace ado::jet::detail
