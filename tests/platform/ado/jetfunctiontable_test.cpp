/*
 * Runs each expression function of the Jet provider through a real session on a freshly created
 * database file. It compares the single-row result, rendered as text, with an expected string. The
 * fixture creates the file in a temporary directory, opens a session on it and fills table T with
 * four rows. Aggregate cases therefore have a known input, and scalar cases can select from the
 * row with ID 1. value() runs one statement and turns its single cell, or the OleError it throws,
 * into a comparable string. The first test also checks that each name in the provider's five
 * function lists has a case.
 */
#include "platform/ado/ado.h"
#include "platform/ado/jet/jetfunctions_common.h"
#include "platform/ado/jet/jetprovider.h"
#include "platform/ado/jet/jetsession.h"
#include "platform/ado/provider.h"
#include "platform/base/oledate.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace ado;

namespace {

// Every function of Jet's table through the provider (parsed, translated, run), each with one result
// Jet gives under the program's Russian regional settings.
class JetFunctionTable : public ::testing::Test
{
protected:
    // Each test gets its own database: gtest builds a new fixture for each test, and each
    // QTemporaryDir is a new unique directory, so the fixed file name never collides.
    void SetUp() override
    {
        path = dir.filePath(u"f.mdb"_s);
        // The file has to exist before openSession is given its path through the Data Source key,
        // so these steps keep this order.
        jet::createDatabase(path);
        ConnectionString cs;
        cs.set(u"Provider"_s, QString::fromLatin1(jet::kProviderName));
        cs.set(u"Data Source"_s, path);
        session = jet::openSession(cs, {}, {}, adModeUnknown);
        // The scalar cases need a row with ID 1; if that query does not return exactly one row,
        // value() reports "(rows)" and the case fails.
        run(u"CREATE TABLE T (ID COUNTER PRIMARY KEY, L LONG)"_s);
        // With L = 1..4 the deviations from the mean 2.5 are ±1.5 and ±0.5, and their squares sum
        // to 5. VarP is 5/4 = 1.25 and Var is 5/3 = 1.66666666666667, as the table expects.
        for (int l : {1, 2, 3, 4})
            run(u"INSERT INTO T (L) VALUES (%1)"_s.arg(l));
    }

    // Used where no result is read and no parameters are bound; an OleError is not caught here and
    // leaves SetUp.
    void run(const QString &sql)
    {
        std::vector<ParamValue> none;
        session->execute(sql, none, {});
    }

