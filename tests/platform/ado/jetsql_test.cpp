/*
 * Checks the Jet-to-SQLite translator in two ways. First, it compares what translate returns
 * against exact expectations: the SQL text, its flags, the parameter list, the tables it names and
 * the defaults it keeps. Second, it runs translations against an in-memory SQLite database built
 * from Jet DDL. Db owns that database, registers the functions a translation may call, and sends
 * every statement through translate before preparing, binding and stepping it, so each run also
 * exercises the translator. Error cases go through errorOf, which turns a thrown OleError into its
 * message. The run tests seed rows with Jet INSERT statements and then compare chosen columns of
 * the returned rows, which come back as '|'-joined text.
 */
#include "platform/ado/jet/jetsql.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetfunctions_common.h"

#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using ado::jet::SchemaChange;
using ado::jet::translate;

namespace {

/// The message of the error a text raises, or "<translated>" when it translates.
QString errorOf(const QString &jet)
{
    try {
        // translate is called only for whether it throws; a text that translates yields the marker
        // string, so comparing it with an expected message fails and shows the marker.
        translate(jet);
    } catch (const ado::OleError &e) {
        // Every translation error is expected to carry the errors-in-command code, so each error
        // case checks the code as well as the wording.
        EXPECT_EQ(e.code(), ado::kDbErrorsInCommand);
        return e.message();
    }
    return u"<translated>"_s;
}

// ---- a throwaway SQLite schema with stand-ins for the Jet functions ---------------------------

void nullFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Returns Null whatever the arguments are. These names are registered with -1 below, so a
    // translation that calls them prepares and runs with any number of arguments.
    sqlite3_result_null(ctx);
}

void roundFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_double(ctx, std::nearbyint(sqlite3_value_double(argv[0]))); // half to even
}

// Enough of Jet's Like for the tests: SQLite's own pattern rules, -1 for a match.
void likeFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Either side Null yields Null, as the Null Like "y" case expects.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Argument 0 is the pattern and argument 1 the value, matching the order the translation
    // writes, as in jet_like('x%', "a").
    const auto *pattern = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const auto *value = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    // sqlite3_strlike returns 0 on a match, its matching ignores ASCII case, and escape 0 means no
    // escape character. The result is -1 or 0, Jet's truth values.
    sqlite3_result_int(ctx, sqlite3_strlike(pattern, value, 0) == 0 ? -1 : 0);
}

// Per-group state of the First aggregate. It lives in memory that SQLite zero-fills on the first
// sqlite3_aggregate_context call, so seen starts false and value starts null.
struct FirstState
{
    // A copy of the group's first argument, owned here from firstStep until firstFinal frees it.
    sqlite3_value *value;
    bool seen;
};

void firstStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Only the first row of a group is kept and later rows leave the saved copy alone, so the
    // result follows row order. A null state, when the allocation fails, skips the row.
    auto *s = static_cast<FirstState *>(sqlite3_aggregate_context(ctx, sizeof(FirstState)));
    if (s && !s->seen) {
        s->seen = true;
        // The value is duplicated because argv values live only for this call.
        s->value = sqlite3_value_dup(argv[0]);
    }
}

void firstFinal(sqlite3_context *ctx)
{
    // Size 0 fetches the state without allocating. It is null when no row reached firstStep, so an
    // empty group gives Null.
    auto *s = static_cast<FirstState *>(sqlite3_aggregate_context(ctx, 0));
    if (s && s->value) {
        // sqlite3_result_value copies the value into the result, so the saved copy can be freed
        // right after.
        sqlite3_result_value(ctx, s->value);
        sqlite3_value_free(s->value);
    } else {
        sqlite3_result_null(ctx);
    }
}

// The test's own tables, written in Jet DDL (creating them exercises the DDL path too): items of a few
// kinds, some of them batches and write-offs of a batch; work lines with articles; material lines in
// documents; money lines linked to an item, a work line or a material line; people.
const char *const kSchema[] = {
    ("CREATE TABLE Item (ItemID COUNTER, N TEXT(255), Nm TEXT(255), Kind LONG, Tp LONG NOT NULL, Pieces LONG, "
     "Batch LONG, Dt DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (ItemID))"),
    "CREATE TABLE Kind (KindID COUNTER, Nm TEXT(255))",
    "CREATE TABLE Art (ArtID COUNTER, Code TEXT(255))",
    "CREATE TABLE Work (WorkID COUNTER, Item LONG NOT NULL, Art LONG, Photo YESNO NOT NULL DEFAULT False)",
    "CREATE TABLE Doc (DocID COUNTER, Item LONG)",
    "CREATE TABLE Mat (MatID COUNTER, Doc LONG NOT NULL)",
    "CREATE TABLE Pay (PayID COUNTER, Item LONG, Mat LONG, Work LONG, Dt DATETIME, Amt CURRENCY, _Usr TEXT(255))",
    "CREATE TABLE Person (PersonID COUNTER, Nm TEXT(255), Enabled YESNO NOT NULL DEFAULT True)",
};

// Owns one in-memory SQLite connection for a test. The constructor registers functions and creates
// the kSchema tables; run and one translate Jet text and execute it, while prepareError only
// prepares. Copying is deleted because the destructor closes the handle, and two copies would
// close it twice.
class Db
{
public:
    Db()
    {
        // ":memory:" gives each Db its own empty database, so tests never see each other's rows.
        sqlite3_open(":memory:", &m_db);
        // Called on the fresh handle before any statement runs, including the translated DDL in
        // the loop below.
        ado::jet::detail::installOperators(m_db);
        // Arity -1 accepts any argument count for these names, and each call returns Null.
        for (const char *name : {"Format", "Trim", "Nz", "Left", "Mid", "Now", "CStr"})
            sqlite3_create_function(m_db, name, -1, SQLITE_UTF8, nullptr, nullFunction, nullptr, nullptr);
        sqlite3_create_function(m_db, "Round", 1, SQLITE_UTF8, nullptr, roundFunction, nullptr, nullptr);
        // jet_like and jet_alike share one matcher here, so Like and ALike follow the same % and _
        // rules in these tests.
        sqlite3_create_function(m_db, "jet_like", 2, SQLITE_UTF8, nullptr, likeFunction, nullptr, nullptr);
        sqlite3_create_function(m_db, "jet_alike", 2, SQLITE_UTF8, nullptr, likeFunction, nullptr, nullptr);
        // First is registered as an aggregate: the step and final callbacks are given and the
        // scalar callback is null.
        sqlite3_create_function(m_db, "First", 1, SQLITE_UTF8, nullptr, nullptr, firstStep, firstFinal);
        // Each DDL line goes through run and therefore through translate; a line that fails to
        // prepare adds a test failure instead of throwing.
        for (const char *ddl : kSchema)
            run(QString::fromUtf8(ddl));
    }
    ~Db() { sqlite3_close(m_db); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    /// SQLite's complaint about the translation, empty when it prepares as exactly one statement
    /// with one SQL parameter per translated parameter.
    QString prepareError(const ado::jet::Translation &tr) const
    {
        const QByteArray sql = tr.sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        // Only the first statement is prepared; tail points past it into the rest of the text.
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(m_db));
        // The bind count is read before finalizing because it belongs to the statement object.
        const int count = sqlite3_bind_parameter_count(stmt);
        sqlite3_finalize(stmt);
        // Any text left after the first statement counts as a second one, even though prepare
        // accepted the first.
        if (tail && *tail)
            return u"more than one statement"_s;
        // A mismatch means the SQL holds a placeholder the translation did not list, or the
        // reverse. For example, :a used twice must give one ?1 and a single params entry.
        if (count != int(tr.params.size()))
            return u"parameter count %1, expected %2"_s.arg(count).arg(tr.params.size());
        return {};
    }

