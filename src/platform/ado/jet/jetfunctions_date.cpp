// Jet's date functions on OLE dates. Date(), Time() and Now() replace SQLite's zero-argument date() and
// time() on this connection; the stock sqlite3 shell still has its own.
#include "platform/ado/jet/jetfunctions_common.h"

#include <QDateTime>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet::detail {

namespace {

// Bounds for whole-number arguments: the 16-bit range -32768..32767, held as qint64 so they
// compare directly with what argWhole reads.
constexpr qint64 kMinInt = std::numeric_limits<qint16>::min();
constexpr qint64 kMaxInt = std::numeric_limits<qint16>::max();
// A count of intervals past this leaves the date range whatever the interval; it keeps the arithmetic
// below far from 64-bit overflow.
constexpr double kMaxIntervals = 1e12;

// Interval codes read by intervalArg; DateAdd, DateDiff and DatePart each switch over all ten.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// Division that rounds toward negative infinity, where C++ truncates toward zero: floorDiv(-7, 3)
// is -3 while -7 / 3 is -2.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    // Only an inexact quotient with operands of opposite signs needs the step down; the callers
    // here divide by 12, 60, 3600 or kSecsPerDay.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Reads a date argument; false when the result is set (Null gives Null, a bad value an error).
bool dateArg(sqlite3_context *ctx, sqlite3_value *v, DateTimeParts &out)
{
    // Null is tested before argDate so that a Null date gives a Null result rather than reaching
    // the conversion.
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return false;
    }
    double ole = 0;
    // On failure argDate has already set the result, so only false goes back.
    if (!argDate(ctx, v, ole))
        return false;
    out = splitDate(ole);
    return true;
}

bool intervalArg(sqlite3_context *ctx, sqlite3_value *v, Interval &out)
{
    QString text;
    if (!argText(ctx, v, text))
        return false;
    // Jet's interval codes. The whole text must match, so "ww" never reads as "w", and the case is
    // ignored, so "YYYY" works like "yyyy".
    static const struct
    {
        const char16_t *name;
        Interval interval;
    } kIntervals[] = {
        {u"yyyy", Interval::Year}, {u"q", Interval::Quarter}, {u"m", Interval::Month}, {u"y", Interval::DayOfYear},
        {u"d", Interval::Day},     {u"w", Interval::Weekday}, {u"ww", Interval::Week}, {u"h", Interval::Hour},
        {u"n", Interval::Minute},  {u"s", Interval::Second},
    };
    // Surrounding blanks are ignored: " m " reads as Month.
    text = text.trimmed();
    for (const auto &i : kIntervals) {
        if (text.compare(QStringView(i.name), Qt::CaseInsensitive) == 0) {
            out = i.interval;
            return true;
        }
    }
    // An unknown code is an invalid call and never falls back to a default interval.
    sqlite3_result_error(ctx, kInvalidCall, -1);
    return false;
}

// The optional first day of the week (0 = system, 1 = Sunday .. 7) and first week of the year
// (0 = system, 1 = the week of 1 January, 2 = the first with four days, 3 = the first full week).
bool weekArgs(sqlite3_context *ctx, int argc, sqlite3_value **argv, int from, int &firstDay, int &firstWeek)
{
    // Defaults when the arguments are absent: Sunday starts the week, and the week holding 1
    // January is the first.
    firstDay = 1;
    firstWeek = 1;
    qint64 v = 0;
    if (argc > from) {
        // argWhole first limits the value to the 16-bit range and sets its own error; the narrower
        // 0..7 check follows.
        if (!argWhole(ctx, argv[from], kMinInt, kMaxInt, v))
            return false;
        if (v < 0 || v > 7) {
            sqlite3_result_error(ctx, kInvalidCall, -1);
            return false;
        }
        firstDay = v == 0 ? 2 : int(v); // the system's week starts on Monday here
    }
    if (argc > from + 1) {
        if (!argWhole(ctx, argv[from + 1], kMinInt, kMaxInt, v))
            return false;
        if (v < 0 || v > 3) {
            sqlite3_result_error(ctx, kInvalidCall, -1);
            return false;
        }
        firstWeek = v == 0 ? 1 : int(v); // the system's first week holds 1 January here
    }
    return true;
}

// Every computed date passes here, so a day outside dayInRange becomes an invalid-call error
// instead of a number.
void resultDate(sqlite3_context *ctx, qint64 day, double secs)
{
    if (!dayInRange(day))
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    sqlite3_result_double(ctx, joinDate(day, secs));
}

void dateFn(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The whole day number alone, so the time part is midnight.
    sqlite3_result_double(ctx, double(dayOf(QDate::currentDate())));
}