    /// The value of the one row of `sql` as text ("Null", a date as "yyyy-MM-dd hh:mm:ss"), or "!" and
    /// the error text.
    QString value(const QString &sql)
    {
        // Errors are caught so that a case expecting a failure can compare the message; the
        // leading "!" keeps an error text from matching an ordinary value.
        try {
            std::vector<ParamValue> none;
            const auto results = session->execute(sql, none, {});
            // Only the first result is read. No rowset, or a row count other than one, gives
            // "(rows)", which matches no expected value in these tables.
            const auto &rs = results.front().rowset;
            if (!rs || rs->rowCount() != 1)
                return u"(rows)"_s;
            const OleVariant v = rs->cell(0, 0);
            if (v.isNull())
                return u"Null"_s;
            // A date is rendered from its real value through oledate, so CDate(45000) compares as
            // 2023-03-15 00:00:00.
            if (v.type() == vtDate)
                return oledate::toDateTime(v.realValue()).toString(u"yyyy-MM-dd hh:mm:ss"_s);
            // Fifteen significant digits: StDev of 1..4 prints as 1.29099444873581, and 2.5 prints
            // as 2.5 with no trailing zeros.
            if (v.isReal())
                return QString::number(v.realValue(), 'g', 15);
            return v.toString();
        } catch (const OleError &e) {
            return u"!"_s + e.message();
        }
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Session> session;
};

// One case: function is matched against the provider's lists with case ignored, and want is the
// exact text value() must return.
struct Case
{
    const char *function;
    const char *sql; ///< an expression over the row ID = 1, or a whole statement
    const char *want;
};

// Expected texts follow value()'s rendering: true is -1, false is 0, and formatted numbers use a
// comma as decimal separator. Functions whose result varies (Rnd, Timer, Date, Now, Time) are
// checked by an IIf range test that yields 'ok'.
const Case kCases[] = {
    {"Nz", "Nz(Null, 5)", "5"},
    {"IsNull", "IsNull(Null)", "-1"},
    {"IIf", "IIf(1 > 2, 'a', 'b')", "b"},
    {"First", "SELECT First(L) FROM T", "1"},
    {"Last", "SELECT Last(L) FROM T", "4"},
    {"Sum", "SELECT Sum(L) FROM T", "10"},
    {"Avg", "SELECT Avg(L) FROM T", "2.5"},
    {"Count", "SELECT Count(*) FROM T", "4"},
    {"Min", "SELECT Min(L) FROM T", "1"},
    {"Max", "SELECT Max(L) FROM T", "4"},
    {"StDev", "SELECT StDev(L) FROM T", "1.29099444873581"},
    {"StDevP", "SELECT StDevP(L) FROM T", "1.11803398874989"},
    {"Var", "SELECT Var(L) FROM T", "1.66666666666667"},
    {"VarP", "SELECT VarP(L) FROM T", "1.25"},
    {"CStr", "CStr(15)", "15"},
    {"CLng", "CLng(2.5)", "2"},
    {"CInt", "CInt(3.5)", "4"},
    {"CByte", "CByte(255.4)", "255"},
    {"CDbl", "CDbl('1.5')", "1.5"},
    {"CSng", "CSng(1.1)", "1.1"},
    {"CCur", "CCur(1.23456)", "1.2346"},
    {"CDec", "CDec(1.5)", "1.5"},
    {"CVar", "CVar(5)", "5"},
    {"CDate", "CDate(45000)", "2023-03-15 00:00:00"},
    {"CVDate", "CVDate(45000.5)", "2023-03-15 12:00:00"},
    {"CBool", "CBool(5)", "-1"},
    {"Val", "Val('&HFFFF')", "-1"},
    {"Str", "Str(5)", " 5"},
    {"Hex", "Hex(255)", "FF"},
    {"Oct", "Oct(8)", "10"},
    {"IsNumeric", "IsNumeric('12.5')", "-1"},
    {"Int", "Int(-2.5)", "-3"},
    {"Fix", "Fix(-2.5)", "-2"},
    {"Round", "Round(2.5)", "2"},
    {"Abs", "Abs(-3)", "3"},
    {"Sgn", "Sgn(-7)", "-1"},
    {"Sqr", "Sqr(16)", "4"},
    {"Exp", "Exp(1)", "2.71828182845905"},
    {"Log", "Log(Exp(2))", "2"},
    {"Atn", "Atn(1)", "0.785398163397448"},
    {"Sin", "Sin(0)", "0"},
    {"Cos", "Cos(0)", "1"},
    {"Tan", "Tan(0)", "0"},
    {"Rnd", "IIf(Rnd() >= 0 And Rnd() < 1, 'ok', 'no')", "ok"},
    {"Timer", "IIf(Timer() >= 0 And Timer() < 86400, 'ok', 'no')", "ok"},
    {"Len", "Len('abc')", "3"},
    {"Left", "Left('abcdef', 2)", "ab"},
    {"Right", "Right('abcdef', 2)", "ef"},
    {"Mid", "Mid('abcdef', 2, 3)", "bcd"},
    {"InStr", "InStr('abcabc', 'c')", "3"},
    {"InStrRev", "InStrRev('abcabc', 'c')", "6"},
    {"UCase", "UCase('ёлка')", "ЁЛКА"},
    {"LCase", "LCase('ЁЛКА')", "ёлка"},
    {"Trim", "Trim('  a  ')", "a"},
    {"LTrim", "LTrim('  a  ')", "a  "},
    {"RTrim", "RTrim('  a  ')", "  a"},
    {"Space", "Space(3)", "   "},
    {"String", "String(3, 'x')", "xxx"},
    {"Replace", "Replace('aXbX', 'X', '-')", "a-b-"},
    {"StrReverse", "StrReverse('abc')", "cba"},
    {"StrConv", "StrConv('hello world', 3)", "Hello World"},
    {"Chr", "Chr(65)", "A"},
    {"ChrW", "ChrW(1046)", "Ж"},
    {"Asc", "Asc('A')", "65"},
    {"AscW", "AscW('Ж')", "1046"},
    {"StrComp", "StrComp('a', 'B')", "-1"},
    {"Choose", "Choose(2, 'a', 'b', 'c')", "b"},
    {"Switch", "Switch(1 > 2, 'a', 2 > 1, 'b')", "b"},
    {"IsEmpty", "IsEmpty(Null)", "0"},
    {"IsError", "IsError(1)", "0"},
    {"TypeName", "TypeName('x')", "String"},
    {"VarType", "VarType(Null)", "1"},
    {"Date", "IIf(Date() = Int(Now()), 'ok', 'no')", "ok"},
    {"Now", "IIf(Now() > #1/1/2024#, 'ok', 'no')", "ok"},
    {"Time", "IIf(Time() < 1, 'ok', 'no')", "ok"},
    {"Year", "Year(#1/15/2024#)", "2024"},
    {"Month", "Month(#1/15/2024#)", "1"},
    {"Day", "Day(#1/15/2024#)", "15"},
    {"Hour", "Hour(#10:30:45#)", "10"},
    {"Minute", "Minute(#10:30:45#)", "30"},
    {"Second", "Second(#10:30:45#)", "45"},
    {"Weekday", "Weekday(#1/15/2024#)", "2"},
    {"DateSerial", "DateSerial(2024, 2, 30)", "2024-03-01 00:00:00"},
    {"TimeSerial", "TimeSerial(25, 0, 0)", "1899-12-31 01:00:00"},
    {"DateValue", "DateValue('2024-01-15 10:00')", "2024-01-15 00:00:00"},
    {"TimeValue", "TimeValue('10:30')", "1899-12-30 10:30:00"},
    {"DateAdd", "DateAdd('m', 1, #1/31/2024#)", "2024-02-29 00:00:00"},
    {"DateDiff", "DateDiff('d', #1/1/2024#, #3/1/2024#)", "60"},
    {"DatePart", "DatePart('q', #5/15/2024#)", "2"},
    {"IsDate", "IsDate('2024-01-15')", "-1"},
    {"MonthName", "MonthName(1)", "Январь"},
    {"WeekdayName", "WeekdayName(1)", "воскресенье"},
    {"Format", "Format(12.34, '.00')", "12,34"},
    {"FormatNumber", "FormatNumber(1234.5)", "1 234,50"},
    {"FormatCurrency", "FormatCurrency(1234.5)", "1 234,50р."},
    {"FormatPercent", "FormatPercent(0.5)", "50,00%"},
    {"FormatDateTime", "FormatDateTime(#1/15/2024#, 1)", "15 января 2024 г."},
};

} // namespace

TEST_F(JetFunctionTable, EveryFunctionGivesJetsResult)
{
    QSet<QString> tested;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        // A case starting with "SELECT " runs as written. Otherwise "Nz(Null, 5)" becomes "SELECT
        // Nz(Null, 5) AS X FROM T WHERE ID = 1".
        const QString statement = sql.startsWith(u"SELECT "_s) ? sql
                                                               : u"SELECT "_s + sql + u" AS X FROM T WHERE ID = 1"_s;
        EXPECT_EQ(value(statement), QString::fromUtf8(c.want));
        // Lowered so the lookup against def.name below ignores case.
        tested.insert(QString::fromLatin1(c.function).toLower());
    }
    // The table and this list agree: a function added to the table needs its case here.
    for (const auto part : {jet::detail::valueFunctions(), jet::detail::numberFunctions(), jet::detail::textFunctions(),
                            jet::detail::dateFunctions(), jet::detail::formatFunctions()}) {
        // Only one direction is checked: a case whose function name is in none of the lists passes
        // this loop.
        for (const auto &def : part)
            EXPECT_TRUE(tested.contains(QString::fromLatin1(def.name).toLower())) << def.name << " has no case";
    }
}