    /// Translates and runs a Jet text; parameters by position in `Translation::params`. Rows come
    /// back as text, Null as "NULL", columns joined with "|".
    QStringList run(const QString &jet, const QVariantList &params = {}) const
    {
        // translate may throw OleError, and run does not catch it, so a text expected to fail
        // should go through errorOf instead.
        const auto tr = translate(jet);
        const QByteArray sql = tr.sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        // A prepare failure reports SQLite's message together with the SQL and yields no rows, so
        // a later comparison fails as well, with the cause already shown.
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db) << "\n" << sql.constData();
            return {};
        }
        // params[i] binds to ?(i+1), the number translate gave the i-th distinct parameter by
        // first appearance. A named parameter used three times therefore takes one entry.
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params[i];
            // Null, doubles and integer types bind natively; anything else binds as its string
            // form, which SQLITE_TRANSIENT makes SQLite copy before the temporary buffer goes
            // away.
            if (v.isNull())
                sqlite3_bind_null(stmt, i + 1);
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(stmt, i + 1, v.toDouble());
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            else
                sqlite3_bind_text(stmt, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        QStringList rows;
        int rc;
        // Rows are read until step stops returning SQLITE_ROW. Any code other than SQLITE_DONE
        // there is reported after the loop, and the rows read so far are still returned.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList cols;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // Null prints as NULL, so a Null and an empty text stay apart in the compared
                // strings. Reals come back in SQLite's text form, such as 44271.0.
                cols << (sqlite3_column_type(stmt, c) == SQLITE_NULL
                             ? u"NULL"_s
                             : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))));
            }
            rows << cols.join(u'|');
        }
        if (rc != SQLITE_DONE)
            ADD_FAILURE() << sqlite3_errmsg(m_db) << "\n" << sql.constData();
        sqlite3_finalize(stmt);
        return rows;
    }

    QString one(const QString &jet, const QVariantList &params = {}) const
    {
        const QStringList rows = run(jet, params);
        // Exactly one row returns that row; otherwise the row count in angle brackets is returned,
        // so a failed comparison shows how many rows there were.
        return rows.size() == 1 ? rows.front() : u"<%1 rows>"_s.arg(rows.size());
    }

private:
    // Opened in the constructor, closed in the destructor, and never reassigned.
    sqlite3 *m_db = nullptr;
};

// ---- constructs -----------------------------------------------------------------------------

struct Case
{
    const char *name;
    const char *jet;
    // The exact text translate must return, quoting and spacing included, compared as a whole
    // string.
    const char *sqlite;
};

