/*
 * Drives the command-line database tool through runDbTool, capturing its standard output, its
 * error output and its exit code. It also tests the tool's typed parameter parser and its value
 * printer. Usage errors give exit code 2 with the usage text on the error stream. Database
 * failures give 1, with text on the error stream and nothing on standard output. DbToolOnFile
 * creates a password-protected database in a temporary folder before each test, and some tests
 * write to or damage that file directly with SQLite to see how "check" and opening react.
 */
#include "core/dbtool.h"

#include "core/schema.h"
#include "platform/base/dberror.h"
#include "platform/base/oledate.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ToolRun
{
    // Starts at -1, so a run that never set the code is not mistaken for success.
    int code = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList &args)
{
    ToolRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.code = runDbTool(args, out, err);
    // The streams buffer their text. Flushing here makes run.out and run.err complete before run
    // is returned, without relying on when the streams are destroyed.
    out.flush();
    err.flush();
    return run;
}

OleVariant date(int y, int m, int d, int h = 0, int min = 0)
{
    // Builds the expected date value from a local QDateTime turned into an OLE date.
    return OleVariant::fromDate(oledate::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min))));
}

TEST(DbToolValue, ReadsTheTypePrefix)
{
    struct Case
    {
        const char *name;
        QString text;
        OleVariant want;
    };
    // Each prefix picks a type. An int that does not fit 32 bits becomes a 64-bit integer, and
    // money keeps four decimals exactly (100.50 is raw 1005000). A date may carry a time after a
    // space or a T, and "text:" keeps everything after it verbatim. Text with no known prefix,
    // including empty text, stays text.
    const Case cases[] = {
        {"int", u"int:5"_s, OleVariant::fromI4(5)},
        {"negative int", u"int:-12"_s, OleVariant::fromI4(-12)},
        {"int beyond 32 bits", u"int:5000000000"_s, OleVariant::fromI8(5000000000LL)},
        {"num", u"num:0.585"_s, OleVariant::fromR8(0.585)},
        {"money keeps ten-thousandths exactly", u"money:100.50"_s, OleVariant::fromCurrency(Money::fromRaw(1005000))},
        {"date", u"date:2025-03-03"_s, date(2025, 3, 3)},
        {"date and time", u"date:2025-03-03 10:30:00"_s, date(2025, 3, 3, 10, 30)},
        {"date and time, ISO T", u"date:2025-03-03T10:30:00"_s, date(2025, 3, 3, 10, 30)},
        {"bool true", u"bool:true"_s, OleVariant::fromBool(true)},
        {"bool 0", u"bool:0"_s, OleVariant::fromBool(false)},
        {"null", u"null"_s, OleVariant::null()},
        {"explicit text keeps a prefix", u"text:int:5"_s, OleVariant::fromString(u"int:5"_s)},
        {"explicit text null", u"text:null"_s, OleVariant::fromString(u"null"_s)},
        {"unknown prefix is text", u"http://x"_s, OleVariant::fromString(u"http://x"_s)},
        {"plain Cyrillic text", u"%иванов%"_s, OleVariant::fromString(u"%иванов%"_s)},
        {"empty text", QString(), OleVariant::fromString(QString())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = parseTypedValue(c.text);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.want);
    }
}

TEST(DbToolValue, RefusesAValueThatDoesNotReadAsItsPrefix)
{
    // A value with a known prefix that does not parse is refused rather than passed on as text. A
    // decimal comma, as in "num:1,5", is not accepted.
    for (const QString &text : {u"int:x"_s, u"int:"_s, u"num:1,5"_s, u"money:abc"_s, u"date:2025-13-01"_s,
                                u"date:yesterday"_s, u"bool:maybe"_s}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(parseTypedValue(text).has_value());
    }
}