// A name that is not in Jet's table fails with Jet's message, SQLite's own functions included, and a
// known function called with the wrong number of arguments is refused before it runs.
TEST_F(JetFunctionTable, UnknownNamesAndWrongCountsAreRefused)
{
    // Each name is called with one argument, and the error must echo the name exactly as written
    // in the query.
    for (const char *name : {"Foo", "printf", "ln", "substr", "sqlite_version", "jet_like", "hex_x"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(value(u"SELECT %1(1) AS X FROM T"_s.arg(QLatin1String(name))),
                  u"!Undefined function '%1' in expression."_s.arg(QLatin1String(name)));
    }
    // Only the message prefix is compared, so the function name and any later text are not
    // checked.
    for (const char *call : {"Left('abc')", "Hex(1, 2)", "Now(1)", "IIf(1, 2)"}) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(value(u"SELECT %1 AS X FROM T"_s.arg(QLatin1String(call)))
                        .startsWith(u"!Wrong number of arguments used with function"_s));
    }
}

// The other faults of Jet's functions held against its documented results.
TEST_F(JetFunctionTable, EdgesJetDocuments)
{
    // Each expr is wrapped as SELECT expr AS X FROM T WHERE ID = 1. The Choose rows show the index
    // rounded half to even: 1.5 and 2.5 both pick b, 0.5 and -0.4 round to 0 and give Null, and
    // 3.4 picks c. Exp(709) still fits in a double but Exp(710) must fail with Overflow.
    const struct
    {
        const char *expr;
        const char *want;
    } cases[] = {
        {"Hex(-1)", "FFFFFFFF"},
        {"Val('&H7FFF')", "32767"},
        {"Val('&HFFFFFFFF')", "-1"},
        {"Val('&H10000')", "65536"},
        {"Exp(709)", "8.21840746155497e+307"},
        {"Exp(710)", "!Overflow"},
        {"Log(0)", "!Invalid procedure call or argument."},
        {"Log(100) / Log(10)", "2"},
        {"Format(0.5, '.00')", ",50"},
        {"Format(1234.5, '#,##0.00')", "1 234,50"},
        {"FormatNumber(-1234.567, 1, -1, -1, 0)", "(1234,6)"},
        {"FormatNumber(0.5, 2, 0)", ",50"},
        {"InStrRev('abcabc', 'c', 5)", "3"},
        {"Choose(4, 'a', 'b')", "Null"},
        {"Choose(1.6, 'a', 'b', 'c')", "b"},
        {"Choose(1.5, 'a', 'b', 'c')", "b"},
        {"Choose(2.5, 'a', 'b', 'c')", "b"},
        {"Choose(2.4, 'a', 'b', 'c')", "b"},
        {"Choose(0.6, 'a', 'b')", "a"},
        {"Choose(0.5, 'a', 'b')", "Null"},
        {"Choose(3.4, 'a', 'b', 'c')", "c"},
        {"Choose(-0.4, 'a', 'b')", "Null"},
        {"WeekdayName(1, True, 2)", "Пн"},
        {"MonthName(12, True)", "дек"},
        {"FormatDateTime(#1/15/2024 10:05:00#, 4)", "10:05"},
    };
    // SCOPED_TRACE names the expression in any failure, since all cases share this one EXPECT_EQ.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(value(u"SELECT %1 AS X FROM T WHERE ID = 1"_s.arg(QString::fromUtf8(c.expr))),
                  QString::fromUtf8(c.want));
    }
}