// Each entry pairs a Jet text with the exact SQLite text expected. Names become double-quoted and
// texts single-quoted with inner quotes doubled. Arithmetic and concatenation go through jet_
// helpers, comparisons in a WHERE get parentheses, and unnamed expressions are named Expr1000,
// Expr1001 in list order. Date literals become real day numbers, as #1/2/2003# becomes 37623.0.
const Case kConstructs[] = {
    {"bracketed names, quote inside", R"(SELECT [Order Details].[Unit "Price"] FROM [Order Details])",
     R"(SELECT "Order Details"."Unit ""Price""" FROM "Order Details")"},
    {"both quote kinds, doubled quotes", R"(SELECT "it's" AS a, 'say "hi"' AS b, "a""b" AS c FROM T)",
     R"(SELECT 'it''s' AS "a", 'say "hi"' AS "b", 'a"b' AS "c" FROM "T")"},
    {"bang and dotted bracket name", "SELECT x FROM T WHERE [T]![C] = T!D AND [T.E] = 1",
     R"(SELECT "x" FROM "T" WHERE ("T"."C" = "T"."D") AND ("T"."E" = 1))"},
    {"truth words", "SELECT * FROM T WHERE a = True OR b = No OR c = On OR d Is Null",
     R"(SELECT * FROM "T" WHERE ("a" = -1) OR ("b" = 0) OR ("c" = -1) OR ("d" IS NULL))"},
    {"& keeps Null only when all parts are Null", "SELECT a & b AS x FROM T",
     R"(SELECT jet_concat("a", "b") AS "x" FROM "T")"},
    {"& with a literal is never Null", R"(SELECT a & ", " & b AS x FROM T)",
     R"(SELECT jet_concat("a", ', ', "b") AS "x" FROM "T")"},
    {"+ joins two text literals only", R"(SELECT "a" + "b" AS x, a + b AS y FROM T)",
     R"(SELECT 'a' || 'b' AS "x", jet_finite("a" + "b") AS "y" FROM "T")"},
    {"/ divides as real", "SELECT a / 2 AS x FROM T", R"(SELECT jet_div("a", 2) AS "x" FROM "T")"},
    {"\\ and Mod round first", "SELECT a \\ b AS x, a Mod 3 AS y FROM T",
     R"(SELECT jet_idiv(CAST("Round"("a") AS INTEGER), CAST("Round"("b") AS INTEGER)) AS "x", jet_mod(CAST("Round"("a") AS INTEGER), CAST("Round"(3) AS INTEGER)) AS "y" FROM "T")"},
    {"-- is two minus signs", "SELECT a--1 AS x, - -a AS y FROM T",
     R"(SELECT jet_finite("a" - (-1)) AS "x", -(-("a")) AS "y" FROM "T")"},
    {"a comparison as a value is Jet's -1", "SELECT (a > b) AS x FROM T", R"(SELECT -("a" > "b") AS "x" FROM "T")"},
    {"Xor compares truths", "SELECT * FROM T WHERE (a Is Null) Xor (b Is Null)",
     R"(SELECT * FROM "T" WHERE (("a" IS NULL) <> 0) <> (("b" IS NULL) <> 0))"},
    {"Like and Not Like call the function, pattern first", R"(SELECT * FROM T WHERE a Like "x%" AND b Not Like :p)",
     R"(SELECT * FROM "T" WHERE (jet_like('x%', "a")) AND (NOT jet_like(?1, "b")))"},
    {"ALike", "SELECT * FROM T WHERE a ALike '%x'", R"(SELECT * FROM "T" WHERE jet_alike('%x', "a"))"},
    {"Between, In, Not In", "SELECT * FROM T WHERE a Between 1 And 2 AND b Not In (1, 2)",
     R"(SELECT * FROM "T" WHERE ("a" BETWEEN 1 AND 2) AND ("b" NOT IN (1, 2)))"},
    {"IIf becomes CASE", R"(SELECT IIf(a Is Null, "", a) AS x FROM T)",
     R"(SELECT CASE WHEN "a" IS NULL THEN '' ELSE "a" END AS "x" FROM "T")"},
    {"functions keep their Jet names", "SELECT Left(a, 2) AS x, Nz(b, 0) AS y FROM T",
     R"(SELECT "Left"("a", 2) AS "x", "Nz"("b", 0) AS "y" FROM "T")"},
    {"unnamed expressions get Jet's names", "SELECT a, a + 1, Count(*) FROM T GROUP BY a",
     R"(SELECT "a", jet_finite("a" + 1) AS "Expr1000", "Count"(*) AS "Expr1001" FROM "T" GROUP BY "a")"},
    {"same column name from two tables", "SELECT T.a, U.a FROM T, U",
     R"(SELECT "T"."a" AS "T.a", "U"."a" AS "U.a" FROM "T", "U")"},
    {"DISTINCTROW is a plain select", "SELECT DISTINCTROW a FROM T", R"(SELECT "a" FROM "T")"},
    {"DISTINCT", "SELECT DISTINCT a FROM T", R"(SELECT DISTINCT "a" FROM "T")"},
    {"TOP becomes LIMIT", "SELECT TOP 5 a FROM T ORDER BY a DESC", R"(SELECT "a" FROM "T" ORDER BY "a" DESC LIMIT 5)"},
    {"SELECT INTO makes a table", "SELECT a INTO N FROM T", R"(CREATE TABLE "N" AS SELECT "a" FROM "T")"},
    {"alias used later in the list", "SELECT a * 2 AS x, x + 1 AS y FROM T",
     R"(SELECT jet_mul("a", 2) AS "x", jet_finite((jet_mul("a", 2)) + 1) AS "y" FROM "T")"},
    {"alias used before it is defined", "SELECT x + 1 AS y, a * 2 AS x FROM T",
     R"(SELECT jet_finite((jet_mul("a", 2)) + 1) AS "y", jet_mul("a", 2) AS "x" FROM "T")"},
    {"an item naming its own alias means the column", "SELECT Sum(Amt) AS Amt FROM T",
     R"(SELECT "Sum"("Amt") AS "Amt" FROM "T")"},
    {"HAVING without GROUP BY and aggregate filters rows", "SELECT First(a) AS f FROM T WHERE b = 1 HAVING c = True",
     R"(SELECT "First"("a") AS "f" FROM "T" WHERE ("b" = 1) AND ("c" = -1))"},
    {"subquery may end with ;", "SELECT (SELECT Max(a) FROM U;) AS m FROM T",
     R"(SELECT (SELECT "Max"("a") AS "Expr1000" FROM "U") AS "m" FROM "T")"},
    {"nested joins keep their parentheses", "SELECT * FROM A RIGHT JOIN (B LEFT JOIN C ON B.k = C.k) ON A.k = B.k",
     R"(SELECT * FROM "A" RIGHT JOIN ("B" LEFT JOIN "C" ON "B"."k" = "C"."k") ON "A"."k" = "B"."k")"},
    {"OUTER and table aliases", "SELECT * FROM T AS t1 LEFT OUTER JOIN U u1 ON t1.k = u1.k",
     R"(SELECT * FROM "T" AS "t1" LEFT JOIN "U" AS "u1" ON "t1"."k" = "u1"."k")"},
    {"union", "SELECT a FROM T UNION ALL SELECT b FROM U ORDER BY 1",
     R"(SELECT "a" FROM "T" UNION ALL SELECT "b" FROM "U" ORDER BY 1)"},
    {"Exists and In (select)", "SELECT * FROM T WHERE Exists (SELECT * FROM U) AND a In (SELECT b FROM U)",
     R"(SELECT * FROM "T" WHERE EXISTS (SELECT * FROM "U") AND ("a" IN (SELECT "b" FROM "U")))"},
    {"UPDATE strips the qualifier", "UPDATE T SET T.C = 1, D = 'x' WHERE T.K = 5",
     R"(UPDATE "T" SET "C" = 1, "D" = 'x' WHERE "T"."K" = 5)"},
    {"UPDATE over a join", "UPDATE A INNER JOIN B ON A.k = B.k SET A.x = B.y WHERE B.z > 0",
     R"(UPDATE "A" SET "x" = "__jet_src"."v1" FROM (SELECT "A".rowid AS "__jet_rowid", "B"."y" AS "v1" FROM "A" INNER JOIN "B" ON "A"."k" = "B"."k" WHERE "B"."z" > 0) AS "__jet_src" WHERE "A".rowid = "__jet_src"."__jet_rowid")"},
    {"DELETE T.*", "DELETE T.* FROM T WHERE a = 1", R"(DELETE FROM "T" WHERE "a" = 1)"},
    {"DELETE over a join", "DELETE T.* FROM T INNER JOIN U ON T.k = U.k WHERE U.z = 1",
     R"(DELETE FROM "T" WHERE rowid IN (SELECT "T".rowid FROM "T" INNER JOIN "U" ON "T"."k" = "U"."k" WHERE "U"."z" = 1))"},
    {"INSERT VALUES, qualified column", "INSERT INTO T (a, T.b) VALUES (1, #1/2/2003#)",
     R"(INSERT INTO "T" ("a", "b") VALUES (1, 37623.0))"},
    {"INSERT SELECT", "INSERT INTO T (a) SELECT x FROM U", R"(INSERT INTO "T" ("a") SELECT "x" FROM "U")"},
    {"@@IDENTITY", "SELECT @@IDENTITY", R"(SELECT last_insert_rowid() AS "Expr1000")"},
    {"CREATE TABLE types and defaults",
     "CREATE TABLE T (ID COUNTER, Nm TEXT(50) NOT NULL, Nts MEMO, Amt CURRENCY DEFAULT 0, F YESNO DEFAULT True, "
     "Dt DATETIME DEFAULT #3/15/2021#, S TEXT DEFAULT \"abc\", L LONG DEFAULT -1, D DOUBLE, B LONGBINARY, "
     "CONSTRAINT PrimaryKey PRIMARY KEY (ID))",
     R"(CREATE TABLE "T" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, "Nm" VARCHAR(50) COLLATE NOCASE NOT NULL, "Nts" LONGTEXT COLLATE NOCASE, "Amt" CURRENCY DEFAULT 0, "F" YESNO DEFAULT -1, "Dt" DATETIME DEFAULT 44270.0, "S" VARCHAR(255) COLLATE NOCASE DEFAULT 'abc', "L" INTEGER DEFAULT -1, "D" DOUBLE, "B" LONGBLOB))"},
    {"CREATE TABLE type synonyms",
     "CREATE TABLE T (a AUTOINCREMENT, b SHORT, c BYTE, d SINGLE, e FLOAT, f MONEY, g DATE, h BIT, i CHAR(10), "
     "j LONGTEXT, k IMAGE, l INTEGER, m VARCHAR(20), n LOGICAL, o OLEOBJECT)",
     R"(CREATE TABLE "T" ("a" INTEGER PRIMARY KEY AUTOINCREMENT, "b" SMALLINT, "c" TINYINT, "d" REAL, "e" DOUBLE, "f" CURRENCY, "g" DATETIME, "h" YESNO, "i" VARCHAR(10) COLLATE NOCASE, "j" LONGTEXT COLLATE NOCASE, "k" LONGBLOB, "l" INTEGER, "m" VARCHAR(20) COLLATE NOCASE, "n" YESNO, "o" LONGBLOB))"},
    {"a key beside an auto-number stays unique", "CREATE TABLE T (a COUNTER, b LONG, CONSTRAINT pk PRIMARY KEY (b))",
     R"(CREATE TABLE "T" ("a" INTEGER PRIMARY KEY AUTOINCREMENT, "b" INTEGER, CONSTRAINT "pk" UNIQUE ("b")))"},
    {"ALTER TABLE ADD", "ALTER TABLE T ADD COLUMN X TEXT(20) DEFAULT \"q\"",
     R"(ALTER TABLE "T" ADD COLUMN "X" VARCHAR(20) COLLATE NOCASE DEFAULT 'q')"},
    {"ALTER TABLE DROP", "ALTER TABLE T DROP X", R"(ALTER TABLE "T" DROP COLUMN "X")"},
    {"DROP TABLE", "DROP TABLE T", R"(DROP TABLE "T")"},
    {"CREATE INDEX", "CREATE UNIQUE INDEX ix ON T (N ASC, Dt DESC)",
     R"(CREATE UNIQUE INDEX "ix" ON "T" ("N", "Dt" DESC))"},
    {"DROP INDEX", "DROP INDEX ix ON T", R"(DROP INDEX "ix")"},
};

TEST(JetSqlTranslate, Constructs)
{
    // Each case is traced by its name. ASSERT_NO_THROW ends the test at the first case that
    // throws, while a wrong text only records a failure and moves on.
    for (const auto &c : kConstructs) {
        SCOPED_TRACE(c.name);
        ado::jet::Translation tr;
        ASSERT_NO_THROW(tr = translate(QString::fromUtf8(c.jet)));
        EXPECT_EQ(tr.sql, QString::fromUtf8(c.sqlite));
    }
}

TEST(JetSqlTranslate, DateLiteralsBecomeOleDates)
{
    struct DateCase
    {
        const char *jet;
        // The expected OLE date as a double: the whole part counts days from 12/30/1899 as day 0,
        // and the fraction is the time of day.
        double ole;
    };
    // The time is a share of 1440 minutes, so 14:05 adds 845/1440. Before day 0 the fraction
    // extends away from zero, so 6:00 on 12/29/1899 is -1.25, not -0.75. The two-digit years 29
    // and 30 land in different centuries, which the gap between their expected values shows.
    const DateCase cases[] = {
        {"#3/15/2021#", 44270},
        {"#2021-03-15#", 44270},
        {"#3/15/2021 14:05:00#", 44270 + (14 * 60 + 5) / 1440.0},
        {"#3/15/2021 2:05 PM#", 44270 + (14 * 60 + 5) / 1440.0},
        {"#12/30/1899#", 0},
        {"#12/29/1899 6:00#", -1.25},
        {"#14:05#", (14 * 60 + 5) / 1440.0},
        {"#15-Mar-2021#", 44270},
        {"#March 15, 2021#", 44270},
        {"#13/1/2021#", 44209}, // day first when no month fits
        {"#1/1/29#", 47119},
        {"#1/1/30#", 10959},
        {"#2/29/2020#", 43890},
    };
    // The translation has the form SELECT <number> AS <name>; the capture takes the number with
    // its sign, for example -1.25.
    static const QRegularExpression number(u"^SELECT (-?[0-9.]+) AS"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.jet);
        const auto m = number.match(translate(u"SELECT "_s + QString::fromUtf8(c.jet)).sql);
        ASSERT_TRUE(m.hasMatch());
        EXPECT_DOUBLE_EQ(m.captured(1).toDouble(), c.ole);
        // A '.' shows the literal went out as a real, 44270.0 rather than 44270, so arithmetic on
        // it stays real; #3/15/2021# + 1 gives 44271.0 in the expression tests.
        EXPECT_TRUE(m.captured(1).contains(u'.')) << "stored as a real";
    }
}

TEST(JetSqlTranslate, ParametersNumberedByFirstAppearance)
{
    // The two named parameters differ only in case and share slot ?1, while each ? takes a fresh
    // number. ':x' inside a text and [:y] as a bracketed name are not parameters.
    const auto tr = translate(u"SELECT * FROM T WHERE a = :DBC_ADO_Param_0 AND b = ? AND c = :dbc_ado_param_0 "
                              u"AND d = ? AND e = ':x' AND f = [:y]"_s);
    EXPECT_EQ(
        tr.sql,
        uR"(SELECT * FROM "T" WHERE ("a" = ?1) AND ("b" = ?2) AND ("c" = ?1) AND ("d" = ?3) AND ("e" = ':x') AND ("f" = ":y"))"_s);
    // params holds one entry per slot in slot order: the name as first written for a named
    // parameter, and an empty string for each ?.
    const std::vector<QString> want = {u":DBC_ADO_Param_0"_s, QString(), QString()};
    EXPECT_EQ(tr.params, want);
    EXPECT_TRUE(tr.returnsRows);
    EXPECT_FALSE(tr.identity);
}

TEST(JetSqlTranslate, StatementKindsAndSchemaChanges)
{
    // identity marks SELECT @@IDENTITY, here with a trailing ; accepted.
    EXPECT_TRUE(translate(u"SELECT @@IDENTITY;"_s).identity);
    EXPECT_FALSE(translate(u"UPDATE T SET a = 1"_s).returnsRows);
    // SELECT INTO creates a table, so like UPDATE it returns no rows.
    EXPECT_FALSE(translate(u"SELECT a INTO N FROM T"_s).returnsRows);

    struct Change
    {
        const char *jet;
        SchemaChange kind;
        const char *table;
        const char *column;
    };
    // Expected schemaChange, table and column per statement. The column is set only for ADD and
    // DROP COLUMN, index statements report the table the index is on, and a DELETE leaves the kind
    // None with both names empty.
    const Change changes[] = {
        {"CREATE TABLE T (a LONG)", SchemaChange::CreateTable, "T", ""},
        {"SELECT a INTO N FROM T", SchemaChange::CreateTable, "N", ""},
        {"DROP TABLE T", SchemaChange::DropTable, "T", ""},
        {"ALTER TABLE T ADD COLUMN c LONG", SchemaChange::AddColumn, "T", "c"},
        {"ALTER TABLE T DROP COLUMN c", SchemaChange::DropColumn, "T", "c"},
        {"CREATE INDEX i ON T (a)", SchemaChange::CreateIndex, "T", ""},
        {"DROP INDEX i ON T", SchemaChange::DropIndex, "T", ""},
        {"DELETE FROM T", SchemaChange::None, "", ""},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.jet);
        const auto tr = translate(QString::fromUtf8(c.jet));
        EXPECT_EQ(tr.schemaChange, c.kind);
        EXPECT_EQ(tr.schemaTable, QString::fromUtf8(c.table));
        EXPECT_EQ(tr.schemaColumn, QString::fromUtf8(c.column));
    }
}

// Every table a statement reaches is noted, wherever it is named: the provider lets a text reach only
// the database's own tables, so one left out here would slip past it.
TEST(JetSqlTranslate, EveryTableNamedIsNoted)
{
    struct Case
    {
        const char *jet;
        QStringList tables;
    };
    // Expected tables per statement, in any order. Aliases such as x and s are not listed, nor is
    // a created table like N, while tables named only in subqueries, unions, joins or REFERENCES
    // are. In the last case table a is mentioned under alias b; that second mention adds no entry
    // beside A.
    const Case cases[] = {
        {"SELECT * FROM A AS x", {u"A"_s}},
        {"SELECT * FROM (A INNER JOIN B ON A.k = B.k) LEFT JOIN C ON B.k = C.k", {u"A"_s, u"B"_s, u"C"_s}},
        {"SELECT * FROM A RIGHT JOIN B ON A.k = B.k", {u"A"_s, u"B"_s}},
        {"SELECT * FROM (SELECT k FROM A) AS s, B", {u"A"_s, u"B"_s}},
        {"SELECT (SELECT Max(k) FROM B) AS m FROM A WHERE Exists (SELECT * FROM C) OR k In (SELECT k FROM D)",
         {u"B"_s, u"A"_s, u"C"_s, u"D"_s}},
        {"SELECT k FROM A UNION SELECT k FROM B ORDER BY 1", {u"A"_s, u"B"_s}},
        {"SELECT k INTO N FROM A", {u"A"_s}},
        {"INSERT INTO A (k) SELECT k FROM B", {u"A"_s, u"B"_s}},
        {"INSERT INTO A (k) VALUES ((SELECT Max(k) FROM B))", {u"A"_s, u"B"_s}},
        {"UPDATE A SET k = 1 WHERE k In (SELECT k FROM B)", {u"A"_s, u"B"_s}},
        {"UPDATE A INNER JOIN B ON A.k = B.k SET A.v = B.v", {u"A"_s, u"B"_s}},
        {"DELETE FROM A WHERE k = 1", {u"A"_s}},
        {"DELETE A.* FROM A INNER JOIN B ON A.k = B.k", {u"A"_s, u"B"_s}},
        {"CREATE TABLE N (a LONG REFERENCES A (k), b LONG, CONSTRAINT f FOREIGN KEY (b) REFERENCES B (k))",
         {u"A"_s, u"B"_s}},
        {"DROP TABLE A", {u"A"_s}},
        {"ALTER TABLE A ADD COLUMN c LONG", {u"A"_s}},
        {"ALTER TABLE A DROP COLUMN c", {u"A"_s}},
        {"CREATE INDEX i ON A (k)", {u"A"_s}},
        {"DROP INDEX i ON A", {u"A"_s}},
        {"SELECT a.k FROM A AS a INNER JOIN a AS b ON a.k = b.k", {u"A"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.jet);
        QStringList noted = translate(QString::fromUtf8(c.jet)).tables;
        QStringList want = c.tables;
        // Both lists are sorted, so only membership and count are compared, not the order in which
        // tables were noted.
        noted.sort();
        want.sort();
        EXPECT_EQ(noted, want);
    }
}

TEST(JetSqlTranslate, DefaultsKeepTheirJetText)
{
    // Column e has no DEFAULT, so five entries remain, in column order. Each holds the default
    // exactly as written in Jet, quotes and # signs included, even where the SQLite text differs.
    const auto tr = translate(u"CREATE TABLE T (a TEXT(10) DEFAULT \"abc\" NOT NULL, b DATETIME DEFAULT #3/15/2021#, "
                              u"c YESNO DEFAULT True, d LONG DEFAULT 0, e LONG, f DOUBLE DEFAULT -1.5)"_s);
    ASSERT_EQ(tr.jetDefaults.size(), 5u);
    const char *const want[][2] = {{"a", "\"abc\""}, {"b", "#3/15/2021#"}, {"c", "True"}, {"d", "0"}, {"f", "-1.5"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(tr.jetDefaults[i].table, u"T"_s);
        EXPECT_EQ(tr.jetDefaults[i].column, QString::fromUtf8(want[i][0]));
        EXPECT_EQ(tr.jetDefaults[i].jetText, QString::fromUtf8(want[i][1]));
    }
    // ADD without the word COLUMN still records its default, with the single quotes kept.
    const auto add = translate(u"ALTER TABLE T ADD x TEXT(5) DEFAULT 'q'"_s);
    ASSERT_EQ(add.jetDefaults.size(), 1u);
    EXPECT_EQ(add.jetDefaults[0].jetText, u"'q'"_s);
}

// ---- errors ---------------------------------------------------------------------------------

struct ErrorCase
{
    const char *name;
    const char *jet;
    const char *message;
};

// Each text with the Jet message its translation must throw. jet_like, a name the translator emits
// itself, is refused like any unknown function. The two null texts are built by the test, 5000
// nested parentheses and a flat chain of 20000 additions, and both must be refused as too complex.
const ErrorCase kErrors[] = {
    {"empty", "", "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."},
    {"unknown verb", "MERGE INTO T",
     "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."},
    {"second statement", "SELECT * FROM T; DELETE FROM T", "Characters found after end of SQL statement."},
    {"two semicolons", "SELECT a FROM T;;", "Characters found after end of SQL statement."},
    {"open string", "SELECT * FROM T WHERE a = 'abc", "Syntax error in string in query expression 'a = 'abc'."},
    {"bad date", "SELECT * FROM T WHERE a = #2/30/2021#",
     "Syntax error in date in query expression 'a = #2/30/2021#'."},
    {"open date", "SELECT * FROM T WHERE a = #3/15/2021", "Syntax error in date in query expression 'a = #3/15/2021'."},
    {"missing operator", "SELECT * FROM T WHERE a b ORDER BY a",
     "Syntax error (missing operator) in query expression 'a b'."},
    {"missing operator in select list", "SELECT x, a b, c FROM T",
     "Syntax error (missing operator) in query expression 'a b'."},
    {"dangling operator", "SELECT * FROM T WHERE a = \"x\" &",
     "Syntax error (missing operator) in query expression 'a = \"x\" &'."},
    {"C comparison", "SELECT * FROM T WHERE a != 1", "Syntax error (missing operator) in query expression 'a != 1'."},
    {"C comment", "SELECT * FROM T WHERE a = 1 /* x */",
     "Syntax error (missing operator) in query expression 'a = 1 /* x */'."},
    {"open parenthesis", "SELECT * FROM T WHERE (a = 1", "Missing ), ], or Item in query expression '(a = 1'."},
    {"open bracket", "SELECT * FROM [T", "Invalid bracketing of name '[T'."},
    {"empty bracket", "SELECT [] FROM T", "Invalid bracketing of name '[]'."},
    {"join without table", "SELECT * FROM T INNER JOIN", "Syntax error in FROM clause."},
    {"join without ON", "SELECT * FROM T INNER JOIN U WHERE a = 1", "Syntax error in FROM clause."},
    {"no table", "SELECT * FROM WHERE a = 1", "Syntax error in FROM clause."},
    {"ORDER without BY", "SELECT * FROM T ORDER a", "Syntax error in ORDER BY clause."},
    {"GROUP without BY", "SELECT * FROM T GROUP a", "Syntax error in GROUP BY clause."},
    {"IIf with two arguments", "SELECT IIf(a, b) FROM T",
     "Wrong number of arguments used with function in query expression 'IIf(a, b)'."},
    {"not a Jet function", "SELECT sqlite_version() FROM T", "Undefined function 'sqlite_version' in expression."},
    {"the translator's own function", "SELECT * FROM T WHERE jet_like('a', b)",
     "Undefined function 'jet_like' in expression."},
    {"values and fields differ", "INSERT INTO T (a, b) VALUES (1)",
     "Number of query values and destination fields are not the same."},
    {"INSERT without INTO", "INSERT T VALUES (1)", "Syntax error in INSERT INTO statement."},
    {"UPDATE without SET", "UPDATE T WHERE a = 1", "Syntax error in UPDATE statement."},
    {"UPDATE of two tables", "UPDATE A INNER JOIN B ON A.k = B.k SET A.x = 1, B.y = 2",
     "Operation must use an updateable query."},
    {"text too long", "CREATE TABLE T (a TEXT(300))", "Size of field 'a' is too long."},
    {"unknown type", "CREATE TABLE T (a WIDGET)", "Syntax error in field definition."},
    {"default from a column", "CREATE TABLE T (a LONG DEFAULT b)", "Syntax error in field definition."},
    {"DROP without object", "DROP T", "Syntax error in DROP TABLE or DROP INDEX."},
    {"circular aliases", "SELECT y AS x, x AS y FROM T",
     "Circular reference caused by alias 'y' in query definition's SELECT list."},
    {"deep nesting", nullptr, "Query is too complex."},
    {"long chain", nullptr, "Query is too complex."},
};

TEST(JetSqlTranslate, ErrorsUseJetsWording)
{
    for (const auto &c : kErrors) {
        SCOPED_TRACE(c.name);
        QString jet;
        // A null text picks its generated input by case name, so the names deep nesting and long
        // chain here must match the table exactly.
        if (c.jet)
            jet = QString::fromUtf8(c.jet);
        else if (QByteArray(c.name) == "deep nesting")
            jet = u"SELECT "_s + QString(5000, u'(') + u'1' + QString(5000, u')');
        else
            jet = u"SELECT 1"_s + QString(u"+1"_s).repeated(20000);
        EXPECT_EQ(errorOf(jet), QString::fromUtf8(c.message));
    }
}

TEST(JetSqlTranslate, UnsupportedJetFeaturesFailClearly)
{
    // Each text must be refused with a message containing 'not supported'; the rest of the wording
    // is not checked.
    for (const char *jet : {"SELECT TOP 10 PERCENT * FROM T", "ALTER TABLE T ALTER COLUMN a LONG",
                            "TRANSFORM Sum(a) SELECT b FROM T GROUP BY b PIVOT c", "CREATE TABLE T (a COUNTER(5, 2))",
                            "ALTER TABLE T ADD COLUMN a COUNTER"}) {
        SCOPED_TRACE(jet);
        EXPECT_TRUE(errorOf(QString::fromUtf8(jet)).contains(u"not supported"_s));
    }
}

// Names and texts are re-quoted, so no text can add a statement or change what one does.
TEST(JetSqlTranslate, HostileNamesAndTextsStayInsideTheirQuotes)
{
    const Db db;
    // Each text tries to end a quoted text or name early and append another statement or a
    // comment. In the fourth, Jet reads -- as two minus signs, not a comment, so N is compared
    // with 1 - (-1). The fifth uses backticks, which Jet does not treat as quotes.
    const char *const texts[] = {
        R"(SELECT * FROM Item WHERE N = 'x''; DROP TABLE Item; --')",
        R"(SELECT * FROM Item WHERE N = "x'); DELETE FROM Item; --")",
        R"(SELECT [N"; DELETE FROM Item; --] FROM Item)",
        R"(SELECT * FROM Item WHERE N = 1 -- 1)",
        R"(SELECT `N"` FROM Item)",
    };
    for (const char *jet : texts) {
        SCOPED_TRACE(jet);
        ado::jet::Translation tr;
        try {
            tr = translate(QString::fromUtf8(jet));
        } catch (const ado::OleError &) {
            // A refusal from translate passes the case with no further checks.
            continue; // refusing is fine too
        }
        const QString error = db.prepareError(tr);
        // A prepare error is allowed only as no such column, as when the quote characters become
        // part of a column name that Item does not have.
        EXPECT_TRUE(error.isEmpty() || error.startsWith(u"no such column"_s)) << error.toStdString();
        if (error.isEmpty()) {
            // run adds a failure when a translation does not prepare, so it is called only when
            // prepareError found nothing; Item is empty, so no rows come back.
            EXPECT_EQ(db.run(QString::fromUtf8(jet)).size(), 0);
        }
        EXPECT_EQ(db.one(u"SELECT Count(*) FROM Item"_s), u"0"_s); // the table is still there
    }
}

// ---- what the translations compute ----------------------------------------------------------

TEST(JetSqlRun, ExpressionsComputeJetsValues)
{
    const Db db;
    const char *const cases[][2] = {
        {"Null & Null", "NULL"},
        {"\"a\" & Null", "a"},
        {"Null & 1", "1"},
        {"\"\" & Null", ""},
        {"7 / 2", "3.5"},
        {"7 \\ 2", "3"},
        {"7.6 \\ 2", "4"},
        {"2.5 \\ 1", "2"},
        {"7 Mod 3", "1"},
        {"-7 Mod 3", "-1"},
        {"2 ^ 3", "8.0"},
        {"1--1", "2"},
        {"1 = 1", "-1"},
        {"1 = 2", "0"},
        {"Not (1 = 2)", "-1"},
        {"(1 < 2) = True", "-1"},
        {"True Xor False", "-1"},
        {"True Xor True", "0"},
        {"Null Xor True", "NULL"},
        {"True Eqv True", "-1"},
        {"False Imp Null", "-1"},
        {"True Imp Null", "NULL"},
        {"IIf(Null, 1, 2)", "2"},
        {"\"a\" + \"b\"", "ab"},
        {"\"x\" Like \"x\"", "-1"},
        {"\"x\" Like \"y\"", "0"},
        {"Null Like \"y\"", "NULL"},
        {"#3/15/2021# + 1", "44271.0"},
        {"3 In (1, 3)", "-1"},
        {"Null Is Null", "-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        // Each expression becomes SELECT <expr> AS v, and one requires exactly one row.
        EXPECT_EQ(db.one(u"SELECT "_s + QString::fromUtf8(c[0]) + u" AS v"_s), QString::fromUtf8(c[1]));
    }
}

// & takes any number of parts, though one function call takes a bounded number of arguments.
TEST(JetSqlRun, ALongChainOfAmpersandsJoinsEveryPart)
{
    const Db db;
    QStringList parts;
    QString joined;
    // 250 parts is more than SQLite's default limit of 127 arguments to one function call, yet the
    // expected text still holds all 250 digits in order.
    for (int i = 0; i < 250; ++i) {
        parts << QString::number(i % 10);
        joined += QString::number(i % 10);
    }
    EXPECT_EQ(db.one(u"SELECT "_s + parts.join(u" & "_s) + u" AS v"_s), joined);
    // All parts Null gives Null, the same as the two-part rule.
    parts.fill(u"Null"_s);
    EXPECT_EQ(db.one(u"SELECT "_s + parts.join(u" & "_s) + u" AS v"_s), u"NULL"_s);
    // One non-Null part at the very end makes the result x, so Null-ness is judged across every
    // part of the chain.
    parts.last() = u"'x'"_s;
    EXPECT_EQ(db.one(u"SELECT "_s + parts.join(u" & "_s) + u" AS v"_s), u"x"_s);
}

// Money lines of items 1 and 2: one on the item, one on a work line, one on a material line, one
// on the work line of item 2 and one linked to nothing.
void addMoneyLines(const Db &db)
{
    // Dates are plain day numbers from 5 down to 1, so ordering by Dt descending lists PayIDs 100
    // to 104. Pay 102 reaches item 1 through Mat 30 and Doc 20, 103 reaches item 2 through Work
    // 11, and 104 has no link.
    for (const char *jet : {
             "INSERT INTO Item (ItemID, N, Tp, Dt) VALUES (1, 'A', 1, #1/1/2021#)",
             "INSERT INTO Item (ItemID, N, Tp, Dt) VALUES (2, 'B', 1, #1/2/2021#)",
             "INSERT INTO Work (WorkID, Item) VALUES (10, 1)",
             "INSERT INTO Work (WorkID, Item) VALUES (11, 2)",
             "INSERT INTO Doc (DocID, Item) VALUES (20, 1)",
             "INSERT INTO Mat (MatID, Doc) VALUES (30, 20)",
             "INSERT INTO Pay (PayID, Item, Dt, Amt, _Usr) VALUES (100, 1, 5, 10, 'Admin')",
             "INSERT INTO Pay (PayID, Work, Dt, Amt) VALUES (101, 10, 4, 20)",
             "INSERT INTO Pay (PayID, Mat, Dt, Amt) VALUES (102, 30, 3, -30)",
             "INSERT INTO Pay (PayID, Work, Dt, Amt) VALUES (103, 11, 2, 40)",
             "INSERT INTO Pay (PayID, Dt, Amt) VALUES (104, 1, 50)",
         })
        db.run(QString::fromUtf8(jet));
}

QStringList column(const QStringList &rows, int index)
{
    QStringList out;
    // value(index) gives an empty string when a row has fewer columns, instead of failing.
    for (const QString &row : rows)
        out << row.split(u'|').value(index);
    return out;
}

// A money line reaches its item through nested right joins: directly, through its work line, or through
// its material line and that line's document.
const char *const kPayJoins = "FROM Doc RIGHT JOIN (Mat RIGHT JOIN (Work RIGHT JOIN Pay ON Work.WorkID = Pay.Work) "
                              "ON Mat.MatID = Pay.Mat) ON Doc.DocID = Mat.Doc";

TEST(JetSqlRun, NestedRightJoinsFindEveryMoneyLineOfAnItem)
{
    const Db db;
    addMoneyLines(db);
    const QString joins = QString::fromUtf8(kPayJoins);
    // :pItem appears three times yet binds once as {1}, since repeated names share one slot. Pay
    // 103 drops out because its work line belongs to item 2.
    const QString ofItem = u"SELECT Pay.*\n"_s + joins
                           + u"\nWHERE (((Pay.Item) = :pItem)) OR (((Work.Item) = :pItem)) OR (((Doc.Item) = :pItem))"
                             u"\nORDER BY Pay.Dt DESC;"_s;
    EXPECT_EQ(column(db.run(ofItem, {1}), 0), (QStringList{u"100"_s, u"101"_s, u"102"_s}));
    // Every line with the items of its work and material lines (PayID, WorkItem, DocItem).
    QStringList all;
    // Pay.* spans the seven Pay columns, so WorkItem and DocItem are the last two of each row,
    // read as cols.size() - 2 and back().
    for (const QString &row : db.run(u"SELECT Pay.*, Work.Item AS WorkItem, Doc.Item AS DocItem\n"_s + joins
                                     + u"\nORDER BY Pay.Dt DESC;\n"_s)) {
        const QStringList cols = row.split(u'|');
        all << cols.front() + u':' + cols[cols.size() - 2] + u':' + cols.back();
    }
    // Every Pay row appears once, even with no link, because the right joins keep it; for example,
    // 102 gets DocItem 1 through Mat 30 and Doc 20.
    EXPECT_EQ(all,
              (QStringList{u"100:NULL:NULL"_s, u"101:1:NULL"_s, u"102:NULL:1"_s, u"103:2:NULL"_s, u"104:NULL:NULL"_s}));
}

// SQLite plans a RIGHT JOIN by materialising its sides; the swapped LEFT JOIN uses the keys. A bare * keeps
// Jet's column order (the left side first), so there the join stays as written.
TEST(JetSqlTranslate, RightJoinsGoOutAsLeftJoinsUnlessABareStarListsTheColumns)
{
    // With an explicit column list both RIGHT JOINs can be swapped, so the text holds two LEFT
    // JOINs and no RIGHT JOIN.
    const QString swapped = translate(u"SELECT Pay.*, Work.Item FROM Doc RIGHT JOIN (Work RIGHT JOIN Pay ON "
                                      u"Work.WorkID = Pay.Work) ON Doc.DocID = Pay.Mat"_s)
                                .sql;
    EXPECT_FALSE(swapped.contains(u"RIGHT JOIN"_s)) << swapped.toStdString();
    EXPECT_EQ(swapped.count(u"LEFT JOIN"_s), 2);
    // A bare * keeps the RIGHT JOIN so that the left table's columns still come first.
    EXPECT_TRUE(
        translate(u"SELECT * FROM Work RIGHT JOIN Pay ON Work.WorkID = Pay.Work"_s).sql.contains(u"RIGHT JOIN"_s));

    const Db db;
    addMoneyLines(db);
    // Every money line once, the unmatched ones with Nulls, whichever way the join went out.
    const QString jet = u"SELECT Pay.PayID, Work.Item FROM Work RIGHT JOIN Pay ON Work.WorkID = Pay.Work "
                        u"ORDER BY Pay.PayID"_s;
    // Ordered by PayID, only 101 and 103 have work lines (items 1 and 2); the rest show NULL.
    EXPECT_EQ(db.run(jet), (QStringList{u"100|NULL"_s, u"101|1"_s, u"102|NULL"_s, u"103|2"_s, u"104|NULL"_s}));
    // With *, Work's columns come first. PayID 100 has no work line, so its first column, WorkID,
    // is NULL.
    EXPECT_EQ(db.run(u"SELECT * FROM Work RIGHT JOIN Pay ON Work.WorkID = Pay.Work ORDER BY Pay.PayID"_s)
                  .front()
                  .split(u'|')
                  .front(),
              u"NULL"_s); // Work's columns come first
}

TEST(JetSqlRun, AliasesOfLaterItemsAndXorSelectLinkedLines)
{
    const Db db;
    addMoneyLines(db);
    // Lines linked to exactly one of a work or a material line; the money and item columns use the
    // aliases LnkWork and LnkMat defined at the end of the list.
    const QString jet =
        uR"jet(SELECT Pay.Dt, IIf(([LnkWork]>0) And ([Amt]>=0),[Amt],Null) AS WorkIn, IIf(([LnkMat]>0) And ([Amt]<0),[Amt],Null) AS MatOut, IIf([LnkWork]>0,[tbWorkItem].[N],IIf([LnkMat]>0,[tbMatItem].[N],Null)) AS ItemN, Pay.PayID, (SELECT Count(Item.ItemID) AS [Count-ItemID]
FROM Item INNER JOIN Work ON Item.ItemID = Work.Item
WHERE (((Work.WorkID)=[Pay]![Work]));
) AS LnkWork, (SELECT Count(Item.ItemID) AS [Count-ItemID] FROM (Item INNER JOIN Doc ON Item.ItemID = Doc.Item) INNER JOIN Mat ON Doc.DocID = Mat.Doc WHERE (((Mat.MatID)=[Pay]![Mat]));) AS LnkMat
FROM (((Pay LEFT JOIN Mat ON Pay.Mat = Mat.MatID) LEFT JOIN (Doc LEFT JOIN Item AS tbMatItem ON Doc.Item = tbMatItem.ItemID) ON Mat.Doc = Doc.DocID) LEFT JOIN Work ON Pay.Work = Work.WorkID) LEFT JOIN Item AS tbWorkItem ON Work.Item = tbWorkItem.ItemID
WHERE (((Pay.Dt)>=:pFDt And (Pay.Dt)<:pLDt) AND ((((([Pay].[Mat]) Is Not Null)) Xor ((([Pay].[Work]) Is Not Null)))<>False))
ORDER BY Pay.Dt;)jet"_s;
    const QStringList rows = db.run(jet, {0, 100});
    EXPECT_EQ(column(rows, 4), (QStringList{u"103"_s, u"102"_s, u"101"_s}));   // by date
    EXPECT_EQ(column(rows, 1), (QStringList{u"40"_s, u"NULL"_s, u"20"_s}));    // WorkIn
    EXPECT_EQ(column(rows, 2), (QStringList{u"NULL"_s, u"-30"_s, u"NULL"_s})); // MatOut
    // ItemN follows the work line's item for 103 (Work 11, item 2 B) and 101 (Work 10, item 1 A),
    // and the material line's document item for 102 (Mat 30, Doc 20, item 1 A).
    EXPECT_EQ(column(rows, 3), (QStringList{u"B"_s, u"A"_s, u"A"_s}));         // ItemN
}

// First() of a subquery with HAVING and no GROUP BY, a correlated Sum over an aliased table, and
// aliases starting with "_" that later items of the list use.
TEST(JetSqlRun, SubqueriesTakeTheFirstPhotoArticleAndCountBatchPieces)
{
    const Db db;
    // Item 1 (Tp 3, 10 pieces) has batches 2 and 3 (Tp 4, with 3 and 2 pieces), and item 4 is Tp
    // 1. Item 1's work lines carry article 50 without a photo and 51 with one. Dt values from 4
    // down to 1 set the descending order.
    for (const char *jet : {
             "INSERT INTO Art (ArtID, Code) VALUES (50, 'A-1')",
             "INSERT INTO Art (ArtID, Code) VALUES (51, 'B-2')",
             "INSERT INTO Item (ItemID, Tp, Pieces, Dt) VALUES (1, 3, 10, 4)",
             "INSERT INTO Item (ItemID, Tp, Pieces, Batch, Dt) VALUES (2, 4, 3, 1, 3)",
             "INSERT INTO Item (ItemID, Tp, Pieces, Batch, Dt) VALUES (3, 4, 2, 1, 2)",
             "INSERT INTO Item (ItemID, Tp, Dt) VALUES (4, 1, 1)",
             "INSERT INTO Work (Item, Art, Photo) VALUES (1, 50, False)",
             "INSERT INTO Work (Item, Art, Photo) VALUES (1, 51, True)",
         })
        db.run(QString::fromUtf8(jet));
    // Columns are 0 ItemID, 1 Tp, 2 Dt, 3 Kind.Nm, 4 ItemArt, 5 _In, 6 _Out, 7 PiecesIn, 8
    // PiecesOut and 9 PiecesLeft. pOut and pArt each appear twice and bind in that order. Kind has
    // no rows, so the RIGHT JOIN keeps every item with Kind.Nm Null.
    const QString find = uR"jet(SELECT Item.ItemID, Item.Tp, Item.Dt, Kind.Nm, (SELECT First(Art.Code) AS [First-Code]
FROM Art INNER JOIN Work ON Art.ArtID = Work.Art
WHERE (((Work.Item)=[Item]![ItemID]))
HAVING (((Work.Photo)=True));
) AS ItemArt, Item.Pieces AS _In, (SELECT Sum(tbItem.Pieces) AS Rst
FROM Item AS tbItem
WHERE (((tbItem.Batch)=[Item]![ItemID]) AND ((tbItem.Tp)=4));
) AS _Out, IIf([_In] Is Null,0,[_In]) AS PiecesIn, IIf([_Out] Is Null,0,[_Out]) AS PiecesOut, IIf([Tp]<>3,Null,[PiecesIn]-[PiecesOut]) AS PiecesLeft
FROM Kind RIGHT JOIN Item ON Kind.KindID = Item.Kind
WHERE (((IIf([Batch] Is Null,"N","Y")) ALike :pOut Or (IIf([Batch] Is Null,"N","Y")) ALike :pOut))
GROUP BY Item.ItemID, Item.Tp, Item.Dt, Kind.Nm, Item.Pieces
HAVING ((((SELECT First(Art.Code) AS [First-Code]
FROM Art INNER JOIN Work ON Art.ArtID = Work.Art
WHERE (((Work.Item)=[Item]![ItemID]))
HAVING (((Work.Photo)=True));
)) ALike :pArt)) OR (((:pArt)="%"))
ORDER BY Item.Dt DESC;)jet"_s;
    // With % for both parameters every item passes; the (:pArt)="%" branch keeps items whose
    // article subquery is Null.
    const QStringList rows = db.run(find, {u"%"_s, u"%"_s});
    EXPECT_EQ(column(rows, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    // Only item 1 has a work line with Photo True, so its First code is B-2. The HAVING in that
    // subquery filters rows because the subquery has no GROUP BY.
    EXPECT_EQ(column(rows, 4), (QStringList{u"B-2"_s, u"NULL"_s, u"NULL"_s, u"NULL"_s})); // ItemArt
    // Item 1 is Tp 3: 10 pieces in minus 3 + 2 out leaves 5. The other items are not Tp 3 and get
    // Null.
    EXPECT_EQ(column(rows, 9), (QStringList{u"5"_s, u"NULL"_s, u"NULL"_s, u"NULL"_s}));   // PiecesLeft
    // %B% matches B-2 only, and pArt is no longer "%", so only item 1 passes.
    EXPECT_EQ(column(db.run(find, {u"%"_s, u"%B%"_s}), 0), QStringList{u"1"_s});
    // Y keeps items with a Batch, items 2 and 3, in Dt descending order.
    EXPECT_EQ(column(db.run(find, {u"Y"_s, u"%"_s}), 0), (QStringList{u"2"_s, u"3"_s}));
}

TEST(JetSqlRun, JoinedUpdateAndDeleteTouchTheTargetRowsOnly)
{
    const Db db;
    // Item 3 points at Kind 9, which has no row, so inner joins skip it and left joins pair it
    // with Nulls.
    for (const char *jet : {
             "INSERT INTO Kind (KindID, Nm) VALUES (1, 'Ring')",
             "INSERT INTO Kind (KindID, Nm) VALUES (2, 'Chain')",
             "INSERT INTO Item (ItemID, Tp, Kind, Nm) VALUES (1, 1, 1, 'x')",
             "INSERT INTO Item (ItemID, Tp, Kind, Nm) VALUES (2, 1, 2, 'x')",
             "INSERT INTO Item (ItemID, Tp, Kind, Nm) VALUES (3, 1, 9, 'x')",
         })
        db.run(QString::fromUtf8(jet));
    // & with the ':' literal never gives Null, so an item whose Nm is Null prints as 3:.
    const QString names = u"SELECT ItemID & ':' & Nm FROM Item ORDER BY ItemID"_s;
    // Only item 1 joins Kind 1, so only its name changes.
    db.run(u"UPDATE Item INNER JOIN Kind ON Item.Kind = Kind.KindID SET Item.Nm = Kind.Nm WHERE Kind.KindID = 1"_s);
    EXPECT_EQ(db.run(names), (QStringList{u"1:Ring"_s, u"2:x"_s, u"3:x"_s}));
    // The left join reaches every item; item 3 has no Kind, so its Nm becomes Null.
    db.run(u"UPDATE Item LEFT JOIN Kind ON Item.Kind = Kind.KindID SET Item.Nm = Kind.Nm"_s);
    EXPECT_EQ(db.run(names), (QStringList{u"1:Ring"_s, u"2:Chain"_s, u"3:"_s}));
    // 'chain' matches 'Chain' because text compares ignore case, so only item 2 is deleted.
    db.run(u"DELETE Item.* FROM Item INNER JOIN Kind ON Item.Kind = Kind.KindID WHERE Kind.Nm = 'chain'"_s);
    EXPECT_EQ(db.run(names), (QStringList{u"1:Ring"_s, u"3:"_s}));
}

TEST(JetSqlRun, SchemaDefaultsApply)
{
    const Db db;
    // Only Nm is given: Enabled takes its default True, stored as -1, and PersonID takes the first
    // auto-number, 1.
    db.run(u"INSERT INTO Person (Nm) VALUES ('Admin')"_s);
    // Photo is omitted and takes DEFAULT False, stored as 0.
    db.run(u"INSERT INTO Work (Item, Art) VALUES (1, 2)"_s);
    EXPECT_EQ(db.one(u"SELECT Enabled FROM Person"_s), u"-1"_s);
    EXPECT_EQ(db.one(u"SELECT Photo FROM Work"_s), u"0"_s);
    EXPECT_EQ(db.one(u"SELECT PersonID FROM Person WHERE Nm = 'ADMIN'"_s), u"1"_s); // text compares ignore case
}

} // namespace