TEST(DbToolValue, PrintsValuesPlainly)
{
    struct Case
    {
        const char *name;
        OleVariant value;
        QString want;
    };
    // Null and Empty both print as nothing. Money drops trailing zeros but keeps up to four
    // decimals, so raw −1 prints as −0.0001. A date at midnight prints without a time, and bytes
    // print as lowercase hex.
    const Case cases[] = {
        {"Null", OleVariant::null(), QString()},
        {"Empty", OleVariant(), QString()},
        {"true", OleVariant::fromBool(true), u"True"_s},
        {"false", OleVariant::fromBool(false), u"False"_s},
        {"long", OleVariant::fromI4(-42), u"-42"_s},
        {"double shortest", OleVariant::fromR8(0.585), u"0.585"_s},
        {"double whole", OleVariant::fromR8(5.0), u"5"_s},
        {"money trims zeros", OleVariant::fromCurrency(Money::fromRaw(1005000)), u"100.5"_s},
        {"money four decimals", OleVariant::fromCurrency(Money::fromRaw(-1)), u"-0.0001"_s},
        {"date", date(2025, 3, 3), u"2025-03-03"_s},
        {"date and time", date(2025, 3, 3, 10, 30), u"2025-03-03 10:30:00"_s},
        {"text", OleVariant::fromString(u"Кольцо"_s), u"Кольцо"_s},
        {"binary", OleVariant::fromBytes(QByteArray("\x00\xff\x10", 3)), u"00ff10"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatValue(c.value), c.want);
    }
}

TEST(DbTool, BadArgumentsShowUsageWithExitTwo)
{
    // Each line is malformed in one way. The faults are: no command, an unknown command, a missing
    // or extra file, and --param given to create. The sql lines lack the SQL text, add an unknown
    // option, or give --param with no value, no '=', an empty name or a value its prefix refuses.
    // The last gives --password with no value.
    const QStringList cases[] = {
        {},
        {u"drop"_s, u"x.mdb"_s},
        {u"create"_s},
        {u"create"_s, u"a.mdb"_s, u"b.mdb"_s},
        {u"create"_s, u"a.mdb"_s, u"--param"_s, u"a=1"_s},
        {u"sql"_s, u"a.mdb"_s},
        {u"sql"_s, u"a.mdb"_s, u"SELECT 1"_s, u"--verbose"_s},
        {u"sql"_s, u"a.mdb"_s, u"SELECT 1"_s, u"--param"_s},
        {u"sql"_s, u"a.mdb"_s, u"SELECT 1"_s, u"--param"_s, u"novalue"_s},
        {u"sql"_s, u"a.mdb"_s, u"SELECT 1"_s, u"--param"_s, u"=5"_s},
        {u"sql"_s, u"a.mdb"_s, u"SELECT 1"_s, u"--param"_s, u"p=int:x"_s},
        {u"sql"_s, u"a.mdb"_s, u"SELECT 1"_s, u"--password"_s},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.contains(u"usage: gmr-dbtool"_s));
        // Usage errors print nothing to standard output.
        EXPECT_TRUE(run.out.isEmpty());
    }
}

class DbToolOnFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(u"gmr.mdb"_s);
        // Create takes "--password value" as two arguments, while sql() passes "--password=value"
        // as one, so both forms are used in every test.
        const ToolRun run = runTool({u"create"_s, m_path, u"--password"_s, m_password});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        // The create output names the schema version, the same value readDbVersion reads back in
        // the next test.
        EXPECT_TRUE(run.out.contains(u"20230228"_s));
    }
    ToolRun sql(const QString &text, QStringList extra = {})
    {
        return runTool(QStringList{u"sql"_s, m_path, text, u"--password="_s + m_password} + extra);
    }

    QTemporaryDir m_dir;
    QString m_path;
    // The password mixes Cyrillic, a semicolon and double quotes.
    QString m_password = u"тайна; \"x\""_s;
};

TEST_F(DbToolOnFile, CreateMakesTheSchemaAndRefusesAnExistingFile)
{
    const auto conn = openDatabase(m_path, m_password);
    EXPECT_EQ(readDbVersion(*conn), u"20230228"_s);
    // A second create on the existing path fails with exit code 1, even without a password.
    const ToolRun again = runTool({u"create"_s, m_path});
    EXPECT_EQ(again.code, 1);
    EXPECT_FALSE(again.err.isEmpty());
}

