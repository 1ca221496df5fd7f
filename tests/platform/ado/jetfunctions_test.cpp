/*
 * Tests the Jet-style SQL functions that installJetFunctions registers on an SQLite connection:
 * conversions, text, date, rounding and Format functions, the like matchers, First and Last
 * aggregates, a NOCASE collation that folds beyond ASCII, and the jet_mul and jet_pow operators. A
 * fixture opens a fresh in-memory database per test, and eval runs one SELECT and renders its
 * first column with its type, so each case is a pair of strings. Most tests are tables of expected
 * values. Others test properties: NOCASE against a model of folded code points, jet_mul against
 * SQLite's own *, sort time against a byte sort, and every function against awkward arguments.
 */
#include "platform/ado/jet/jetfunctions.h"

#include <QElapsedTimer>
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A connection with the Jet functions and a helper that runs "SELECT <expr>" and renders the value with
// its type: Null, 42 (integer), 42.0 / 2.5 (real), 'text', or !message for an error.
class JetFunctions : public ::testing::Test
{
protected:
    // Each test gets its own in-memory database, so tables created in one test never reach
    // another.
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so the functions are never installed on or
        // used with a null handle.
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        ado::jet::installJetFunctions(m_db);
    }
    // Closing the handle drops the in-memory database with all its tables.
    void TearDown() override { sqlite3_close(m_db); }

    QString eval(const QString &expr) { return query(u"SELECT "_s + expr); }

    // Prepare and step errors come back as '!' plus SQLite's message, which is how cases compare
    // against the error texts the functions raise. A statement with no row gives '(no row)'. Only
    // the first column of the first row is read.
    QString query(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
            return u"!"_s + QString::fromUtf8(sqlite3_errmsg(m_db));
        QString out;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            out = render(stmt, 0);
        else if (rc == SQLITE_DONE)
            out = u"(no row)"_s;
        else
            out = u"!"_s + QString::fromUtf8(sqlite3_errmsg(m_db));
        // The statement is finalized on the row, done and error paths alike before the text is
        // returned.
        sqlite3_finalize(stmt);
        return out;
    }

    static QString render(sqlite3_stmt *stmt, int col)
    {
        // The type shows in the text: integers bare, reals always with a point or exponent, text
        // in single quotes.
        switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_NULL: return u"Null"_s;
        case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(stmt, col));
        case SQLITE_FLOAT: {
            // At 15 significant digits 0.1 + 0.2 prints as 0.3, but 7.0 prints as '7'. The '.0'
            // appended below keeps reals apart from integers, as in 45306.0 for a date.
            QString s = QString::number(sqlite3_column_double(stmt, col), 'g', 15);
            if (!s.contains(u'.') && !s.contains(u'e'))
                s += u".0"_s;
            return s;
        }
        case SQLITE_TEXT:
            return u"'"_s + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col))) + u"'"_s;
        // Blobs are not shown by value; every blob renders the same.
        default: return u"blob"_s;
        }
    }

    // sqlite3_exec runs every statement in the text; on failure its error message is streamed into
    // the assertion.
    void exec(const char *sql)
    {
        char *err = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }

    // Expected text uses render's notation, or '!' plus an error message.
    struct Case
    {
        const char *expr;
        const char *want;
    };
    void check(const std::vector<Case> &cases)
    {
        // All cases run even after one fails, and SCOPED_TRACE names the failing expression.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.expr);
            EXPECT_EQ(eval(QString::fromUtf8(c.expr)), QString::fromUtf8(c.want));
        }
    }

    sqlite3 *m_db = nullptr;
};

// Error texts in query's '!' form, shared by many cases.
const char kMismatch[] = "!Data type mismatch in criteria expression.";
const char kInvalidCall[] = "!Invalid procedure call or argument.";
const char kInvalidNull[] = "!Invalid use of Null";

TEST_F(JetFunctions, NullHandlingAndIIf)
{
    // IIf tests truth: any nonzero number is true and Null is false. Text counts only when it
    // reads as a number or a boolean word; other text is a type mismatch. IsNull returns Jet's
    // True, -1.
    check({
        {"Nz(NULL)", "''"},
        {"Nz(NULL, 5)", "5"},
        {"Nz(3, 5)", "3"},
        {"Nz(0, 5)", "0"},
        {"\"IsNull\"(NULL)", "-1"},
        {"\"IsNull\"('')", "0"},
        {"IIf(1, 'a', 'b')", "'a'"},
        {"IIf(-1, 'a', 'b')", "'a'"},
        {"IIf(0.5, 'a', 'b')", "'a'"},
        {"IIf(0, 'a', 'b')", "'b'"},
        {"IIf(NULL, 'a', 'b')", "'b'"},
        {"IIf('True', 1, 2)", "1"},
        {"IIf('0', 1, 2)", "2"},
        {"IIf('abc', 1, 2)", kMismatch},
        // The program's shape: a Null column read as '' or 0.
        {"IIf(NULL Is Null, '', NULL)", "''"},
        {"IIf(NULL > 0, 'pos', NULL)", "Null"},
    });
}

TEST_F(JetFunctions, Conversions)
{
    // CLng and CInt round half to even (2.5 to 2, 3.5 to 4, -2.5 to -2) and overflow past the
    // 32-bit and 16-bit ranges. CCur keeps four decimals with the same tie rule: 1.2345|5 goes to
    // the even 6, while 1.2344|5 stays at 4. CStr writes 0.00001 and 1e20 in E notation, but not
    // 0.0001 or a 15-digit whole number. CDate accepts ISO, dotted day-first, slash month-first
    // and time-only texts, giving OLE serials in which 45306 is 15 January 2024.
    check({
        {"CLng(2.5)", "2"},
        {"CLng(3.5)", "4"},
        {"CLng(-2.5)", "-2"},
        {"CLng('12.5')", "12"},
        {"CLng(2147483647.4)", "2147483647"},
        {"CLng(2147483648)", "!Overflow"},
        {"CLng(NULL)", kInvalidNull},
        {"CLng('abc')", kMismatch},
        {"CLng(x'00ff')", kMismatch},
        {"CInt(32767)", "32767"},
        {"CInt(32768)", "!Overflow"},
        {"CDbl('1.5')", "1.5"},
        {"CDbl(' -2,25 ')", "-2.25"},
        {"CDbl(7)", "7.0"},
        {"CSng(1.1)", "1.1"},
        {"CSng(1e300)", "!Overflow"},
        {"CCur(1.23455)", "1.2346"},
        {"CCur(1.23445)", "1.2344"},
        {"CCur(1e16)", "!Overflow"},
        {"CStr(5.0)", "'5'"},
        {"CStr(0.1 + 0.2)", "'0.3'"},
        {"CStr(-1234.5)", "'-1234.5'"},
        {"CStr(0.0001)", "'0.0001'"},
        {"CStr(0.00001)", "'1E-05'"},
        {"CStr(1e20)", "'1E+20'"},
        {"CStr(123456789012345)", "'123456789012345'"},
        {"CStr(NULL)", kInvalidNull},
        {"CBool(5)", "-1"},
        {"CBool(0)", "0"},
        {"CBool('False')", "0"},
        {"CBool(NULL)", kInvalidNull},
        {"CDate('2024-01-15')", "45306.0"},
        {"CDate('15.01.2024 12:00')", "45306.5"},
        {"CDate('1/15/2024')", "45306.0"},
        {"CDate('15.01.24')", "45306.0"},
        {"CDate('06:00')", "0.25"},
        {"CDate('31.02.2024')", kMismatch},
        {"CDate('abc')", kMismatch},
        {"CDate(1e10)", "!Overflow"},
    });
}