void nowFn(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The division drops milliseconds: 13:45:30.750 gives 49530 seconds.
    sqlite3_result_double(ctx, joinDate(dayOf(now.date()), now.time().msecsSinceStartOfDay() / 1000));
}

void timeFn(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Day 0 with the time of day gives a time-only value.
    sqlite3_result_double(ctx, joinDate(0, QTime::currentTime().msecsSinceStartOfDay() / 1000));
}

enum class Part { Year, Month, Day, Hour, Minute, Second };

// One template serves Year through Second; P is fixed at compile time, so each instance keeps one
// branch of the switch.
template<Part P> void partFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    DateTimeParts p;
    if (!dateArg(ctx, argv[0], p))
        return;
    int v = 0;
    switch (P) {
    case Part::Year: v = p.date().year(); break;
    case Part::Month: v = p.date().month(); break;
    case Part::Day: v = p.date().day(); break;
    // secs counts seconds past midnight: 49530 gives hour 13, minute 825 % 60 = 45 and second 30.
    case Part::Hour: v = p.secs / 3600; break;
    case Part::Minute: v = p.secs / 60 % 60; break;
    case Part::Second: v = p.secs % 60; break;
    }
    sqlite3_result_int(ctx, v);
}

void weekdayFn(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    int firstDay = 1;
    int firstWeek = 1;
    // The week argument is read before the date, so a bad firstdayofweek is an error even when the
    // date is Null.
    if (!weekArgs(ctx, argc, argv, 1, firstDay, firstWeek))
        return;
    DateTimeParts p;
    if (dateArg(ctx, argv[0], p))
        sqlite3_result_int(ctx, weekdayOf(p.date(), firstDay));
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i]))
            return true;
    }
    return false;
}

void dateSerial(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Any Null argument makes the result Null before the other arguments are checked.
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 y = 0;
    qint64 m = 0;
    qint64 d = 0;
    if (!argWhole(ctx, argv[0], kMinInt, kMaxInt, y) || !argWhole(ctx, argv[1], kMinInt, kMaxInt, m)
        || !argWhole(ctx, argv[2], kMinInt, kMaxInt, d))
        return;
    // Two-digit years follow a window: 0..29 become 2000..2029 and 30..99 become 1930..1999;
    // negative years and years from 100 up stay as given.
    if (y >= 0 && y < 30)
        y += 2000;
    else if (y >= 30 && y < 100)
        y += 1900;
    // Month 13 is January of the next year and day 0 the last day of the month before: both overflow
    // into their neighbour instead of failing.
    const qint64 months = y * 12 + (m - 1);
    // Example: DateSerial(2024, 14, 1) gives months = 24301, year = 2025 and month 24301 - 24300 +
    // 1 = 2, so 1 February 2025. With m = 0 it gives months = 24287, year 2023 and month 12.
    const qint64 year = floorDiv(months, 12);
    // The year is checked after the months carry over, so DateSerial(100, 0, 1) fails because it
    // lands in year 99.
    if (year < 100 || year > 9999)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    const QDate first(int(year), int(months - year * 12) + 1, 1);
    // The day counts on from the 1st, so d = 0 is the day before it and d = 32 runs into the next
    // month; resultDate checks the final day.
    resultDate(ctx, dayOf(first) + d - 1, 0);
}

void timeSerial(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 h = 0;
    qint64 n = 0;
    qint64 s = 0;
    if (!argWhole(ctx, argv[0], kMinInt, kMaxInt, h) || !argWhole(ctx, argv[1], kMinInt, kMaxInt, n)
        || !argWhole(ctx, argv[2], kMinInt, kMaxInt, s))
        return;
    // The total can be negative or longer than a day. TimeSerial(0, 0, -1) gives total -1, day
    // floorDiv(-1, kSecsPerDay) = -1 and kSecsPerDay - 1 seconds, the last second of day -1.
    const qint64 total = h * 3600 + n * 60 + s;
    const qint64 day = floorDiv(total, kSecsPerDay);
    resultDate(ctx, day, double(total - day * kSecsPerDay));
}

void dateValue(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    DateTimeParts p;
    // DateValue keeps the day and drops the time.
    if (dateArg(ctx, argv[0], p))
        resultDate(ctx, p.day, 0);
}

void timeValue(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    DateTimeParts p;
    // TimeValue keeps the time and puts it on day 0.
    if (dateArg(ctx, argv[0], p))
        resultDate(ctx, 0, p.secs);
}

void dateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The count is not tested for Null here; argNumber handles it.
    if (isNull(argv[0]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    Interval interval = Interval::Day;
    if (!intervalArg(ctx, argv[0], interval))
        return;
    double count = 0;
    if (!argNumber(ctx, argv[1], count))
        return;
    DateTimeParts p;
    if (!dateArg(ctx, argv[2], p))
        return;
    // Written as !(x < limit) so that a NaN count fails as well.
    if (!(std::fabs(count) < kMaxIntervals))
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    const qint64 n = qint64(std::nearbyint(count)); // a fraction rounds to a whole count, ties to even
    qint64 months = 0;
    qint64 seconds = 0;
    switch (interval) {
    // Years and quarters become months so that one addMonths path handles all three.
    case Interval::Year: months = n * 12; break;
    case Interval::Quarter: months = n * 3; break;
    case Interval::Month: months = n; break;
    case Interval::DayOfYear:
    case Interval::Day:
    // DayOfYear and Weekday add plain days, just as Day does.
    case Interval::Weekday: seconds = n * kSecsPerDay; break;
    case Interval::Week: seconds = n * 7 * kSecsPerDay; break;
    case Interval::Hour: seconds = n * 3600; break;
    case Interval::Minute: seconds = n * 60; break;
    case Interval::Second: seconds = n; break;
    }
    if (months != 0) {
        // More than 120000 months is rejected before the cast to int; smaller spans can still
        // leave the range and fail in resultDate.
        if (std::abs(months) > 12 * 10000)
            return sqlite3_result_error(ctx, kInvalidCall, -1);
        // addMonths keeps the day or takes the month's last: 31 January + 1 month is 28/29 February.
        return resultDate(ctx, dayOf(p.date().addMonths(int(months))), p.secs);
    }
    // The moment is counted in seconds and floored back into day and seconds, so a negative sum
    // borrows from the day. Day 5 at 00:00:10 minus 20 seconds gives day 4 at kSecsPerDay - 10
    // seconds.
    const qint64 moment = p.day * kSecsPerDay + p.secs + seconds;
    const qint64 day = floorDiv(moment, kSecsPerDay);
    resultDate(ctx, day, double(moment - day * kSecsPerDay));
}

void dateDiff(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    Interval interval = Interval::Day;
    int firstDay = 1;
    int firstWeek = 1;
    // Checks run in this order: the interval, the week arguments, then both dates.
    if (!intervalArg(ctx, argv[0], interval) || !weekArgs(ctx, argc, argv, 3, firstDay, firstWeek))
        return;
    DateTimeParts a;
    DateTimeParts b;
    if (!dateArg(ctx, argv[1], a) || !dateArg(ctx, argv[2], b))
        return;
    const QDate da = a.date();
    const QDate db = b.date();
    const qint64 ma = a.day * kSecsPerDay + a.secs;
    const qint64 mb = b.day * kSecsPerDay + b.secs;
    qint64 r = 0;
    // Jet counts the boundaries crossed (year ends, midnights, hour marks), not elapsed whole units.
    switch (interval) {
    // Example: from 31 December 2023 to 1 January 2024 gives 1, although the dates are one day
    // apart.
    case Interval::Year: r = db.year() - da.year(); break;
    // Each quarter is numbered as year * 4 + (quarter - 1), and the two numbers are subtracted.
    case Interval::Quarter: r = (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3); break;
    case Interval::Month: r = (db.year() * 12 + db.month()) - (da.year() * 12 + da.month()); break;
    case Interval::DayOfYear:
    case Interval::Day: r = b.day - a.day; break;
    // Weekday counts whole 7-day spans of the day difference, truncated toward zero: 13 days give
    // 1 and -13 give -1.
    case Interval::Weekday: r = (b.day - a.day) / 7; break;
    // Both days go through weekStart with the chosen first day before the difference is divided by
    // 7; firstWeek plays no part.
    case Interval::Week: r = (weekStart(b.day, firstDay) - weekStart(a.day, firstDay)) / 7; break;
    // floorDiv keeps hour marks correct before day 0: a moment of -1 falls in hour -1, not hour 0.
    case Interval::Hour: r = floorDiv(mb, 3600) - floorDiv(ma, 3600); break;
    case Interval::Minute: r = floorDiv(mb, 60) - floorDiv(ma, 60); break;
    case Interval::Second: r = mb - ma; break;
    }
    // Returned as int64 because a difference in seconds can pass 32 bits.
    sqlite3_result_int64(ctx, r);
}

void datePart(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    Interval interval = Interval::Day;
    int firstDay = 1;
    int firstWeek = 1;
    if (!intervalArg(ctx, argv[0], interval) || !weekArgs(ctx, argc, argv, 2, firstDay, firstWeek))
        return;
    DateTimeParts p;
    if (!dateArg(ctx, argv[1], p))
        return;
    const QDate d = p.date();
    int r = 0;
    switch (interval) {
    case Interval::Year: r = d.year(); break;
    // Quarters run 1..4: month 7 gives 6 / 3 + 1 = 3.
    case Interval::Quarter: r = (d.month() - 1) / 3 + 1; break;
    case Interval::Month: r = d.month(); break;
    case Interval::DayOfYear: r = d.dayOfYear(); break;
    case Interval::Day: r = d.day(); break;
    case Interval::Weekday: r = weekdayOf(d, firstDay); break;
    // Week is the only part that uses firstWeek.
    case Interval::Week: r = weekOfYear(p, firstDay, firstWeek); break;
    case Interval::Hour: r = p.secs / 3600; break;
    case Interval::Minute: r = p.secs / 60 % 60; break;
    case Interval::Second: r = p.secs % 60; break;
    }
    sqlite3_result_int(ctx, r);
}

// IsDate: a date number within Jet's range, or a text that reads as a date.
void isDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    bool date = false;
    // Only text values are examined; every other type, numbers included, gives 0.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_TEXT:
        // A text that also reads as a number does not count, so "45000" gives 0. The parsed value
        // must also be finite and its day within range.
        if (const auto d = parseDate(valueText(argv[0])); d && !parseNumber(valueText(argv[0])))
            date = std::isfinite(*d) && dayInRange(splitDate(*d).day);
        break;
    default: break;
    }
    // True is -1, as in Jet.
    sqlite3_result_int(ctx, date ? -1 : 0);
}