TEST_F(DbToolOnFile, PrintsRowsTabSeparatedUnderAHeader)
{
    // The parameter is named here with its leading colon; the other tests name parameters without
    // one.
    const ToolRun run = sql(u"SELECT StsID, StsNm FROM Sts WHERE StsID <= :pMax ORDER BY StsID"_s,
                            {u"--param"_s, u":pMax=int:2"_s});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n');
    ASSERT_EQ(lines.size(), 4); // header, two rows, the empty rest after the last line break
    EXPECT_EQ(lines[0], u"StsID\tStsNm"_s);
    EXPECT_TRUE(lines[1].startsWith(u"1\t"_s));
    EXPECT_TRUE(lines[2].startsWith(u"2\t"_s));
}

TEST_F(DbToolOnFile, BindsTypedParametersAndCountsAffectedRows)
{
    const QString insert = u"INSERT INTO Csh (Dvc, Dt, Amt, Nts) VALUES (:Dvc, :Dt, :Amt, :Nts)"_s;
    // Two inserts with the same date and amount. The parameter names differ in letter case from
    // the SQL (dt, :AMT) and come in both the two-argument and the "--param=" form. Dvc is bound
    // to Null.
    for (const QString &nts : {u"аванс"_s, u"доплата"_s}) {
        const ToolRun run = sql(insert, {u"--param"_s, u"Dvc=null"_s, u"--param"_s, u"dt=date:2025-03-03 10:30:00"_s,
                                         u"--param=:AMT=money:100.50"_s, u"--param"_s, u"Nts="_s + nts});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, u"1 row affected\n"_s);
    }
    const ToolRun read = sql(u"SELECT Dvc, Dt, Amt, Nts FROM Csh WHERE Nts ALike :p ORDER BY CshID"_s,
                             {u"--param"_s, u"p=%АВАНС%"_s});
    ASSERT_EQ(read.code, 0) << read.err.toStdString();
    // The Null Dvc prints as an empty first column, and the money 100.50 prints as 100.5.
    EXPECT_EQ(read.out, u"Dvc\tDt\tAmt\tNts\n\t2025-03-03 10:30:00\t100.5\tаванс\n"_s);
    const ToolRun update = sql(u"UPDATE Csh SET Amt = Amt * 2"_s);
    ASSERT_EQ(update.code, 0) << update.err.toStdString();
    // Two rows changed, so the count line takes the plural form.
    EXPECT_EQ(update.out, u"2 rows affected\n"_s);
}

TEST_F(DbToolOnFile, DatabaseErrorsGoToStderrWithExitOne)
{
    struct Case
    {
        const char *name;
        QString text;
        QStringList extra;
    };
    // A missing table, a syntax error and a parameter the SQL text does not name all fail in the
    // database step, not during argument checking, so they get exit code 1.
    const Case cases[] = {
        {"missing table", u"SELECT * FROM NoSuchTable"_s, {}},
        {"syntax", u"SELEC 1"_s, {}},
        {"parameter not in the text", u"SELECT * FROM Sts"_s, {u"--param"_s, u"pX=int:1"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = sql(c.text, c.extra);
        EXPECT_EQ(run.code, 1);
        EXPECT_FALSE(run.err.trimmed().isEmpty());
        EXPECT_TRUE(run.out.isEmpty());
    }
    // A wrong password fails at opening and also gets exit code 1.
    const ToolRun wrongPassword = runTool({u"sql"_s, m_path, u"SELECT * FROM Sts"_s, u"--password"_s, u"x"_s});
    EXPECT_EQ(wrongPassword.code, 1);
    EXPECT_FALSE(wrongPassword.err.isEmpty());
}

} // namespace

// "check" runs SQLite's integrity check: a sound file is ok, a damaged one is named with its problems.
TEST_F(DbToolOnFile, CheckFindsDamage)
{
    const ToolRun sound = runTool({u"check"_s, m_path});
    EXPECT_EQ(sound.code, 0) << sound.err.toStdString();
    EXPECT_EQ(sound.out, m_path + u": ok\n"_s);

    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(m_path).constData(), &db), SQLITE_OK);
        // Grows the file by 300 rows of 400-character text, so it has enough pages for the damage
        // below to land on data.
        sqlite3_exec(db,
                     "CREATE TABLE Filler (T TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                     "FROM n WHERE i < 300) INSERT INTO Filler SELECT printf('%0400d', i) FROM n",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Overwrites two 4096-byte pages with 0x55 bytes, starting three pages before the end, which
    // leaves the last page intact.
    file.seek(file.size() - 4096 * 3);
    file.write(QByteArray(4096 * 2, '\x55'));
    file.close();
    const ToolRun damaged = runTool({u"check"_s, m_path});
    EXPECT_EQ(damaged.code, 1);
    EXPECT_TRUE(damaged.out.startsWith(m_path + u": damaged"_s)) << damaged.out.toStdString();

    // A path inside a folder that does not exist is reported on the error stream, not as damage.
    const ToolRun missing = runTool({u"check"_s, m_dir.filePath(u"none/gmr.mdb"_s)});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(u"is not a valid path"_s)) << missing.err.toStdString();
}

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // Returns empty bytes when the file cannot be opened, so a comparison against the original
    // then fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure these assertions return only from this helper, and the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// A file shorter than its header's page count reads its last rows as zeros: whether it is cut inside the