TEST_F(JetFunctions, ValStrIntFix)
{
    // Val reads a leading number and skips blanks anywhere, so '  12 34abc' is 1234. It stops at
    // the first character that cannot continue a number, accepts &H and &O prefixes, and always
    // returns a real. Str puts a blank before a non-negative number and drops a zero before the
    // point. Int floors and Fix truncates, so -2.5 gives -3 and -2, and an integer argument stays
    // an integer.
    check({
        {"Val('  12 34abc')", "1234.0"}, {"Val('1.5e2x')", "150.0"}, {"Val('-3.7')", "-3.7"},  {"Val('1.2.3')", "1.2"},
        {"Val('abc')", "0.0"},           {"Val('')", "0.0"},         {"Val('&HFF')", "255.0"}, {"Val('&O17')", "15.0"},
        {"Val(NULL)", kInvalidNull},     {"Str(5)", "' 5'"},         {"Str(-5)", "'-5'"},      {"Str(0.5)", "' .5'"},
        {"Str(-0.5)", "'-.5'"},          {"Str('12')", "' 12'"},     {"Str(NULL)", "Null"},    {"Int(-2.5)", "-3.0"},
        {"Fix(-2.5)", "-2.0"},           {"Int(2.7)", "2.0"},        {"Int(7)", "7"},          {"Int('2.7')", "2.0"},
        {"Int(NULL)", "Null"},           {"Fix('x')", kMismatch},
    });
}

TEST_F(JetFunctions, RoundIsBankersOnDecimalDigits)
{
    // Half goes to the even digit at the requested place: 2.5 to 2, 3.5 to 4, 0.125 to 0.12, 0.135
    // to 0.14, and 9.995 carries to 10.0. An integer argument stays an integer. A Null number
    // gives Null, but a Null or negative digit count is an error.
    check({
        {"Round(2.5)", "2.0"},
        {"Round(3.5)", "4.0"},
        {"Round(-2.5)", "-2.0"},
        {"Round(0.5)", "0.0"},
        {"Round(2.675, 2)", "2.68"}, // a tie in decimal although the double lies below it
        {"Round(2.665, 2)", "2.66"},
        {"Round(1.005, 2)", "1.0"},
        {"Round(0.125, 2)", "0.12"},
        {"Round(0.135, 2)", "0.14"},
        {"Round(-0.125, 2)", "-0.12"},
        {"Round(12345.6789, 3)", "12345.679"},
        {"Round(9.995, 2)", "10.0"},
        {"Round(0.1 + 0.2, 20)", "0.3"},
        {"Round(5, 2)", "5"},
        {"Round('2.5')", "2.0"},
        {"Round(NULL)", "Null"},
        {"Round(NULL, 2)", "Null"},
        {"Round(1.5, -1)", kInvalidCall},
        {"Round(1.5, NULL)", kInvalidNull},
        // SQLite's own round() would give 3.0: ours replaces it under every spelling.
        {"round(2.5)", "2.0"},
    });
}

TEST_F(JetFunctions, ArithmeticHelpers)
{
    // Abs of the smallest 64-bit integer has no integer result, so it comes back as a real. A
    // numeric text gives a real ('-4' becomes 4.0). Sgn returns the integers -1, 0 or 1, and Sqr
    // of a negative number is an invalid call.
    check({
        {"Abs(-3)", "3"},
        {"Abs(-2.5)", "2.5"},
        {"Abs(-9223372036854775808)", "9.22337203685478e+18"},
        {"Abs('-4')", "4.0"},
        {"Abs(NULL)", "Null"},
        {"Abs('x')", kMismatch},
        {"Sgn(-0.1)", "-1"},
        {"Sgn(0)", "0"},
        {"Sgn(7)", "1"},
        {"Sqr(16)", "4.0"},
        {"Sqr(-1)", kInvalidCall},
    });
}

TEST_F(JetFunctions, TextFunctions)
{
    // Lengths and positions count characters, not UTF-8 bytes: 'новый Дом' finds 'дом' at 7. InStr
    // and Replace ignore case in any alphabet unless the compare mode is 0. Replace with a start
    // returns only the text from that start, so 'abcabc' from 3 with b removed is 'cac'. Chr and
    // Asc map codes 0 to 255 through a single-byte table that covers Cyrillic; a character outside
    // it, such as '中', gives 63.
    check({
        {"Len('Ёлка')", "4"},
        {"Len('')", "0"},
        {"Len(12.5)", "4"},
        {"Len(NULL)", "Null"},
        {"\"Left\"('abcdef', 3)", "'abc'"},
        {"\"Left\"('abc', 10)", "'abc'"},
        {"\"Left\"('abc', -1)", kInvalidCall},
        {"\"Left\"(NULL, 2)", "Null"},
        {"\"Left\"('abc', NULL)", kInvalidNull},
        {"\"Right\"('abcdef', 2)", "'ef'"},
        {"\"Right\"('абвгд', 2)", "'гд'"},
        {"Mid('abcdef', 2, 3)", "'bcd'"},
        {"Mid('abcdef', 5)", "'ef'"},
        {"Mid('abc', 10)", "''"},
        {"Mid('abc', 3, 100)", "'c'"},
        {"Mid('абвгд', 2, 2)", "'бв'"},
        {"Mid('abc', 0)", kInvalidCall},
        {"Mid('abc', 1, -1)", kInvalidCall},
        {"Mid(NULL, 1)", "Null"},
        {"InStr('abcabc', 'CA')", "3"},
        {"InStr(4, 'abcabc', 'b')", "5"},
        {"InStr('Ёлка', 'ЁЛ')", "1"},
        {"InStr('новый Дом', 'дом')", "7"},
        {"InStr('abc', '')", "1"},
        {"InStr('abc', 'x')", "0"},
        {"InStr('', 'a')", "0"},
        {"InStr(5, 'abc', 'a')", "0"},
        {"InStr(1, 'aBc', 'b', 0)", "0"},
        {"InStr(NULL, 'a')", "Null"},
        {"InStr(0, 'a', 'a')", kInvalidCall},
        {"UCase('ёлка')", "'ЁЛКА'"},
        {"LCase('ABC Ёж')", "'abc ёж'"},
        {"UCase(NULL)", "Null"},
        {"Trim('  a b  ')", "'a b'"},
        {"LTrim('  a ')", "'a '"},
        {"RTrim('  a ')", "'  a'"},
        {"Trim(char(9) || 'a')", "'\ta'"},
        {"Space(3)", "'   '"},
        {"Space(0)", "''"},
        {"Space(-1)", kInvalidCall},
        {"String(3, 'xy')", "'xxx'"},
        {"String(2, 65)", "'AA'"},
        {"String(2, '')", kInvalidCall},
        {"Replace('aXbxc', 'x', '-')", "'a-b-c'"},
        {"Replace('aXbxc', 'x', '-', 1, -1, 0)", "'aXb-c'"},
        {"Replace('abcabc', 'b', '', 3)", "'cac'"},
        {"Replace('aaa', 'a', 'b', 1, 2)", "'bba'"},
        {"Replace('abc', '', 'x')", "'abc'"},
        {"Replace('Дом дом', 'ДОМ', 'сад')", "'сад сад'"},
        {"Chr(65)", "'A'"},
        {"Chr(200)", "'И'"},
        {"Chr(168)", "'Ё'"},
        {"Chr(256)", kInvalidCall},
        {"Asc('A')", "65"},
        {"Asc('я')", "255"},
        {"Asc('€')", "136"},
        {"Asc('中')", "63"},
        {"Asc('')", kInvalidCall},
        {"StrComp('abc', 'ABC')", "0"},
        {"StrComp('Ёлка', 'ёлка')", "0"},
        {"StrComp('a', 'b')", "-1"},
        {"StrComp('abc', 'ABC', 0)", "1"},
        {"StrComp(NULL, 'a')", "Null"},
    });
}