// MonthName(month[, abbreviate]) in the program's calendar.
void monthNameFn(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    qint64 month = 0;
    if (!argWhole(ctx, argv[0], kMinInt, kMaxInt, month))
        return;
    // The month is checked first; the abbreviate flag is read only when it is given.
    if (month < 1 || month > 12)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    bool abbreviate = false;
    if (argc > 1 && !argTruth(ctx, argv[1], abbreviate))
        return;
    resultText(ctx, abbreviate ? monthShortName(int(month)) : monthName(int(month)));
}

// WeekdayName(weekday[, abbreviate[, firstdayofweek]]): weekday 1 is the first day of the week
// (Sunday unless said otherwise; 0 = the system's, Monday here).
void weekdayNameFn(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    qint64 weekday = 0;
    if (!argWhole(ctx, argv[0], kMinInt, kMaxInt, weekday))
        return;
    bool abbreviate = false;
    if (argc > 1 && !argTruth(ctx, argv[1], abbreviate))
        return;
    int firstDay = 1;
    int firstWeek = 1;
    if (!weekArgs(ctx, argc, argv, 2, firstDay, firstWeek))
        return;
    if (weekday < 1 || weekday > 7)
        return sqlite3_result_error(ctx, kInvalidCall, -1);
    // Sunday-based day number (1 = Sunday) to Monday-based (1 = Monday .. 7 = Sunday).
    const int sundayBased = int((weekday - 1 + firstDay - 1) % 7) + 1;
    const int mondayBased = sundayBased == 1 ? 7 : sundayBased - 1;
    resultText(ctx, abbreviate ? dayShortName(mondayBased) : dayName(mondayBased));
}

// Each entry gives the SQL name, the least and most argument counts and the handler; only Date,
// Now and Time pass false as a fifth argument.
const FunctionDef kDateFunctions[] = {
    scalarFn("Date", 0, 0, dateFn, false),
    scalarFn("Now", 0, 0, nowFn, false),
    scalarFn("Time", 0, 0, timeFn, false),
    scalarFn("Year", 1, 1, partFn<Part::Year>),
    scalarFn("Month", 1, 1, partFn<Part::Month>),
    scalarFn("Day", 1, 1, partFn<Part::Day>),
    scalarFn("Hour", 1, 1, partFn<Part::Hour>),
    scalarFn("Minute", 1, 1, partFn<Part::Minute>),
    scalarFn("Second", 1, 1, partFn<Part::Second>),
    scalarFn("Weekday", 1, 2, weekdayFn),
    scalarFn("DateSerial", 3, 3, dateSerial),
    scalarFn("TimeSerial", 3, 3, timeSerial),
    scalarFn("DateValue", 1, 1, dateValue),
    scalarFn("TimeValue", 1, 1, timeValue),
    scalarFn("DateAdd", 3, 3, dateAdd),
    scalarFn("DateDiff", 3, 5, dateDiff),
    scalarFn("DatePart", 2, 4, datePart),
    scalarFn("IsDate", 1, 1, isDate),
    scalarFn("MonthName", 1, 2, monthNameFn),
    scalarFn("WeekdayName", 1, 3, weekdayNameFn),
};

} // namespace

// The table has static storage, so the returned span stays valid for the program's life.
std::span<const FunctionDef> dateFunctions()
{
    return kDateFunctions;
}

} // namespace ado::jet::detail