// last page or by whole pages, "check" calls it damaged and opening it is refused without writing to it.
TEST_F(DbToolOnFile, AFileCutShortIsDamagedAndIsNotOpened)
{
    const QString demo = m_dir.filePath(u"demo.mdb"_s);
    // The demo database is larger than eight pages, so even the longer cuts below leave a sizeable
    // file to check and open.
    ASSERT_EQ(runTool({u"create"_s, demo, u"--demo"_s}).code, 0);
    const QByteArray whole = fileBytes(demo);
    const qsizetype page = 4096;
    ASSERT_GT(whole.size(), 8 * page);
    ASSERT_EQ(runTool({u"check"_s, demo}).out, demo + u": ok\n"_s);
    const QString cut = m_dir.filePath(u"cut.mdb"_s);
    // Cuts inside the last page (1, 68 and 168 bytes, and one byte short of a page), then exactly
    // one page, one page and a byte, half the file, and a file two pages plus one byte long.
    for (const qsizetype length : {whole.size() - 1, whole.size() - 68, whole.size() - 168, whole.size() - page + 1,
                                   whole.size() - page, whole.size() - page - 1, whole.size() / 2, 2 * page + 1}) {
        SCOPED_TRACE(length);
        writeFile(cut, whole.left(length));
        const ToolRun check = runTool({u"check"_s, cut});
        EXPECT_EQ(check.code, 1);
        EXPECT_TRUE(check.out.startsWith(cut + u": damaged"_s)) << check.out.toStdString();
        QString refused;
        try {
            // The password is empty here, and the refusal's message must contain "malformed".
            openDatabase(cut, {});
        } catch (const dbc::DbError &e) {
            refused = e.message();
        }
        EXPECT_TRUE(refused.contains(u"malformed"_s)) << refused.toStdString();
        // A write attempted through the tool fails, and the file's bytes stay exactly as cut.
        const ToolRun write = runTool({u"sql"_s, cut, u"INSERT INTO Brnd (BrndNm) VALUES ('x')"_s});
        EXPECT_EQ(write.code, 1);
        EXPECT_EQ(fileBytes(cut), whole.left(length)); // nothing written
    }
}

// Only damage is called damage: a file another program holds is busy, and says so.
TEST_F(DbToolOnFile, CheckOfALockedFileSaysItIsBusy)
{
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_path).constData(), &holder), SQLITE_OK);
    // An exclusive transaction keeps the file locked while check runs.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const ToolRun busy = runTool({u"check"_s, m_path});
    // The lock is released before the expectations, so the final check below sees a free file.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(busy.code, 1);
    EXPECT_TRUE(busy.out.startsWith(m_path + u": busy"_s)) << busy.out.toStdString();
    EXPECT_FALSE(busy.out.contains(u"damaged"_s));
    // Once the holder is gone, the same file checks ok, so the busy result did not come from
    // damage.
    EXPECT_EQ(runTool({u"check"_s, m_path}).out, m_path + u": ok\n"_s);
}