TEST_F(JetFunctions, NocaseCollationFoldsEveryAlphabet)
{
    // Case folding reaches Cyrillic, ё and Latin letters with diacritics, and a text that is a
    // prefix of another sorts before it.
    check({
        {"'Ёлка' = 'ёлка' COLLATE NOCASE", "1"},
        {"'ДОМ' = 'дом' COLLATE NOCASE", "1"},
        {"'abc' = 'ABC' COLLATE NOCASE", "1"},
        {"'a' < 'B' COLLATE NOCASE", "1"},
        {"'дом' < 'ДОМА' COLLATE NOCASE", "1"},
        {"'дома' > 'ДОМ' COLLATE NOCASE", "1"},
        {"'Äpfel' = 'äPFEL' COLLATE NOCASE", "1"},
        {"'дом' = 'дым' COLLATE NOCASE", "0"},
        {"'' = '' COLLATE NOCASE", "1"},
        // Malformed UTF-8 still compares, byte for byte.
        {"CAST(x'41ff' AS TEXT) = CAST(x'61ff' AS TEXT) COLLATE NOCASE", "1"},
        {"CAST(x'41fe' AS TEXT) = CAST(x'61ff' AS TEXT) COLLATE NOCASE", "0"},
    });

    // A NOCASE UNIQUE column uses the collation in its index, so an insert that differs only in
    // case is refused, and an equality lookup in another case finds the stored row.
    exec("CREATE TABLE t (nm VARCHAR(255) COLLATE NOCASE UNIQUE)");
    exec("INSERT INTO t VALUES ('дом')");
    EXPECT_NE(sqlite3_exec(m_db, "INSERT INTO t VALUES ('ДОМ')", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(query(u"SELECT count(*) FROM t WHERE nm = 'Дом'"_s), u"1"_s);
}

/// The place of a code point, folded, in the NOCASE order: the code points' order with ё right after е.
uint nocaseWeight(uint c)
{
    // Doubling every folded code point leaves the odd slots free, and ё takes the slot 2*е+1,
    // between е and the next code point ж, so ёлка sorts after елка.
    const uint folded = QChar::toCaseFolded(c);
    return folded == 0x451 ? 2 * 0x435 + 1 : 2 * folded;
}

// Every pair of texts compares as their code points folded one by one would, ё right after е, whatever bytes
// they share in front (a shared lead byte, a shared word); malformed bytes compare the same way from either
// side.
TEST_F(JetFunctions, NocaseComparesPairsAsTheirFoldedCodePoints)
{
    // Texts that stress folding: case pairs in several alphabets, ё against е, shared words of
    // different lengths and endings, characters outside the Cyrillic and Latin blocks, and the
    // empty text.
    const QByteArray valid[] = {"",        "a",           "A",
                                "ab",      "Ёлка",        "ёлка",
                                "ЁЛКА",    "елка",        "Ель",
                                "Яблоко",  "яблоки",      "Äpfel",
                                "äpfelx",  "Иванов Пётр", "иванов пётр",
                                "Иванова", "Ѐ",           "ѐ",
                                "Ω",       "ω",           "\xF0\x9D\x94\xB8",
                                "Колье",   "Кольцо",      "кольЦО",
                                "Колю",    "z",           "Z",
                                "日本"};
    // The model of the collation: each code point of the text mapped to its weight.
    const auto folded = [](const QByteArray &utf8) {
        QList<uint> out;
        for (const uint c : QString::fromUtf8(utf8).toUcs4())
            out.push_back(nocaseWeight(c));
        return out;
    };
    const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    sqlite3_stmt *cmp = nullptr;
    // (a > b) - (a < b) yields -1, 0 or 1 under NOCASE, so one prepared statement serves every
    // pair.
    ASSERT_EQ(sqlite3_prepare_v2(m_db, "SELECT (?1 > ?2 COLLATE NOCASE) - (?1 < ?2 COLLATE NOCASE)", -1, &cmp, nullptr),
              SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite copy the bytes. Resetting after the step lets the same
    // statement be bound again for the next pair.
    const auto compare = [&](const QByteArray &a, const QByteArray &b) {
        sqlite3_bind_text(cmp, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(cmp, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_step(cmp);
        const int c = sqlite3_column_int(cmp, 0);
        sqlite3_reset(cmp);
        return c;
    };
    // Each pair is also compared behind shared prefixes, one of Cyrillic letters and one an ASCII
    // word, so a comparison that resumes after equal leading bytes must still agree with the
    // model.
    for (const QByteArray &prefix : {QByteArray(), QByteArray("Кол"), QByteArray("a ")}) {
        for (const QByteArray &a : valid) {
            for (const QByteArray &b : valid) {
                const QList<uint> fa = folded(a);
                const QList<uint> fb = folded(b);
                // lexicographical_compare reports only 'less', so equality is checked separately
                // and anything else counts as greater.
                const int want = sign(
                    std::lexicographical_compare(fa.begin(), fa.end(), fb.begin(), fb.end()) ? -1 : (fa == fb ? 0 : 1));
                EXPECT_EQ(compare(prefix + a, prefix + b), want)
                    << (prefix + a).constData() << " | " << (prefix + b).constData();
            }
        }
    }
    // Malformed texts have no model, so only consistency is required: a text equals itself,
    // swapping the arguments negates the result, and a shared valid prefix does not change the
    // outcome.
    const QByteArray malformed[] = {"\xD0",
                                    "\xD0"
                                    "A",
                                    "\xB0\xB0",
                                    "Ё\xD0",
                                    "Ё\xD1",
                                    "\xD1\x8C\xFF",
                                    "\xFF",
                                    "a\xC0"};
    for (const QByteArray &a : malformed) {
        EXPECT_EQ(compare(a, a), 0) << a.toHex().constData();
        for (const QByteArray &b : valid) {
            EXPECT_EQ(compare(a, b), -compare(b, a)) << a.toHex().constData() << " | " << b.constData();
            EXPECT_EQ(compare("Кол" + a, "Кол" + b), compare(a, b)) << a.toHex().constData() << " | " << b.constData();
        }
    }
    sqlite3_finalize(cmp);
}

TEST_F(JetFunctions, NocaseSortsALargeTableInFoldedOrder)
{
    exec("CREATE TABLE t (nm TEXT COLLATE NOCASE)");
    // One transaction around the 100,000 inserts keeps each insert from committing on its own.
    exec("BEGIN");
    sqlite3_stmt *ins = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(m_db, "INSERT INTO t VALUES (?)", -1, &ins, nullptr), SQLITE_OK);
    // Sixteen letters mixing cases of Cyrillic (ё included) and Latin, so the sort must fold both
    // alphabets and place ё.
    const QString letters = u"аБвГдЕёЖзИaBcDeF"_s;
    for (int i = 0; i < 100000; ++i) {
        QString s;
        // Six base-16 digits of i*7919 mod 100003 pick the letters. For i = 1, k = 7919 gives
        // digits 15, 14, 14, 1, 0, 0, which is 'FeeБаа'; i = 0 gives 'аааааа'. The maximum
        // product, about 7.9e8, fits in an int.
        for (int k = i * 7919 % 100003, n = 0; n < 6; ++n, k /= letters.size())
            s += letters[k % letters.size()];
        const QByteArray utf8 = s.toUtf8();
        sqlite3_bind_text(ins, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    exec("COMMIT");

    sqlite3_stmt *sel = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(m_db, "SELECT nm FROM t ORDER BY nm", -1, &sel, nullptr), SQLITE_OK);
    QList<uint> prev;
    int rows = 0;
    int unordered = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
        QList<uint> cur;
        for (const uint c : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(sel, 0))).toUcs4())
            cur.push_back(nocaseWeight(c));
        // Only a row whose weights sort strictly before the previous row's counts as out of order;
        // equal neighbours are allowed.
        if (rows++ > 0 && std::lexicographical_compare(cur.begin(), cur.end(), prev.begin(), prev.end()))
            ++unordered;
        prev = std::move(cur);
    }
    sqlite3_finalize(sel);
    EXPECT_EQ(rows, 100000);
    EXPECT_EQ(unordered, 0);

    // The folded sort is held to a sort of the same rows by their bytes, timed run by run beside it, so the
    // machine's load weighs on both alike: folding costs about twice a byte compare, a quadratic sort of
    // 100,000 rows thousands of times.
    const auto sortMs = [&](const char *sql) {
        // The timer spans prepare, every step and finalize, so each sort is timed whole.
        QElapsedTimer timer;
        timer.start();
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr), SQLITE_OK);
        // Stepping through every row forces the whole ORDER BY to run.
        while (sqlite3_step(stmt) == SQLITE_ROW) {}
        sqlite3_finalize(stmt);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    // Each sort keeps the least of its three runs, the timing least disturbed by other work on the
    // machine.
    double folded = std::numeric_limits<double>::max();
    double plain = folded;
    for (int run = 0; run < 3; ++run) {
        folded = std::min(folded, sortMs("SELECT nm FROM t ORDER BY nm"));
        plain = std::min(plain, sortMs("SELECT nm FROM t ORDER BY nm COLLATE BINARY"));
    }
    // The factor of 10 leaves room for the folding cost yet catches a collation that grows far
    // slower than the byte sort.
    EXPECT_LT(folded, 10 * plain) << folded << " ms folded vs " << plain << " ms by bytes";
}

TEST_F(JetFunctions, LikeAndALike)
{
    // jet_like and jet_alike take the pattern first and the value second, and fold case across
    // alphabets. % matches any run, including none; _ matches one character; brackets hold a set
    // or range, negated by ! or ^, and [%] is a literal %. 'a%aab' against 'aaaab' needs
    // backtracking: the % must take exactly one a, so that 'aab' can match the rest.
    check({
        {"jet_like('%ёл%', 'ЁЛКА')", "1"},
        {"jet_alike('a_c', 'ABC')", "1"},
        {"jet_alike('a_c', 'ABBC')", "0"},
        {"jet_alike('%', '')", "1"},
        {"jet_alike('', '')", "1"},
        {"jet_alike('', 'a')", "0"},
        {"jet_alike('a%b%c', 'aXbYc')", "1"},
        {"jet_alike('a%b%c', 'aXbYd')", "0"},
        {"jet_alike('a%aab', 'aaaab')", "1"},
        {"jet_alike('%%x', 'abx')", "1"},
        {"jet_like('[!a-c]x', 'dx')", "1"},
        {"jet_like('[!a-c]x', 'Bx')", "0"},
        {"jet_like('[^a-c]x', 'dx')", "1"},
        {"jet_like('[a-c]x', 'Bx')", "1"},
        {"jet_like('[абв]%', 'Бык')", "1"},
        {"jet_like('[%]', '%')", "1"},
        {"jet_like('[%]', 'a')", "0"},
        {"jet_like('a[]b', 'ab')", "1"},
        {"jet_like('a[', 'a[')", "!Invalid pattern string"},
        // ANSI-92: '*' and '?' are plain characters.
        {"jet_like('*', 'abc')", "0"},
        {"jet_like('a?', 'a?')", "1"},
        {"jet_like(NULL, 'a')", "Null"},
        {"jet_alike('a', NULL)", "Null"},
        // Numbers match as Jet writes them.
        {"jet_alike('%', 5)", "1"},
        // A pattern of % alone matches any value without reading it, but not Null.
        {"jet_alike('%%', 'что угодно')", "1"},
        {"jet_alike('%', NULL)", "Null"},
        {"jet_alike('%', x'00ff')", "1"},
        {"jet_alike('5', 5.0)", "1"},
        {"jet_alike('1.5', 1.5)", "1"},
        // The item list's filter: a Null column read as '' still matches '%'.
        {"jet_alike('%', IIf(NULL Is Null, '', NULL))", "1"},
        {"jet_alike('Ив%', IIf('иванов' Is Null, '', 'иванов'))", "1"},
        // SQL LIKE folds Cyrillic too and keeps its escape.
        {"'ЁЛКА' LIKE 'ёл%'", "1"},
        {"'a_c' LIKE 'a\\_c' ESCAPE '\\'", "1"},
        {"'abc' LIKE 'a\\_c' ESCAPE '\\'", "0"},
        {"'[a]' LIKE '[a]'", "1"},
        {"'abc' LIKE 'a%' ESCAPE 'ab'", "!ESCAPE expression must be a single character"},
        {"NULL LIKE 'a'", "Null"},
    });
}

TEST_F(JetFunctions, LikeReusesAPatternAcrossRows)
{
    // 'Иванов' and 'иВАНОВА' match 'иван%' by folding, while Latin 'ivan' does not, and the Null
    // row's Null result counts as no match. LIKE '%ов%' finds Иванов, иВАНОВА and Петров.
    exec("CREATE TABLE t (nm TEXT)");
    exec("INSERT INTO t VALUES ('Иванов'), ('иВАНОВА'), ('Петров'), (NULL), ('ivan')");
    EXPECT_EQ(query(u"SELECT count(*) FROM t WHERE jet_alike('иван%', nm)"_s), u"2"_s);
    EXPECT_EQ(query(u"SELECT count(*) FROM t WHERE nm LIKE '%ов%'"_s), u"3"_s);
}

TEST_F(JetFunctions, DateSerialOverflowsIntoNeighbours)
{
    // DateSerial carries out-of-range months and days into the neighbouring ones. Month 13 of 2024
    // is 1 January 2025 (45292 + 366 = 45658), day 0 of March is 29 February (45351), and day -1
    // of January is 30 December 2023 (45290). Two-digit years become 2024 and 1999, and the carry
    // from month 13 comes after that, so 99 reaches 2000. TimeSerial's fraction may pass a whole
    // day either way: 10 h 90 min -30 s is 11:29:30.
    check({
        {"DateSerial(2024, 1, 15)", "45306.0"},
        {"DateSerial(2024, 13, 1)", "45658.0"},
        {"DateSerial(2024, 3, 0)", "45351.0"},
        {"DateSerial(2024, 0, 1)", "45261.0"},
        {"DateSerial(2024, 1, -1)", "45290.0"},
        {"DateSerial(2024, 1, 32) = DateSerial(2024, 2, 1)", "1"},
        {"DateSerial(2024, -11, 1) = DateSerial(2023, 1, 1)", "1"},
        {"Year(DateSerial(24, 1, 1))", "2024"},
        {"Year(DateSerial(99, 1, 1))", "1999"},
        {"Year(DateSerial(99, 13, 1))", "2000"},
        {"DateSerial(10000, 1, 1)", kInvalidCall},
        {"DateSerial(2024, 40000, 1)", "!Overflow"},
        {"DateSerial(NULL, 1, 1)", "Null"},
        {"TimeSerial(6, 0, 0)", "0.25"},
        {"Format(TimeSerial(25, 0, 0), 'dd.mm.yyyy hh:nn')", "'31.12.1899 01:00'"},
        {"Format(TimeSerial(-1, 0, 0), 'dd.mm.yyyy hh:nn')", "'29.12.1899 23:00'"},
        {"Format(TimeSerial(10, 90, -30), 'hh:nn:ss')", "'11:29:30'"},
    });
}

TEST_F(JetFunctions, DateParts)
{
    // 45306.75 is 15 January 2024 at 18:00. For a negative serial the whole part counts back from
    // the epoch but the fraction still counts forward, so -1.25 is 29 December 1899 at 06:00.
    // Weekday counts Sunday as 1 by default; first day 2 makes Monday 1, and 0 here gives Sunday
    // 7. DatePart 'y' is the day of the year: 1 March 2024 is 31 + 29 + 1 = 61.
    check({
        {"Year(45306.75)", "2024"},
        {"Month(45306.75)", "1"},
        {"Day(45306.75)", "15"},
        {"Hour(45306.75)", "18"},
        {"Minute(TimeSerial(10, 30, 15))", "30"},
        {"Second(TimeSerial(10, 30, 15))", "15"},
        {"Second(0.49999999)", "0"}, // 11:59:59.999 is noon: Jet rounds to the second
        {"Year('2024-03-05')", "2024"},
        {"Month('05.03.2024')", "3"},
        {"Year('junk')", kMismatch},
        {"Year(NULL)", "Null"},
        {"Year(x'01')", kMismatch},
        // Before the epoch the fraction still counts forward from midnight.
        {"Day(-1.25)", "29"},
        {"Hour(-1.25)", "6"},
        {"Weekday(DateSerial(2024, 1, 15))", "2"},
        {"Weekday(DateSerial(2024, 1, 15), 2)", "1"},
        {"Weekday(DateSerial(2024, 1, 14), 0)", "7"},
        {"Weekday(DateSerial(2024, 1, 15), 8)", kInvalidCall},
        {"DateValue('15.01.2024 13:45')", "45306.0"},
        {"DateValue(45306.99)", "45306.0"},
        {"TimeValue('2024-01-15 06:00')", "0.25"},
        {"TimeValue('6:00 PM')", "0.75"},
        {"DatePart('yyyy', '2024-05-01')", "2024"},
        {"DatePart('q', '2024-05-01')", "2"},
        {"DatePart('m', '2024-05-01')", "5"},
        {"DatePart('y', '2024-03-01')", "61"},
        {"DatePart('d', '2024-03-01')", "1"},
        {"DatePart('w', '2024-01-15')", "2"},
        {"DatePart('ww', '2024-01-06')", "1"},
        {"DatePart('ww', '2024-01-07')", "2"},
        {"DatePart('ww', '2024-12-30', 2, 2)", "1"},
        {"DatePart('ww', '2021-01-01', 2, 2)", "53"},
        {"DatePart('h', '2024-01-01 13:14:15')", "13"},
        {"DatePart('n', '2024-01-01 13:14:15')", "14"},
        {"DatePart('s', '2024-01-01 13:14:15')", "15"},
        {"DatePart('x', '2024-01-01')", kInvalidCall},
    });
}

TEST_F(JetFunctions, DateAddAndDateDiff)
{
    // Adding months, quarters or years clamps to the last day of the target month: 31 January plus
    // a month is 29 February 2024. The day count 1.5 is taken as 2 whole days. DateDiff counts
    // boundaries crossed rather than elapsed time: 23:59 to 00:01 is 1 day and 31 December to 1
    // January is 1 year. 'ww' counts Sundays crossed, 'w' whole weeks: 1 to 14 January is 13 days,
    // so 1.
    check({
        {"Format(DateAdd('m', 1, DateSerial(2024, 1, 31)), 'dd.mm.yyyy')", "'29.02.2024'"},
        {"Format(DateAdd('yyyy', 1, DateSerial(2024, 2, 29)), 'dd.mm.yyyy')", "'28.02.2025'"},
        {"Format(DateAdd('q', -1, DateSerial(2024, 5, 31)), 'dd.mm.yyyy')", "'29.02.2024'"},
        {"Format(DateAdd('d', -1, DateSerial(2024, 3, 1)), 'dd.mm.yyyy')", "'29.02.2024'"},
        {"Format(DateAdd('ww', 2, '2024-01-01'), 'dd.mm.yyyy')", "'15.01.2024'"},
        {"Format(DateAdd('h', 25, '2024-01-01 10:30'), 'dd.mm.yyyy hh:nn')", "'02.01.2024 11:30'"},
        {"Format(DateAdd('n', -90, '2024-01-01 00:30'), 'dd.mm.yyyy hh:nn')", "'31.12.2023 23:00'"},
        {"Format(DateAdd('s', 1, -1.5), 'dd.mm.yyyy hh:nn:ss')", "'29.12.1899 12:00:01'"},
        {"Format(DateAdd('d', 1.5, '2024-01-01'), 'dd.mm.yyyy')", "'03.01.2024'"},
        {"DateAdd('m', 1, NULL)", "Null"},
        {"DateAdd('x', 1, 0)", kInvalidCall},
        {"DateAdd('yyyy', 9000, '2024-01-01')", kInvalidCall},
        {"DateDiff('d', DateSerial(2024, 1, 1), DateSerial(2024, 3, 1))", "60"},
        {"DateDiff('d', '2024-01-01 23:59', '2024-01-02 00:01')", "1"},
        {"DateDiff('d', DateSerial(2024, 3, 1), DateSerial(2024, 1, 1))", "-60"},
        {"DateDiff('yyyy', '2023-12-31', '2024-01-01')", "1"},
        {"DateDiff('q', '2024-03-31', '2024-04-01')", "1"},
        {"DateDiff('m', '2024-01-31', '2024-02-01')", "1"},
        {"DateDiff('h', '2024-01-01 10:59', '2024-01-01 11:00')", "1"},
        {"DateDiff('n', '2024-01-01 10:59:59', '2024-01-01 11:00:00')", "1"},
        {"DateDiff('s', '2024-01-01 10:59:59', '2024-01-01 11:00:01')", "2"},
        {"DateDiff('ww', '2024-01-06', '2024-01-07')", "1"},
        {"DateDiff('ww', '2024-01-07', '2024-01-13')", "0"},
        {"DateDiff('w', '2024-01-01', '2024-01-14')", "1"},
        {"DateDiff('d', NULL, '2024-01-01')", "Null"},
    });
}

TEST_F(JetFunctions, ClockFunctionsGiveOleDates)
{
    // No-argument calls give reals on the OLE day scale: Date() is the whole part of Now(), and
    // Time() is a fraction below 1.
    check({
        {"typeof(Date())", "'real'"},
        {"Date() = Int(Now())", "1"},
        {"Now() - Date() >= 0 AND Now() - Date() < 1", "1"},
        {"Time() >= 0 AND Time() < 1", "1"},
        {"Year(Date()) >= 2024", "1"},
        // SQLite's date() with arguments stays available.
        {"date('2024-01-15')", "'2024-01-15'"},
    });
}

TEST_F(JetFunctions, FormatDates)
{
    // Month and weekday names and the named formats follow Russian conventions, with dd.mm.yyyy as
    // Short Date. 'nn' gives minutes. Text in double quotes or after a backslash is literal.
    // General Date omits a zero time or a zero date part. A text that does not read as a date is
    // returned unchanged.
    check({
        // The clients-per-month report groups and names months this way.
        {"Format(DateSerial(2024, 1, 15), 'yyyymm')", "'202401'"},
        {"Format(DateSerial(2024, 11, 3), 'mmmm yyyy')", "'Ноябрь 2024'"},
        {"Format('2024-01-15', 'yyyymm')", "'202401'"},
        {"Format(NULL, 'yyyymm')", "Null"},
        {"Format(DateSerial(2024, 1, 5), 'dd.mm.yyyy')", "'05.01.2024'"},
        {"Format(DateSerial(2024, 1, 5), 'd/m/yy')", "'5.1.24'"},
        {"Format(DateSerial(2024, 1, 5), 'YYYY-MM-DD')", "'2024-01-05'"},
        {"Format(DateSerial(2024, 1, 15), 'mmm')", "'янв'"},
        {"Format(DateSerial(2024, 1, 15), 'dddd')", "'понедельник'"},
        {"Format(DateSerial(2024, 1, 15), 'ddd')", "'Пн'"},
        {"Format(DateSerial(2024, 5, 15), 'q')", "'2'"},
        {"Format(DateSerial(2024, 1, 15), 'yyyy \"г.\"')", "'2024 г.'"},
        {"Format(DateSerial(2024, 1, 15), '\\Y yyyy')", "'Y 2024'"},
        {"Format(DateSerial(2024, 1, 15), 'Short Date')", "'15.01.2024'"},
        {"Format(DateSerial(2024, 1, 15), 'Long Date')", "'15 января 2024 г.'"},
        {"Format(DateSerial(2024, 1, 15), 'Medium Date')", "'15-янв-24'"},
        {"Format(45306 + TimeSerial(9, 5, 3), 'hh:mm:ss')", "'09:05:03'"},
        {"Format(45306 + TimeSerial(9, 5, 3), 'Long Time')", "'9:05:03'"},
        {"Format(45306 + TimeSerial(9, 5, 3), 'Short Time')", "'09:05'"},
        {"Format(45306 + TimeSerial(13, 5, 0), 'h:nn AM/PM')", "'1:05 PM'"},
        {"Format(45306 + TimeSerial(0, 5, 0), 'h:nn am/pm')", "'12:05 am'"},
        {"Format(45306.5, 'General Date')", "'15.01.2024 12:00:00'"},
        {"Format(45306, 'General Date')", "'15.01.2024'"},
        {"Format(0.75, 'General Date')", "'18:00:00'"},
        {"Format(45306.5, 'c')", "'15.01.2024 12:00:00'"},
        {"Format('not a date', 'yyyy')", "'not a date'"},
    });
}

TEST_F(JetFunctions, FormatNumbersAndText)
{
    // Numbers take a comma as the decimal point and a space between thousands; a ',' just before
    // the point divides by a thousand, so 1500 under '0,.0' is 1,5. Sections split by ';' cover
    // positive, negative, zero and Null values, and a negative section shows the magnitude. A
    // negative that rounds to zero shows no sign. For text, @ marks a character slot filled from
    // the right unless ! comes first, and > or < change the case.
    check({
        {"Format(1234.5, '0.00')", "'1234,50'"},
        {"Format(1234.5, '#,##0.00')", "'1 234,50'"},
        {"Format(1234567.891, '#,##0.00')", "'1 234 567,89'"},
        {"Format(-1234567, '#,##0')", "'-1 234 567'"},
        {"Format(12, '#,##0')", "'12'"},
        {"Format(1234.5, 'Fixed')", "'1234,50'"},
        {"Format(1234.5, 'Standard')", "'1 234,50'"},
        {"Format(0.125, 'Percent')", "'12,50%'"},
        {"Format(1234.5, 'Scientific')", "'1,23E+03'"},
        {"Format(0.00012, '0.0E-00')", "'1,2E-04'"},
        {"Format(1234.5, 'General Number')", "'1234,5'"},
        {"Format(1234.5, 'Currency')", "'1 234,50р.'"},
        {"Format(1, 'Yes/No')", "'Yes'"},
        {"Format(0, 'True/False')", "'False'"},
        {"Format(2.5, '0')", "'3'"}, // Format rounds half away from zero
        {"Format(0.125, '0.00')", "'0,13'"},
        {"Format(2.675, '0.00')", "'2,68'"},
        {"Format(-5, '0.0')", "'-5,0'"},
        {"Format(-0.001, '0.00')", "'0,00'"},
        {"Format(-5, '0.0;(0.0)')", "'(5,0)'"},
        {"Format(0, '0;-0;\\Z\\e\\r\\o')", "'Zero'"},
        {"Format(NULL, '0;-0;0;\"нет\"')", "'нет'"},
        {"Format(NULL, '0.00')", "Null"},
        {"Format(0.5, '#.##')", "',5'"},
        {"Format(1, '#.##')", "'1,'"},
        {"Format(0, '#')", "''"},
        {"Format(12.34, '.00')", "'12,34'"}, // no integer places: the digits still stand before the point
        {"Format(0.5, '.00')", "',50'"},
        {"Format(5, '00000')", "'00005'"},
        {"Format(123456, '0')", "'123456'"},
        {"Format(1500, '0,.0')", "'1,5'"},
        {"Format(12.345, '0.00 \"руб.\"')", "'12,35 руб.'"}, // 12.345 is a tie in decimal
        {"Format(5)", "'5'"},
        {"Format(2.50)", "'2.5'"},
        {"Format('abc')", "'abc'"},
        {"Format('12.5', '0.00')", "'12,50'"},
        {"Format('abc', '0.00')", "'abc'"},
        {"Format('abc', '>')", "'ABC'"},
        {"Format('Ёлка', '<')", "'ёлка'"},
        {"Format('abc', '@@@@@')", "'  abc'"},
        {"Format('abc', '!@@@@@')", "'abc  '"},
        {"Format('abcdef', '@@-@@')", "'abcd-ef'"},
        {"Format(x'01', '0')", kMismatch},
    });
}

// A number that % scales past the largest double overflows; it is not an infinity printed as 0.
TEST_F(JetFunctions, PercentPastTheLargestNumberOverflows)
{
    // Each % multiplies by 100: under '0%%', 1e305 becomes 1e309, past the largest double.
    check({
        {"FormatPercent(1e307)", "!Overflow"},
        {"FormatPercent(-1e307)", "!Overflow"},
        {"Format(1e308, '0%')", "!Overflow"},
        {"Format(1e305, '0%%')", "!Overflow"},
        {"Format(1e307, 'Percent')", "!Overflow"},
        {"Format(-1e307, '0;0%')", "!Overflow"},
        {"Format(-1e307, '0%;\"neg\"')", "'neg'"}, // the section in use has no %
    });
    // 1e300 times 100 is 1e302, still finite, so it prints in full as a 1 followed by 302 zeros.
    EXPECT_EQ(eval(u"FormatPercent(1e300, 0, -1, 0, 0)"_s), u"'1"_s + QString(302, u'0') + u"%'"_s);
}

// A chain of * is one call: it multiplies as SQLite's * does (whole numbers while they fit, reals after,
// texts by their leading number), value and type alike, and refuses an overflow at its step.
TEST_F(JetFunctions, ProductChainsMultiplyAsSqliteDoes)
{
    // The operands span the integer limits, -0.0, a tiny real, Null, texts holding every partial
    // form of a leading number, and blobs, so each pair exercises jet_mul's conversions and its
    // switch from integers to reals.
    const char *const operands[] = {"2",
                                    "-3",
                                    "2.5",
                                    "0",
                                    "-0.0",
                                    "1e-300",
                                    "4294967296",
                                    "9223372036854775807",
                                    "-9223372036854775808",
                                    "NULL",
                                    "'12'",
                                    "' 3 '",
                                    "'1.0'",
                                    "'1e2'",
                                    "'12abc'",
                                    "'abc'",
                                    "''",
                                    "'1.5x'",
                                    "'1.x'",
                                    "'.'",
                                    "'1e5x'",
                                    "'1e'",
                                    "'1e+'",
                                    "'-'",
                                    "'9223372036854775807x'",
                                    "'9223372036854775808x'",
                                    "'-9223372036854775808x'",
                                    "'99999999999999999999x'",
                                    "x'31'",
                                    "x'2e35'"};
    for (const char *a : operands) {
        for (const char *b : operands) {
            const QString pair = QString::fromUtf8(a) + u", "_s + QString::fromUtf8(b);
            SCOPED_TRACE(pair.toStdString());
            // Two operands must equal a * b, and a chain of four must equal the same products
            // grouped left to right, with value and type rendered together.
            EXPECT_EQ(eval(u"jet_mul("_s + pair + u")"_s),
                      eval(QString::fromUtf8(a) + u" * "_s + QString::fromUtf8(b)));
            EXPECT_EQ(eval(u"jet_mul("_s + pair + u", 3, 0.5)"_s),
                      eval(u"("_s + QString::fromUtf8(a) + u" * "_s + QString::fromUtf8(b) + u") * 3 * 0.5"_s));
        }
    }
    // A chain stops at an overflowing step, so 1e200 * 1e200 is refused even when a later 0 or
    // Null would have hidden it. A Null before the overflow ends the chain first as Null. Integer
    // overflow only switches to reals: the largest 64-bit integer times 2 becomes a real, and
    // times 0 that gives 0.0.
    check({
        {"jet_mul(1e200, 1e200)", "!Overflow"},
        {"jet_mul(1e200, 1e200, 0)", "!Overflow"}, // SQLite's * gives Null here
        {"jet_mul(1e200, 1e200, NULL)", "!Overflow"},
        {"jet_mul(NULL, 1e200, 1e200)", "Null"},
        {"jet_mul(9223372036854775807, 2, 0)", "0.0"},
    });
}

// ^ refuses a result that is no number, as Sqr does a negative number, and an overflow.
TEST_F(JetFunctions, APowerThatIsNoNumberIsRefused)
{
    // A result that is NaN is refused, as with a negative base and a fractional exponent, and so
    // is an infinite one. A whole exponent on a negative base is accepted, a numeric text counts
    // as its number, and every result shown is a real.
    check({
        {"jet_pow(-8, 1.0 / 3)", kInvalidCall},
        {"jet_pow(-8, 0.5)", kInvalidCall},
        {"jet_pow(10, 400)", "!Overflow"},
        {"jet_pow(-8, 3)", "-512.0"},
        {"jet_pow(4, 0.5)", "2.0"},
        {"jet_pow(NULL, 2)", "Null"},
        {"jet_pow('2', 3)", "8.0"},
    });
}

TEST_F(JetFunctions, FirstAndLastTakeTheGroupsEndRows)
{
    // The subquery orders rows by g and then ord, the order in which First and Last are expected
    // to see each group.
    exec("CREATE TABLE t (g INTEGER, ord INTEGER, v TEXT)");
    exec("INSERT INTO t VALUES (1, 1, 'a'), (1, 2, 'b'), (1, 3, 'c'),"
         " (2, 1, NULL), (2, 2, 'x'), (3, 1, 'y'), (3, 2, NULL)");
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(m_db,
                                 "SELECT g, First(v), Last(v) FROM (SELECT * FROM t ORDER BY g, ord)"
                                 " GROUP BY g ORDER BY g",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    // Each group renders as one line: group number, First, Last.
    QStringList rows;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows << render(stmt, 0) + u' ' + render(stmt, 1) + u' ' + render(stmt, 2);
    sqlite3_finalize(stmt);
    // A Null in the first or last row is that row's value, as Jet keeps it.
    EXPECT_EQ(rows, (QStringList{u"1 'a' 'c'"_s, u"2 Null 'x'"_s, u"3 'y' Null"_s}));
    // The article subquery of the item lists: no row gives Null.
    EXPECT_EQ(query(u"SELECT (SELECT First(v) AS Rst FROM t WHERE g = 9)"_s), u"Null"_s);
    // Read straight from the table, with no ordering subquery, group 1's First is 'a'.
    EXPECT_EQ(query(u"SELECT First(v) FROM t WHERE g = 1"_s), u"'a'"_s);
}

// Every function with every awkward argument: each call must end in a value or an error, never a crash.
TEST_F(JetFunctions, NoInputCrashesAnyFunction)
{
    // Each function name is paired with the argument count to call it with, so optional arguments
    // such as compare modes and week settings are reached too.
    const std::vector<std::pair<const char *, int>> functions = {
        {"Nz", 1},       {"Nz", 2},         {"IsNull", 1},     {"IIf", 3},       {"CStr", 1},      {"CLng", 1},
        {"CInt", 1},     {"CDbl", 1},       {"CSng", 1},       {"CCur", 1},      {"CDate", 1},     {"CBool", 1},
        {"Val", 1},      {"Str", 1},        {"Int", 1},        {"Fix", 1},       {"Round", 1},     {"Round", 2},
        {"Abs", 1},      {"Sgn", 1},        {"Sqr", 1},        {"Len", 1},       {"Left", 2},      {"Right", 2},
        {"Mid", 2},      {"Mid", 3},        {"InStr", 2},      {"InStr", 3},     {"InStr", 4},     {"UCase", 1},
        {"LCase", 1},    {"Trim", 1},       {"LTrim", 1},      {"RTrim", 1},     {"Space", 1},     {"String", 2},
        {"Replace", 3},  {"Replace", 4},    {"Replace", 6},    {"Chr", 1},       {"Asc", 1},       {"StrComp", 2},
        {"StrComp", 3},  {"Format", 1},     {"Format", 2},     {"Format", 4},    {"Year", 1},      {"Hour", 1},
        {"Weekday", 2},  {"DateSerial", 3}, {"TimeSerial", 3}, {"DateValue", 1}, {"TimeValue", 1}, {"DateAdd", 3},
        {"DateDiff", 3}, {"DateDiff", 5},   {"DatePart", 2},   {"DatePart", 4},  {"jet_like", 2},  {"jet_alike", 2},
        {"like", 3},     {"First", 1},      {"Last", 1},
    };
    // Arguments that stress each type path: Null, a blob, empty text, boundary numbers, Cyrillic
    // text, an unclosed bracket pattern, interval and format codes, a format with empty sections,
    // and a malformed UTF-8 text.
    const std::vector<const char *> values = {
        "NULL",
        "x'00ff'",
        "''",
        "-1",
        "0",
        "1e308",
        "-9223372036854775808",
        "'Ёлка'",
        "'[a-'",
        "'yyyy'",
        "'#,##0.00;;;'",
        "'d'",
        "2.5",
        "CAST(x'c3' AS TEXT)",
    };
    // Past the third argument (compare modes, week settings, counts) a few values are enough.
    const std::vector<const char *> tail = {"NULL", "-1", "1", "'x'"};
    // Positions 0 to 2 draw from the 14 full values and later positions from the 4 in tail, so a
    // six-argument Replace runs 14^3 * 4^3 = 175,616 calls instead of 14^6.
    const auto poolOf = [&](size_t pos) -> const std::vector<const char *> & { return pos < 3 ? values : tail; };
    for (const auto &[name, arity] : functions) {
        // pick holds one index into its pool per argument, advanced like an odometer at the end of
        // each pass.
        std::vector<size_t> pick(size_t(arity), 0);
        for (;;) {
            // Quoted as the translator writes calls: Left, Right and IsNull are SQLite keywords.
            QString call = u'"' + QString::fromLatin1(name) + u"\"("_s;
            for (int i = 0; i < arity; ++i)
                call += (i ? u", "_s : u""_s) + QString::fromUtf8(poolOf(size_t(i))[pick[size_t(i)]]);
            call += u')';
            SCOPED_TRACE(call.toStdString());
            sqlite3_stmt *stmt = nullptr;
            const QByteArray sql = (u"SELECT "_s + call).toUtf8();
            // Every call must prepare; only running it may end in an error.
            ASSERT_EQ(sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
            const int rc = sqlite3_step(stmt);
            // SQLITE_TOOBIG counts as a proper error alongside SQLITE_ERROR; any other code fails
            // the case.
            EXPECT_TRUE(rc == SQLITE_ROW || rc == SQLITE_ERROR || rc == SQLITE_TOOBIG) << rc;
            sqlite3_finalize(stmt);
            size_t i = 0;
            // Odometer step: the first index goes up, and each index that wraps to 0 carries into
            // the next. With two 14-value pools, {13, 0} is followed by {0, 1}. When the last
            // index wraps, i equals pick.size() and every combination has run.
            while (i < pick.size() && ++pick[i] == poolOf(i).size())
                pick[i++] = 0;
            if (i == pick.size())
                break;
        }
    }
}

} // namespace
