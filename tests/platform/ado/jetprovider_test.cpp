/*
 * Checks a database provider that keeps Jet-style databases in SQLite files, driving it through
 * sessions opened from connection strings and comparing values, column descriptions and error
 * texts with the ones Jet gives. The JetProviderTest fixture makes a fresh file in a temporary
 * folder for each test. It adds table T through a bare SQLite connection and only then opens a
 * session, so every fixture test starts from one empty table the session already sees. Small
 * helpers wrap a session's execute call into a single rowset or a row count, and turn a raised
 * OleError into comparable text and code. Plain SQLite calls play the part of other tools: they
 * store values the provider would refuse, build files in an older order or overwrite pages. The
 * tests then check how the provider reads, refuses or rebuilds such files.
 */
#include "platform/ado/jet/jetprovider.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetdamage.h"
#include "platform/ado/jet/jetfunctions.h"
#include "platform/ado/jet/jetsession.h"
#include "platform/base/oledate.h"
#include "support/damagedfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <functional>
#include <latch>
#include <limits>
#include <thread>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace ado;

namespace {

// T has one column of each Jet type the tests use. R is the only required column, and ID is the
// counter whose values the identity and overflow tests follow. The text limit of 10 on S is what
// the "field too small" case passes with 11 characters.
const QString kDataTable = u"CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, L INTEGER, D DOUBLE, "
                           u"C CURRENCY, Dt DATETIME, B YESNO, S VARCHAR(10), M LONGTEXT, Bin LONGBLOB, "
                           u"R INTEGER NOT NULL DEFAULT 0)"_s;

/// Runs plain SQLite SQL on a file, as another tool would.
void rawExec(const QString &path, const QString &sql)
{
    // No provider functions or collations are installed on this connection, so the SQL runs as
    // SQLite alone takes it, without the provider's conversions or checks. A failed open ends the
    // helper with a fatal failure.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // A failed statement is recorded but does not stop the test; the message SQLite set is shown
    // with it, or nothing when it set none.
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    // The message is freed and the handle closed even after a failed statement, so the file is not
    // left open when a session opens it next.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Builds the connection string a client would pass: the provider name, the file and the database
// password. The password key is always set, empty by default, so tests of unprotected files go
// through the same key.
ConnectionString connection(const QString &path, const QString &password = {})
{
    ConnectionString cs;
    cs.set(u"Provider"_s, QString::fromLatin1(jet::kProviderName));
    cs.set(u"Data Source"_s, path);
    cs.set(u"Persist Security Info"_s, u"False"_s);
    cs.set(u"Jet OLEDB:Database Password"_s, password);
    return cs;
}

// Opens a session on the file with both account arguments empty. The mode defaults to
// adModeUnknown, which the tests use for sessions that may write, while adModeRead gives a session
// that only reads.
std::unique_ptr<Session> openDb(const QString &path, const QString &password = {}, int mode = adModeUnknown)
{
    return jet::openSession(connection(path, password), {}, {}, mode);
}

/// The error a call raises, as "text|code"-comparable parts; empty text when it raised nothing.
struct Failure
{
    QString text;
    qint32 code = 0;
};
// Runs call and returns the message and code of the OleError it raises, or empty text and code 0
// when it returns normally. Only OleError is caught; any other exception is left to GoogleTest's
// own handling.
Failure failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const OleError &e) {
        return {e.message(), e.code()};
    }
    return {};
}

// Builds one parameter value; an empty name makes it positional, as the binding tests show.
ParamValue param(const QString &name, OleVariant value)
{
    ParamValue p;
    p.name = name;
    p.value = std::move(value);
    return p;
}

// Runs sql, expects exactly one result carrying a rowset and returns that rowset. maxRecords is
// passed as the first execute option; the tests pass 0 to read every row.
std::shared_ptr<const Rowset> query(Session &s, const QString &sql, std::vector<ParamValue> params = {},
                                    qint64 maxRecords = 0)
{
    auto results = s.execute(sql, params, {maxRecords, {}});
    EXPECT_EQ(results.size(), 1u);
    EXPECT_TRUE(results.front().rowset) << sql.toStdString();
    return results.front().rowset;
}

// Runs sql and returns the first result's rowsAffected. The value -2 marks that execute gave no
// result at all, which keeps it apart from the -1 a SELECT reports.
qint64 run(Session &s, const QString &sql, std::vector<ParamValue> params = {})
{
    auto results = s.execute(sql, params, {});
    return results.empty() ? -2 : results.front().rowsAffected;
}

// Looks a column property up by exact, case-sensitive key and returns nullptr when the column does
// not carry it.
const OleVariant *property(const ColumnInfo &c, const QString &name)
{
    for (const auto &[key, value] : c.properties)
        if (key == name)
            return &value;
    return nullptr;
}

// Finds a result column by name, ignoring letter case as Jet names are matched. A missing name
// adds a non-fatal failure and yields column 0, so the test goes on and its later checks fail on
// that column.
qsizetype columnIndex(const Rowset &rs, const QString &name)
{
    for (qsizetype i = 0; i < rs.columnCount(); ++i)
        if (rs.columns[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    ADD_FAILURE() << "no column " << name.toStdString();
    return 0;
}

/// Inserts enough rows with `insertSql` (one ?1 for a row number) to fill new pages, then overwrites
/// those pages with garbage, as a damaged disk would.
void damageNewPages(const QString &path, const char *insertSql, int rows)
{
    sqlite3 *db = nullptr;
    // The file is opened as plain SQLite so the rows go in without the provider and its checks.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const auto pragma = [&](const char *sql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_step(st);
        const qint64 v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    };
    // The page count before the inserts marks where the new pages begin; the page size gives their
    // byte offsets.
    const qint64 before = pragma("PRAGMA page_count");
    const qint64 pageSize = pragma("PRAGMA page_size");
    // All rows go in one transaction, so they are committed together and every new page exists
    // before the count is read again.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, insertSql, -1, &ins, nullptr), SQLITE_OK);
    for (int i = 0; i < rows; ++i) {
        sqlite3_bind_int(ins, 1, i);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const qint64 after = pragma("PRAGMA page_count");
    // The connection is closed before the bytes are overwritten, so the damage is the last write
    // the file sees.
    sqlite3_close(db);
    // At least three new pages must have been made, so the overwritten range spans several pages
    // rather than one.
    ASSERT_GT(after, before + 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1, so page p starts at byte (p - 1) * pageSize. With 4096-byte
    // pages, before = 5 and after = 12, bytes 20480 to 49151 are overwritten and pages 1 to 5 stay
    // as they were.
    for (qint64 page = before + 1; page <= after; ++page) {
        file.seek((page - 1) * pageSize);
        file.write(QByteArray(int(pageSize), '\x55'));
    }
}

class JetProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each fixture test works on gmr.mdb inside its own temporary folder, which QTemporaryDir
        // removes when the test ends.
        path = dir.filePath(u"gmr.mdb"_s);
        // The provider makes its own file first; T is then added through bare SQLite, as another
        // tool would add it, and the session opens last so it sees T from its start.
        jet::createDatabase(path);
        rawExec(path, kDataTable);
        session = openDb(path);
    }

    QTemporaryDir dir;
    QString path;
    // Tests reset this to release the file before damaging it, or replace it so a new session sees
    // tables added later by bare SQLite.
    std::unique_ptr<Session> session;
};

// --- opening -------------------------------------------------------------------------------------

TEST(JetOpen, FailsWithJetTexts)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"none.mdb"_s);
    const QString text = dir.filePath(u"notes.mdb"_s);
    const QString empty = dir.filePath(u"empty.mdb"_s);
    const QString jetFile = dir.filePath(u"old.mdb"_s);
    const QString aceFile = dir.filePath(u"new.accdb"_s);
    // Writes bytes to a new file; an empty byte array leaves an empty file.
    auto write = [](const QString &p, const QByteArray &bytes) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A text file long enough to be read as a header, yet holding no database signature.
    write(text, "just some text that is long enough to be read as a header\n");
    write(empty, {});
    // Two files that start like Jet and ACE headers, padded with zero bytes; both must be named
    // databases of another format, with the hint to convert them.
    write(jetFile, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(200, '\0'));
    write(aceFile, QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20) + QByteArray(200, '\0'));
    // The hint follows the quoted path and closes the quote itself, so the expected text is the
    // usual message with its final "'." replaced by the hint.
    const QString accessHint = u"'. The file is an Access (Jet) database; convert it to this program's format first."_s;
    struct Case
    {
        const char *name;
        QString path;
        QString text;
    };
    const Case cases[] = {
        {"missing file", missing, u"Could not find file '"_s + missing + u"'."_s},
        {"text file", text, u"Unrecognized database format '"_s + text + u"'."_s},
        {"empty file is no new database", empty, u"Unrecognized database format '"_s + empty + u"'."_s},
        {"Jet file", jetFile, u"Unrecognized database format '"_s + jetFile + accessHint},
        {"ACE file", aceFile, u"Unrecognized database format '"_s + aceFile + accessHint},
    };
    // Each case compares the whole message, path inside its quotes included.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { openDb(c.path); }).text, c.text);
    }
    // The refused open must not turn the empty file into a new database: its size stays 0.
    EXPECT_EQ(QFile(empty).size(), 0);
}

TEST(JetOpen, DatabasePasswordIsChecked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"p.mdb"_s);
    const QString password = u"p;a'ss\"w=rd ё"_s; // needs quoting in a connection string
    jet::createDatabase(path, password);

    // The string is printed and parsed again, so the password's semicolon, quotes, equals sign and
    // space must survive quoting in both directions before the session opens.
    const QString text = connection(path, password).toString();
    EXPECT_NO_THROW(jet::openSession(ConnectionString::parse(text), {}, {}, adModeUnknown));
    // The wrong passwords are none at all, a prefix of the right one and the right one in other
    // letter case, so only an exact, case-sensitive match opens the file.
    for (const QString &wrong : {u""_s, u"p;a'ss"_s, u"P;A'SS\"W=RD Ё"_s}) {
        SCOPED_TRACE(wrong.toStdString());
        const Failure f = failureOf([&] { openDb(path, wrong); });
        EXPECT_EQ(f.text, u"Not a valid password."_s);
        EXPECT_EQ(f.code, kDbSecAuthFailed);
    }

    // Only a salted Argon2id hash is kept, never the password.
    QFile file(path);
    // The whole file is read so both the hash marker and the password's UTF-8 bytes can be
    // searched for.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("$argon2id$"));
    EXPECT_FALSE(bytes.contains(password.toUtf8()));
}

TEST(JetOpen, UnprotectedDatabaseAndAccounts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"open.mdb"_s);
    jet::createDatabase(path);
    // A file made without a password opens whatever password the connection carries.
    EXPECT_NO_THROW(openDb(path, u"whatever the settings hold"_s));
    // The account Admin is accepted with an empty account password, while Guest is refused with
    // Jet's account text.
    EXPECT_NO_THROW(jet::openSession(connection(path), u"Admin"_s, {}, adModeUnknown));
    const Failure f = failureOf([&] { jet::openSession(connection(path), u"Guest"_s, {}, adModeUnknown); });
    EXPECT_EQ(f.text, u"Not a valid account name or password."_s);
    // Creating a database where a file already exists is refused rather than overwriting it.
    EXPECT_EQ(failureOf([&] { jet::createDatabase(path); }).text, u"Database already exists."_s);
}

TEST(JetOpen, ProviderAnswersThroughTheObjectModel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"m.mdb"_s);
    jet::createDatabase(path, u"pw"_s);
    // The provider is registered before the Connection opens, so the provider name in the string
    // resolves to it; the connection then reports that name and the version text it gives.
    jet::registerJetProvider();
    const auto conn = Connection::create();
    conn->open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + path
               + u";Persist Security Info=False;Jet OLEDB:Database Password=pw;"_s);
    EXPECT_EQ(conn->provider(), u"Microsoft.Jet.OLEDB.4.0"_s);
    EXPECT_EQ(conn->version(), u"04.00.0000"_s);
}

TEST_F(JetProviderTest, ReadModeRefusesWrites)
{
    const auto reader = openDb(path, {}, adModeRead);
    // The write is refused with Jet's read-only text, and the read below, through the same reading
    // session, shows T still empty.
    const Failure f = failureOf([&] { run(*reader, u"INSERT INTO T (L) VALUES (1)"_s); });
    EXPECT_EQ(f.text, u"Cannot update.  Database or object is read-only."_s);
    EXPECT_EQ(query(*reader, u"SELECT L FROM T"_s)->rowCount(), 0);
}

// --- types and values ----------------------------------------------------------------------------

TEST_F(JetProviderTest, EveryJetTypeRoundTrips)
{
    // The date goes in as an OLE date number made from a local date and time, so the round trip
    // compares numbers, not texts.
    const double when = oledate::fromDateTime(QDateTime(QDate(2021, 3, 15), QTime(14, 5, 30)));
    const QString memo = QString(5000, u'ж');
    // The explicit length 8 keeps the zero bytes at both ends of the blob.
    const QByteArray blob("\x00\xff\x01zero\x00", 8);
    // One insert binds every column by name and must report exactly one row affected.
    EXPECT_EQ(run(*session,
                  u"INSERT INTO T (L, D, C, Dt, B, S, M, Bin, R) VALUES (:L, :D, :C, :Dt, :B, :S, :M, :Bin, :R)"_s,
                  {param(u":L"_s, OleVariant::fromI4(-42)), param(u":D"_s, OleVariant::fromR8(1.25)),
                   param(u":C"_s, OleVariant::fromCurrency(Money::fromRaw(123456))),
                   param(u":Dt"_s, OleVariant::fromDate(when)), param(u":B"_s, OleVariant::fromBool(true)),
                   param(u":S"_s, OleVariant::fromString(u"Привет"_s)), param(u":M"_s, OleVariant::fromString(memo)),
                   param(u":Bin"_s, OleVariant::fromBytes(blob)), param(u":R"_s, OleVariant::fromI4(7))}),
              1);
    const auto rs = query(*session, u"SELECT * FROM T"_s);
    ASSERT_EQ(rs->rowCount(), 1);
    struct Case
    {
        const char *column;
        DataType type;
        qint64 size;
        OleVariant value;
        bool nullable;
        bool longData;
    };
    // ID is the counter, so the first row gets 1; apart from ID, only R, declared NOT NULL, is
    // reported not nullable.
    const Case cases[] = {
        {"ID", adInteger, 4, OleVariant::fromI4(1), true, false},
        {"L", adInteger, 4, OleVariant::fromI4(-42), true, false},
        {"D", adDouble, 8, OleVariant::fromR8(1.25), true, false},
        {"C", adCurrency, 8, OleVariant::fromCurrency(Money::fromRaw(123456)), true, false},
        {"Dt", adDate, 8, OleVariant::fromDate(when), true, false},
        {"B", adBoolean, 2, OleVariant::fromBool(true), true, false},
        {"S", adVarWChar, 10, OleVariant::fromString(u"Привет"_s), true, false},
        {"M", adLongVarWChar, 536870910, OleVariant::fromString(memo), true, true},
        {"Bin", adLongVarBinary, 1073741823, OleVariant::fromBytes(blob), true, true},
        {"R", adInteger, 4, OleVariant::fromI4(7), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const qsizetype i = columnIndex(*rs, QString::fromLatin1(c.column));
        const ColumnInfo &info = rs->columns[size_t(i)];
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.definedSize, c.size);
        EXPECT_EQ(rs->cell(0, i), c.value);
        // The counter is the only column that is neither writable nor nullable and that is marked
        // auto-increment and key column; every other column is the opposite on all four.
        const bool counter = QByteArrayView(c.column) == "ID";
        EXPECT_EQ((info.flags & dbColumnFlagWrite) != 0, !counter);
        EXPECT_EQ((info.flags & dbColumnFlagIsNullable) != 0, c.nullable && !counter);
        EXPECT_EQ((info.flags & dbColumnFlagIsLong) != 0, c.longData);
        ASSERT_TRUE(property(info, u"ISAUTOINCREMENT"_s));
        EXPECT_EQ(property(info, u"ISAUTOINCREMENT"_s)->boolValue(), counter);
        EXPECT_EQ(property(info, u"KEYCOLUMN"_s)->boolValue(), counter);
        // Every column names itself and T as its base, as a plain select of one table must.
        EXPECT_EQ(*property(info, u"BASECOLUMNNAME"_s), OleVariant::fromString(QString::fromLatin1(c.column)));
        EXPECT_EQ(*property(info, u"BASETABLENAME"_s), OleVariant::fromString(u"T"_s));
    }
}

// Rows of every Jet type with Nulls in a different place from row to row, empty texts and memos longer
// than 64 KiB, and computed columns whose values are settled to one type after they were read.
TEST_F(JetProviderTest, RowsOfEveryShapeReadBackAsStored)
{
    constexpr int kRows = 48;
    // valueOf gives the value of column c in row i, or Null where bit c of (i * 37) % 256 is set,
    // so the Nulls move from row to row. In row 1, 37 sets bits 0, 2 and 5, so L, C and S are
    // Null; in row 7, 259 % 256 = 3, so L and D are Null.
    const auto valueOf = [](int i, int column) -> OleVariant {
        if ((i * 37) % 256 & (1 << column))
            return OleVariant::null();
        switch (column) {
        case 0: return OleVariant::fromI4(i % 2 ? -i : i);
        case 1: return OleVariant::fromR8(i + 0.25);
        case 2: return OleVariant::fromCurrency(Money::fromRaw(qint64(i) * 123457));
        case 3: return OleVariant::fromDate(44000.5 + i);
        case 4: return OleVariant::fromBool(i % 3 == 0);
        // Every fifth row stores an empty text, which must come back empty rather than Null.
        case 5: return OleVariant::fromString(i % 5 == 0 ? u""_s : u"т"_s + QString::number(i));
        // Every seventh row stores 40,000 two-byte characters, 80,000 bytes, past 64 KiB; the
        // character is ё or one of the two code points after it, by i % 3.
        case 6: return OleVariant::fromString(i % 7 == 0 ? QString(40'000, QChar(u'ё' + i % 3)) : u"м"_s);
        // The binary value has 0 to 3 bytes, each holding i's low byte; when i % 4 is 0 it is
        // empty but not Null.
        default: return OleVariant::fromBytes(QByteArray(i % 4, char(i)));
        }
    };
    const QString names[] = {u"L"_s, u"D"_s, u"C"_s, u"Dt"_s, u"B"_s, u"S"_s, u"M"_s, u"Bin"_s};
    // Each row is a separate insert with named parameters, so the stored forms come from parameter
    // binding.
    for (int i = 0; i < kRows; ++i) {
        std::vector<ParamValue> params;
        for (int c = 0; c < 8; ++c)
            params.push_back(param(u":"_s + names[c], valueOf(i, c)));
        ASSERT_EQ(run(*session,
                      u"INSERT INTO T (L, D, C, Dt, B, S, M, Bin) VALUES (:L, :D, :C, :Dt, :B, :S, :M, :Bin)"_s,
                      std::move(params)),
                  1);
    }
    // W and Tx mix types across rows, Double or Long for W and text or Long for Tx, yet the checks
    // expect W settled to Double, Tx to text and P to Long. In row 22, L is 22, so W is 33.0, Tx
    // is "т22" and P is 22; in row 4, W is 4.0, Tx is "4" and P is 4.
    const QString sql = u"SELECT L, D, C, Dt, B, S, M, Bin, IIf(L > 20, L * 1.5, L) AS W, "
                        u"IIf(L > 20, 'т' & L, L) AS Tx, L + 0 AS P FROM T ORDER BY ID"_s;
    const auto rs = query(*session, sql);
    ASSERT_EQ(rs->rowCount(), kRows);
    EXPECT_EQ(rs->columns[8].type, adDouble);
    EXPECT_EQ(rs->columns[9].type, adVarWChar);
    EXPECT_EQ(rs->columns[10].type, adInteger);
    for (int i = 0; i < kRows; ++i) {
        SCOPED_TRACE(i);
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(rs->cell(i, c), valueOf(i, c)) << names[c].toStdString();
        const OleVariant l = valueOf(i, 0);
        // A Null L makes every computed column Null, so v is only used when L holds a value.
        const qint32 v = l.isNull() ? 0 : qint32(l.intValue());
        EXPECT_EQ(rs->cell(i, 8), l.isNull() ? l : OleVariant::fromR8(v > 20 ? v * 1.5 : v));
        EXPECT_EQ(rs->cell(i, 9),
                  l.isNull() ? l : OleVariant::fromString((v > 20 ? u"т"_s : u""_s) + QString::number(v)));
        EXPECT_EQ(rs->cell(i, 10), l.isNull() ? l : OleVariant::fromI4(v));
    }

    // Read again naming only some columns: the same columns, those cells and the computed ones as before,
    // every other cell Null.
    std::vector<ParamValue> none;
    // The third option names the columns to read, in any letter case: d, M and TX pick D, M and
    // Tx. The result must still keep all 11 columns with their names and types.
    const auto some = session->execute(sql, none, {0, {u"d"_s, u"M"_s, u"TX"_s}});
    ASSERT_EQ(some.size(), 1u);
    const Rowset &part = *some.front().rowset;
    ASSERT_EQ(part.rowCount(), kRows);
    ASSERT_EQ(part.columnCount(), rs->columnCount());
    for (int c = 0; c < 11; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(part.columns[size_t(c)].name, rs->columns[size_t(c)].name);
        EXPECT_EQ(part.columns[size_t(c)].type, rs->columns[size_t(c)].type);
        // Besides the named columns, the computed columns W and P still come back filled; only the
        // unnamed stored columns read as Null.
        const bool read = c == 1 || c == 6 || c >= 8;
        for (int i = 0; i < kRows; ++i)
            EXPECT_EQ(part.cell(i, c), read ? rs->cell(i, c) : OleVariant::null()) << i;
    }
}

// A whole-table read naming some columns gives the rows in the same order with the other cells Null, also over
// names holding quotes and with an index that would hold every column read.
TEST_F(JetProviderTest, AWholeTableReadOfSomeColumnsKeepsItsRowsAndOrder)
{
    // The table and one column hold a doubled quote in SQLite's quoting, so their names are Q"t
    // and a"b; Jet's brackets below quote Q"t without doubling.
    rawExec(path, uR"(CREATE TABLE "Q""t" (ID INTEGER PRIMARY KEY, "a""b" INTEGER, Nm VARCHAR(20), Z INTEGER))"_s);
    // The index on (Z, a"b) holds both columns the narrowed read names, and the rows must still
    // come in the table's own order.
    rawExec(path, uR"(CREATE INDEX QtZ ON "Q""t" (Z, "a""b"))"_s);
    QString rows;
    for (int i = 1; i <= 30; ++i)
        rows += uR"(INSERT INTO "Q""t" VALUES (%1, %2, 'n%1', %3);)"_s.arg(i).arg(i * 10).arg((i * 7) % 11);
    rawExec(path, rows);
    // The session is reopened because bare SQLite added the table after the fixture's session had
    // opened.
    session = openDb(path);
    const QString sql = uR"(SELECT * FROM [Q"t];)"_s;
    const auto all = query(*session, sql);
    std::vector<ParamValue> none;
    // The narrowing names use Jet's spelling, A"B in other letter case, not SQLite's doubled
    // quote.
    const auto some = session->execute(sql, none, {0, {u"Z"_s, u"A\"B"_s}});
    ASSERT_EQ(some.size(), 1u);
    const Rowset &part = *some.front().rowset;
    ASSERT_EQ(part.rowCount(), 30);
    ASSERT_EQ(part.columnCount(), 4);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(all->cell(i, 0), OleVariant::fromI4(i + 1));
        EXPECT_EQ(part.cell(i, 0), OleVariant::null());
        EXPECT_EQ(part.cell(i, 1), all->cell(i, 1));
        EXPECT_EQ(part.cell(i, 2), OleVariant::null());
        EXPECT_EQ(part.cell(i, 3), all->cell(i, 3));
    }
    // Every column again, after the narrowed read.
    const auto again = query(*session, sql);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(again->cell(i, 2), OleVariant::fromString(u"n%1"_s.arg(i + 1)));
}

TEST_F(JetProviderTest, StoredFormsFollowJet)
{
    // 0.1 + 0.2 is 0.30000000000000004 as a double; currency keeps four decimals, so it is stored
    // as 0.3000, raw 3000.
    run(*session, u"INSERT INTO T (B, C) VALUES (:B, :C)"_s,
        {param(u":B"_s, OleVariant::fromBool(true)), param(u":C"_s, OleVariant::fromR8(0.1 + 0.2))});
    // 2.00005 sits at the midpoint of the fourth decimal, between 2.0000 and 2.0001; the expected
    // raw 20000 is 2.0000, the even neighbour.
    run(*session, u"INSERT INTO T (B, C) VALUES (:B, :C)"_s,
        {param(u":B"_s, OleVariant::fromBool(false)), param(u":C"_s, OleVariant::fromR8(2.00005))});
    // Yes/No is stored -1/0 and currency keeps four decimals, seen from plain SQLite.
    rawExec(path, u"CREATE TABLE Check_ AS SELECT B, C FROM T"_s);
    const auto rs = query(*session, u"SELECT B, C FROM Check_ ORDER BY B"_s);
    ASSERT_EQ(rs->rowCount(), 2);
    EXPECT_EQ(rs->cell(0, 0).toDouble(), -1);
    EXPECT_EQ(rs->cell(1, 0).toDouble(), 0);
    const auto typed = query(*session, u"SELECT C FROM T ORDER BY ID"_s);
    EXPECT_EQ(typed->cell(0, 0), OleVariant::fromCurrency(Money::fromRaw(3000)));
    EXPECT_EQ(typed->cell(1, 0), OleVariant::fromCurrency(Money::fromRaw(20000))); // half to even
}

// A leading U+FEFF is a character of the text, not a byte-order mark: it reads back as written, also
// when a computed column carries the text.
TEST_F(JetProviderTest, TextsStartingWithZeroWidthNoBreakSpaceReadBackWhole)
{
    // The texts are a mark before a word, two marks before a letter and a mark alone, so a
    // stripped mark would show as a shorter or empty text.
    const QString texts[] = {u"\uFEFFкольцо"_s, u"\uFEFF\uFEFFx"_s, u"\uFEFF"_s};
    for (const QString &text : texts)
        run(*session, u"INSERT INTO T (S) VALUES (:S)"_s, {param(u":S"_s, OleVariant::fromString(text))});
    // S & '' makes a computed column, so each text passes through the handling of computed values
    // as well as of the stored column.
    const auto rs = query(*session, u"SELECT S, S & '' AS E FROM T ORDER BY ID"_s);
    ASSERT_EQ(rs->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(rs->cell(row, 0).toString(), texts[row]);
        EXPECT_EQ(rs->cell(row, 1).toString(), texts[row]);
    }
}

TEST_F(JetProviderTest, ForeignStorageClassesConvertOrGiveNull)
{
    // Bare SQLite stores these unconverted: texts in number, date and Yes/No columns and an
    // integer in the text column.
    rawExec(path, u"INSERT INTO T (L, D, C, Dt, B, S) VALUES ('12', 'x', '1,5', '2021-03-15', 'yes', 42)"_s);
    rawExec(path, u"INSERT INTO T (L, D, B) VALUES ('abc', X'00', 'maybe')"_s);
    const auto rs = query(*session, u"SELECT L, D, C, Dt, B, S FROM T ORDER BY ID"_s);
    ASSERT_EQ(rs->rowCount(), 2);
    // '12' converts to 12, 'x' cannot be a Double and reads Null, '1,5' takes the comma as decimal
    // sign, 1.5 or raw 15000, and the ISO text reads as a date.
    EXPECT_EQ(rs->cell(0, 0), OleVariant::fromI4(12));
    EXPECT_TRUE(rs->cell(0, 1).isNull());
    EXPECT_EQ(rs->cell(0, 2), OleVariant::fromCurrency(Money::fromRaw(15000)));
    EXPECT_EQ(rs->cell(0, 3), OleVariant::fromDate(oledate::fromDate(QDate(2021, 3, 15))));
    EXPECT_EQ(rs->cell(0, 4), OleVariant::fromBool(true));
    EXPECT_EQ(rs->cell(0, 5), OleVariant::fromString(u"42"_s));
    // 'abc', a one-byte blob and 'maybe' hold no value of their columns' types, so they read as
    // Null rather than raising.
    for (int c : {0, 1, 4})
        EXPECT_TRUE(rs->cell(1, c).isNull()) << c;
}

// A stored value the column's type cannot hold (written by another tool) is an error naming the column.
TEST_F(JetProviderTest, UnrepresentableStoredValuesRaiseNamingTheColumn)
{
    struct Case
    {
        const char *column;
        const char *value;
    };
    // 1e300 and -9e18 are past currency's range, 9e999 and -9e999 are read by SQLite as
    // infinities, and 3000000 is a day past the last one a date may hold.
    const Case cases[] = {{"C", "1e300"},  {"C", "9e999"},   {"C", "-9e18"},
                          {"Dt", "1e300"}, {"Dt", "-9e999"}, {"Dt", "3000000"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        // The table is emptied for each case, so the query meets only this case's row.
        rawExec(path, u"DELETE FROM T"_s);
        rawExec(path, u"INSERT INTO T (%1) VALUES (%2)"_s.arg(QLatin1String(c.column), QLatin1String(c.value)));
        // Bare SQLite stored the value without complaint, so the error must come from reading it.
        const Failure f = failureOf([&] { query(*session, u"SELECT ID, %1 FROM T"_s.arg(QLatin1String(c.column))); });
        EXPECT_TRUE(f.text.startsWith(u"Overflow"_s)) << f.text.toStdString();
        // The message must quote the column's name, for example 'C'.
        EXPECT_TRUE(f.text.contains(u"'%1'"_s.arg(QLatin1String(c.column)))) << f.text.toStdString();
    }
}

// A corrupt page met while reading raises the provider's error: neither a query nor a catalogue list
// ends quietly with the rows it read so far.
TEST_F(JetProviderTest, CorruptPagesRaiseInQueriesAndCatalogueReads)
{
    // The session is closed first, so no connection of the provider has the file open while its
    // pages are overwritten.
    session.reset();
    // The 400 default rows name table T and fill new pages of the provider's defaults table, which
    // the columns list for T is then expected to fail on; T's own pages are damaged next.
    damageNewPages(path,
                   "INSERT INTO __jet_defaults (table_name, column_name, jet_default) "
                   "VALUES ('T', 'c' || ?1, 'a long enough default text to fill the pages quickly')",
                   400);
    // Each row's M is a 500-digit zero-padded number, so 200 rows fill several new pages of T.
    damageNewPages(path, "INSERT INTO T (S, M) VALUES ('x', printf('%0500d', ?1))", 200);
    session = openDb(path, {}, adModeRead); // a damaged file is read, never written
    // The columns rowset is restricted by table name, the third restriction, to T.
    const Failure columns = failureOf([&] {
        session->openSchema(schemaGuid(adSchemaColumns), {OleVariant(), OleVariant(), OleVariant::fromString(u"T"_s)});
    });
    // Both reads must raise with SQLite's malformed text rather than return a shortened list.
    EXPECT_TRUE(columns.text.contains(u"malformed"_s)) << columns.text.toStdString();
    const Failure rows = failureOf([&] { query(*session, u"SELECT M FROM T"_s); });
    EXPECT_TRUE(rows.text.contains(u"malformed"_s)) << rows.text.toStdString();
}

// A damaged file is refused before a session could write to it, and nothing is written; reading it stays
// possible, and the full check names it damaged. The freelist spans two pages, so walking a sound one
// finds nothing.
TEST(JetDamage, ADamagedFileIsRefusedForWriting)
{
    QTemporaryDir dir;
    const QString sound = dir.filePath(u"sound.mdb"_s);
    jet::createDatabase(sound);
    rawExec(sound, kDataTable);
    rawExec(sound, u"INSERT INTO T (S) VALUES ('kept')"_s);
    // 1300 free pages are added; with 4096-byte pages one freelist trunk lists at most 1022 free
    // pages, so more than 1100 need a second trunk.
    damaged::addFreePages(sound, 1300);
    ASSERT_GT(damaged::pragmaOf(sound, "PRAGMA freelist_count"), 1100);
    // The sound file must open for writing, so each refusal below comes from the damage alone.
    EXPECT_NO_THROW(openDb(sound));
    const QString path = dir.filePath(u"damaged.mdb"_s);
    // Each damage goes onto a fresh copy of the sound file, so damages never add up.
    for (const damaged::Damage &d : damaged::freelistAndRootDamages()) {
        SCOPED_TRACE(d.name);
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(sound, path));
        d.apply(path, u"T"_s);
        // The whole file is kept before the refused open; comparing it afterwards shows the open
        // wrote nothing.
        const QByteArray bytes = damaged::read(path, 0, QFileInfo(path).size());
        const Failure f = failureOf([&] { openDb(path); });
        EXPECT_TRUE(f.text.startsWith(u"database disk image is malformed"_s)) << f.text.toStdString();
        EXPECT_EQ(damaged::read(path, 0, QFileInfo(path).size()), bytes);
        // Reading stays possible: a session in read mode opens the same damaged file.
        EXPECT_NO_THROW(openDb(path, {}, adModeRead));
        EXPECT_EQ(jet::checkIntegrity(path).state, jet::IntegrityReport::State::Damaged);
        // The checks that stay cheap on a file of any size find it without SQLite's quick check.
        sqlite3 *db = nullptr;
        // A read-only handle lets findDamage look at the file without any way of writing to it.
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const auto damage = jet::findDamage(db, path, 0);
        sqlite3_close(db);
        // The cheap checks must report the same malformed text the refused open gave.
        EXPECT_TRUE(damage && damage->startsWith(u"database disk image is malformed"_s));
    }
}

// Damage in a data page is found by the quick check a smaller file gets.
TEST_F(JetProviderTest, ADamagedDataPageIsRefusedForWriting)
{
    // The session is closed so the damage is written with no connection of the provider open.
    session.reset();
    damageNewPages(path, "INSERT INTO T (S, M) VALUES ('x', printf('%0500d', ?1))", 200);
    // Only T's data pages are damaged, and the open that may write must still be refused with
    // SQLite's malformed text.
    const Failure f = failureOf([&] { openDb(path); });
    EXPECT_TRUE(f.text.contains(u"malformed"_s)) << f.text.toStdString();
}

// --- the NOCASE collation's order ------------------------------------------------------------------

// Names as a client list holds them, typed in any letter case; in the order the list sorts them.
const QStringList kSortedNames = {u"smith"_s, u"Šimek"_s, u"абрамов"_s, u"Бобров"_s, u"Егоров"_s,
                                  u"Ежов"_s,  u"ёлкин"_s, u"Ёлкина"_s,  u"жуков"_s,  u"Яшин"_s};
// COUNTER makes ID the auto-number key; the index on Nm is the one whose order the collation tests
// look at.
const QString kNamesTable = u"CREATE TABLE C (ID COUNTER PRIMARY KEY, Nm TEXT(255))"_s;
const QString kNamesIndex = u"CREATE INDEX CNm ON C (Nm)"_s;

void insertNames(Session &s)
{
    // i-- > 0 tests the old value, so the body sees size - 1 down to 0 and the names go in in
    // reverse sorted order.
    for (qsizetype i = kSortedNames.size(); i-- > 0;) // against the order, so the table's is not the index's
        run(s, u"INSERT INTO C (Nm) VALUES (:n)"_s, {param(u"n"_s, OleVariant::fromString(kSortedNames.at(i)))});
}

QStringList namesInOrder(Session &s)
{
    QStringList out;
    // ORDER BY Nm sorts with the column's collation, so the list shows the order the text index
    // was built in.
    const auto rows = query(s, u"SELECT Nm FROM C ORDER BY Nm"_s);
    for (qsizetype i = 0; i < rows->rowCount(); ++i)
        out << rows->cell(i, 0).toString();
    return out;
}

// Counts rows equal to name under the column's collation, so a name typed in other letter case
// still matches.
qint64 countNamed(Session &s, const QString &name)
{
    const auto rows = query(s, u"SELECT Count(*) FROM C WHERE Nm = :n"_s,
                            {param(u"n"_s, OleVariant::fromString(name))});
    return rows->cell(0, 0).toInt64();
}

/// A file whose text index was built in the first order, ё after я, and that names no order: as files made
/// before the order changed are.
void makeFirstOrderFile(const QString &path)
{
    // Table and index are made through the provider, so the file records its order, which is then
    // deleted below.
    jet::createDatabase(path);
    {
        const auto s = openDb(path);
        run(*s, kNamesTable);
        run(*s, kNamesIndex);
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // The first order is installed before REINDEX NOCASE, so the index is rebuilt in code-point
    // order, where ё (U+0451) comes after я (U+044F).
    jet::installJetFunctions(db);
    jet::installCollation(db, jet::kCodePointOrder);
    // Deleting the collation row leaves the file naming no order, as files made before the change
    // do.
    ASSERT_EQ(
        sqlite3_exec(db, "REINDEX NOCASE; DELETE FROM __jet_info WHERE name = 'collation'", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

// Jet's index order is the client list's: ё right after е, letter case ignored; so a list read through the
// index needs no sort of its own.
TEST_F(JetProviderTest, TextIndexesOrderYoRightAfterYe)
{
    run(*session, kNamesTable);
    run(*session, kNamesIndex);
    insertNames(*session);
    // The names went in reversed, so matching kSortedNames shows the sort order: Latin names
    // first, then Cyrillic with ё right after е and letter case ignored.
    EXPECT_EQ(namesInOrder(*session), kSortedNames);
    // ЁЛКИН matches ёлкин and not Ёлкина: letter case is ignored but the whole text must match.
    EXPECT_EQ(countNamed(*session, u"ЁЛКИН"_s), 1);
}

// The full check compares texts as the provider does: a sound file with Cyrillic texts in an index is sound.
TEST_F(JetProviderTest, TheIntegrityCheckFindsASoundCyrillicIndexSound)
{
    run(*session, kNamesTable);
    run(*session, kNamesIndex);
    insertNames(*session);
    // The session is closed before the full check opens the file on its own.
    session.reset();
    const jet::IntegrityReport report = jet::checkIntegrity(path);
    EXPECT_EQ(report.state, jet::IntegrityReport::State::Sound) << report.problems.join(u'\n').toStdString();
}

// A file made before the order changed: a session that may write builds its text indexes again once and
// names the new order; one that may not reads in the file's own order, its index searches still finding
// every row; the full check finds the file sound either way.
TEST(JetCollation, AFileOfTheFirstOrderIsReindexedOnceOrReadInItsOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.mdb"_s);
    makeFirstOrderFile(path);
    {
        sqlite3 *db = nullptr;
        // The rows go in through a bare connection with the first order installed, so the index
        // stays consistent with the file's first order.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        jet::installJetFunctions(db);
        jet::installCollation(db, jet::kCodePointOrder);
        QString inserts;
        for (const QString &name : kSortedNames)
            inserts += u"INSERT INTO C (Nm) VALUES ('%1');"_s.arg(name);
        ASSERT_EQ(sqlite3_exec(db, inserts.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // The full check must judge the file by the order it was built in and find it sound.
    EXPECT_EQ(jet::checkIntegrity(path).state, jet::IntegrityReport::State::Sound);
    {
        // A reading session keeps the file's order: it finds ЁЛКИН through the index and lists
        // ёлкин and Ёлкина last, after Яшин.
        const auto readOnly = openDb(path, {}, adModeRead);
        EXPECT_EQ(countNamed(*readOnly, u"ЁЛКИН"_s), 1);
        QStringList firstOrder = kSortedNames;
        // Each move takes a name to the end; the second move puts Ёлкина after ёлкин, giving ...,
        // Яшин, ёлкин, Ёлкина.
        firstOrder.move(firstOrder.indexOf(u"ёлкин"_s), firstOrder.size() - 1);
        firstOrder.move(firstOrder.indexOf(u"Ёлкина"_s), firstOrder.size() - 1);
        EXPECT_EQ(namesInOrder(*readOnly), firstOrder);
    }
    {
        // A session that may write rebuilds the text indexes when it opens, so the same query now
        // gives the new order.
        const auto writer = openDb(path);
        EXPECT_EQ(countNamed(*writer, u"ЁЛКИН"_s), 1);
        EXPECT_EQ(namesInOrder(*writer), kSortedNames);
    }
    // The rebuild records the new order in __jet_info, so a later session reads in that order, as
    // the last session checks.
    EXPECT_EQ(damaged::pragmaOf(path, "SELECT value FROM __jet_info WHERE name = 'collation'"), jet::kRussianOrder);
    EXPECT_EQ(jet::checkIntegrity(path).state, jet::IntegrityReport::State::Sound);
    const auto again = openDb(path);
    EXPECT_EQ(namesInOrder(*again), kSortedNames);
}

// A password record that cannot be read is no missing password: the file is refused, read-only too.
TEST(JetDamage, AnUnreadablePasswordRecordRefusesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"p.mdb"_s);
    jet::createDatabase(path, u"secret"_s);
    const qint64 pageSize = damaged::pragmaOf(path, "PRAGMA page_size");
    // The whole root page of __jet_info is overwritten; rootPage counts pages from 1, hence the -
    // 1 before the byte offset.
    damaged::patch(path, (damaged::rootPage(path, u"__jet_info"_s) - 1) * pageSize, QByteArray(int(pageSize), '\x55'));
    // The mode that may write and the read mode must both refuse the file.
    for (const int mode : {int(adModeUnknown), int(adModeRead)}) {
        SCOPED_TRACE(mode);
        const Failure f = failureOf([&] { openDb(path, {}, mode); });
        EXPECT_TRUE(f.text.contains(u"malformed"_s)) << f.text.toStdString();
    }
}

// Messages name the real cause: a folder that does not exist is neither a missing file nor a file
// opened by another user.
TEST(JetOpen, MissingFolderIsNamedAsSuch)
{
    QTemporaryDir dir;
    // The folder in the path does not exist, so open and create must both say the path is not
    // valid.
    const QString inMissing = dir.filePath(u"no such folder/gmr.mdb"_s);
    const Failure open = failureOf([&] { openDb(inMissing); });
    EXPECT_TRUE(open.text.contains(u"is not a valid path"_s)) << open.text.toStdString();
    const Failure create = failureOf([&] { jet::createDatabase(inMissing); });
    EXPECT_TRUE(create.text.contains(u"is not a valid path"_s)) << create.text.toStdString();
}

// The message names the cause: a folder the journal cannot be made in is not a read-only file, and
// neither is a lock. (Permissions cannot be taken from a test running as root, so the codes are fed in.)
TEST(JetErrors, MessagesNameTheRealCause)
{
    const QString folder = u"Cannot update.  The folder of the database does not allow creating files; you need "
                           u"permission to write to it."_s;
    struct Case
    {
        const char *name;
        int rc;
        QString want;
    };
    // A journal that cannot be opened gets the folder text, not the read-only file text.
    const Case cases[] = {
        {"read-only folder", SQLITE_READONLY_DIRECTORY, folder},
        {"journal cannot be opened", SQLITE_CANTOPEN, folder},
        {"read-only file", SQLITE_READONLY, u"Cannot update.  Database or object is read-only."_s},
        {"locked", SQLITE_BUSY, u"Could not update; currently locked."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The codes are fed straight to mapSqliteError; the SQLite text passed with them does not
        // appear in any expected message.
        EXPECT_EQ(jet::mapSqliteError(c.rc, u"sqlite text"_s).message(), c.want);
    }
}

// Two seats that each read and then write in a transaction take turns: the second waits for the first
// instead of failing at once with "currently locked".
TEST_F(JetProviderTest, WritingTransactionsWaitForEachOther)
{
    // T holds one row with L = 0, and each seat adds 1 to it.
    run(*session, u"INSERT INTO T (L) VALUES (0)"_s);
    // Each seat reads L, keeps it in v through the pause, then writes v + 1; if both read before
    // either committed, one increment would be lost and L would end at 1.
    const auto increment = [&](Session &s, int pauseMs, const std::function<void()> &begun) {
        s.beginTransaction(0);
        begun();
        const qint64 v = query(s, u"SELECT L FROM T"_s)->cell(0, 0).toInt64();
        // The pause keeps this seat's transaction open while the other seat tries to begin its
        // own.
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        run(s, u"UPDATE T SET L = ?"_s, {param({}, OleVariant::fromI8(v + 1))});
        s.commit();
    };
    auto other = openDb(path);
    QString otherError;
    std::latch mineBegun(1); // the other seat starts once this one holds its transaction
    bool signalled = false;
    // std::exchange lets signal count the latch down only once, since it is called both inside the
    // transaction and after it, and a latch must not be counted below zero.
    const auto signal = [&] {
        if (!std::exchange(signalled, true))
            mineBegun.count_down();
    };
    // The other seat waits for the latch, so its transaction starts only after this seat has begun
    // its own.
    std::thread seat([&] {
        try {
            mineBegun.wait();
            increment(*other, 0, [] {});
        } catch (const OleError &e) {
            otherError = e.message();
        }
    });
    const Failure mine = failureOf([&] { increment(*session, 200, signal); });
    // If this seat's increment threw before begun ran, the latch would stay closed and join would
    // wait forever; this call opens it.
    signal(); // also when this seat failed before its transaction began
    seat.join();
    EXPECT_TRUE(mine.text.isEmpty()) << mine.text.toStdString();
    EXPECT_TRUE(otherError.isEmpty()) << otherError.toStdString();
    // L ends at 2 only if the seats took turns and neither failed.
    EXPECT_EQ(query(*session, u"SELECT L FROM T"_s)->cell(0, 0).toInt64(), 2);
}

TEST_F(JetProviderTest, ValuesAreCoercedByTheTargetColumn)
{
    const QString mismatch = u"Data type mismatch in criteria expression."_s;
    const QString tooSmall = u"The field is too small to accept the amount of data you attempted to add.  "
                             u"Try inserting or pasting less data."_s;
    struct Case
    {
        const char *name;
        const char *column;
        OleVariant in;
        OleVariant stored;
        QString error;
    };
    // Successful cases come first, then refused texts, a text too long and out-of-range money and
    // dates. For example, 2.5 into a Long stores 2 (half to even), and "12,3456" stores 12.3456,
    // raw 123456.
    const Case cases[] = {
        {"text to long", "L", OleVariant::fromString(u" 12 "_s), OleVariant::fromI4(12), {}},
        {"real to long rounds half even", "L", OleVariant::fromR8(2.5), OleVariant::fromI4(2), {}},
        {"comma decimal to double", "D", OleVariant::fromString(u"1,5"_s), OleVariant::fromR8(1.5), {}},
        {"text to currency",
         "C",
         OleVariant::fromString(u"12,3456"_s),
         OleVariant::fromCurrency(Money::fromRaw(123456)),
         {}},
        {"text to yes/no", "B", OleVariant::fromString(u"True"_s), OleVariant::fromBool(true), {}},
        {"number to yes/no", "B", OleVariant::fromI4(5), OleVariant::fromBool(true), {}},
        {"ISO text to date",
         "Dt",
         OleVariant::fromString(u"2021-03-15 14:05"_s),
         OleVariant::fromDate(oledate::fromDateTime(QDateTime(QDate(2021, 3, 15), QTime(14, 5)))),
         {}},
        {"number to text", "S", OleVariant::fromR8(1.5), OleVariant::fromString(u"1.5"_s), {}},
        {"Boolean to text", "S", OleVariant::fromBool(true), OleVariant::fromString(u"-1"_s), {}},
        {"letters to long", "L", OleVariant::fromString(u"abc"_s), {}, mismatch},
        {"letters to currency", "C", OleVariant::fromString(u"12 руб"_s), {}, mismatch},
        {"letters to yes/no", "B", OleVariant::fromString(u"maybe"_s), {}, mismatch},
        {"letters to date", "Dt", OleVariant::fromString(u"soon"_s), {}, mismatch},
        {"binary to long", "L", OleVariant::fromBytes("\x01"), {}, mismatch},
        {"text past its size", "S", OleVariant::fromString(u"12345678901"_s), {}, tooSmall},
        {"money past 64 bits", "C", OleVariant::fromR8(1e20), {}, u"Overflow"_s},
        {"integer past money", "C", OleVariant::fromI8(9'000'000'000'000'000'000), {}, u"Overflow"_s},
        {"infinite money", "C", OleVariant::fromR8(std::numeric_limits<double>::infinity()), {}, u"Overflow"_s},
        {"NaN money", "C", OleVariant::fromR8(std::numeric_limits<double>::quiet_NaN()), {}, u"Overflow"_s},
        {"day past 9999", "Dt", OleVariant::fromR8(1e300), {}, u"Overflow"_s},
        {"NaN day", "Dt", OleVariant::fromR8(std::numeric_limits<double>::quiet_NaN()), {}, u"Overflow"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString column = QString::fromLatin1(c.column);
        // The table is emptied once per case; the insert step leaves one row, and the update step
        // adds a row of its own to change.
        run(*session, u"DELETE FROM T"_s);
        // Each value is tried through an INSERT with a positional marker and through an UPDATE of
        // one row picked by :id.
        for (const QString &sql : {u"INSERT INTO T ("_s + column + u") VALUES (?)"_s,
                                   u"UPDATE T SET "_s + column + u" = ? WHERE ID = :id"_s}) {
            SCOPED_TRACE(sql.toStdString());
            if (sql.startsWith(u"UPDATE"_s))
                run(*session, u"INSERT INTO T (R) VALUES (0)"_s);
            // @@IDENTITY gives the ID of the row this session inserted last, which is the row the
            // UPDATE targets.
            const qint64 id = query(*session, u"SELECT @@IDENTITY"_s)->cell(0, 0).toInt64();
            const Failure f = failureOf([&] {
                // Both parameters go to both statements: the unnamed one binds ?, the one named id
                // binds :id, and the INSERT, which has no :id, still accepts the list.
                run(*session, sql, {param({}, c.in), param(u"id"_s, OleVariant::fromI8(id))});
            });
            EXPECT_EQ(f.text, c.error);
            // A refused conversion must carry the cannot-convert code as well as the text.
            if (c.error == mismatch) {
                EXPECT_EQ(f.code, kDbCantConvertValue);
            }
            if (!c.error.isEmpty())
                continue;
            // ORDER BY ID DESC puts the newest row, the one just written, first.
            const auto rs = query(*session, u"SELECT "_s + column + u" FROM T ORDER BY ID DESC"_s);
            ASSERT_GE(rs->rowCount(), 1);
            EXPECT_EQ(rs->cell(0, 0), c.stored);
        }
    }
}

TEST_F(JetProviderTest, LiteralOfTheWrongTypeIsRefusedAndNothingStays)
{
    run(*session, u"INSERT INTO T (L) VALUES (1)"_s);
    // Literals are checked like parameters: 'abc' into a Long and 'x' into a Double are refused,
    // and the earlier row keeps L = 1 and a Null D.
    const Failure insert = failureOf([&] { run(*session, u"INSERT INTO T (L) VALUES ('abc')"_s); });
    EXPECT_EQ(insert.text, u"Data type mismatch in criteria expression."_s);
    const Failure update = failureOf([&] { run(*session, u"UPDATE T SET D = 'x'"_s); });
    EXPECT_EQ(update.text, u"Data type mismatch in criteria expression."_s);
    const auto rs = query(*session, u"SELECT L, D FROM T"_s);
    ASSERT_EQ(rs->rowCount(), 1);
    EXPECT_EQ(rs->cell(0, 0), OleVariant::fromI4(1));
    EXPECT_TRUE(rs->cell(0, 1).isNull());
}

// Literals and expressions meet the same ranges parameters do, after SQLite's own arithmetic: a value
// too large for its column and an expression that overflowed are refused and the statement is undone,
// so every later read of the table still works.
TEST_F(JetProviderTest, ValuesOutsideTheColumnsRangeAreRefusedWhateverMadeThem)
{
    const QString tooLarge = u"Numeric field overflow."_s;
    const QString overflow = u"Overflow"_s;
    // Row 1 holds one value in each numeric column; every case writes to it and copies from it.
    run(*session, u"INSERT INTO T (L, D, C, Dt, B) VALUES (1, 1, 1, 45000, 0)"_s);
    struct Case
    {
        const char *column;
        const char *value;
        QString error;
    };
    // Currency holds 64-bit ten-thousandths, at most 922337203685477.5807, so 922337203685477 fits
    // and 922337203685478 does not. C * 1e15 with C = 1 is 1e15, too large. 2147483647.5 rounds
    // half to even to 2147483648, past the top of Long, while 2147483646.5 rounds to 2147483646.
    // 1e999 is an infinity and gives Overflow rather than the field text.
    const Case cases[] = {
        {"Dt", "Dt + 3000000", tooLarge},
        {"Dt", "1e300", tooLarge},
        {"Dt", "-1e10", tooLarge},
        {"Dt", "2958466", tooLarge}, // the first day after 9999
        {"C", "1e300", tooLarge},
        {"C", "C * 1e15", tooLarge},
        {"C", "922337203685478", tooLarge},
        {"C", "-922337203685478", tooLarge},
        {"L", "99999999999", tooLarge},
        {"L", "2147483647*2", tooLarge},
        {"L", "-2147483649", tooLarge},
        {"L", "2147483647.5", tooLarge}, // rounds to even, past the top
        {"L", "1e999", overflow},
        {"D", "1e300 * 1e300", overflow},
        {"D", "-1e300 * 1e300", overflow},
        {"B", "1e300 * 1e300", overflow},
        {"ID", "2147483648", tooLarge},
        // right at the edges the values are stored
        {"Dt", "2958465.5", {}},
        {"Dt", "-657434", {}},
        {"C", "922337203685477", {}},
        {"C", "-922337203685477.5", {}},
        {"L", "2147483647", {}},
        {"L", "-2147483648", {}},
        {"L", "2147483646.5", {}},
        {"D", "1e308", {}},
        {"B", "1e300", {}},
    };
    for (const Case &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        const QString value = QString::fromLatin1(c.value);
        const QString update = u"UPDATE T SET %1 = %2 WHERE ID = 1"_s.arg(column, value);
        SCOPED_TRACE(update.toStdString());
        // The table is read before the write, so a refused write can be shown to leave every cell
        // of row 1 as it was.
        const auto before = query(*session, u"SELECT * FROM T"_s);
        const Failure updated = failureOf([&] { run(*session, update); });
        EXPECT_EQ(updated.text, c.error);
        // ID gets no insert-select case; only the update of the counter to 2147483648 is tried.
        if (column != u"ID"_s) {
            const Failure inserted = failureOf(
                [&] { run(*session, u"INSERT INTO T (%1) SELECT %2 FROM T WHERE ID = 1"_s.arg(column, value)); });
            EXPECT_EQ(inserted.text, c.error);
        }
        // Every read of the table still works; a refused write left nothing behind.
        const Failure read = failureOf([&] {
            const auto after = query(*session, u"SELECT * FROM T"_s);
            if (!c.error.isEmpty()) {
                ASSERT_EQ(after->rowCount(), before->rowCount());
                for (qsizetype i = 0; i < after->columnCount(); ++i)
                    EXPECT_EQ(after->cell(0, i), before->cell(0, i)) << i;
            }
        });
        EXPECT_EQ(read.text, QString());
        // Successful cases add copied rows; deleting them leaves row 1 alone for the next case.
        run(*session, u"DELETE FROM T WHERE ID <> 1"_s);
    }
}

// A statement over many rows is undone whole when one of its rows overflows.
TEST_F(JetProviderTest, OverflowInALaterRowUndoesTheWholeStatement)
{
    // The rows hold 1, 3 and 2 in ID order; times 1000000000 the first gives 1e9, which fits a
    // Long, the second 3e9, which does not, so the statement fails after changing a row and must
    // undo it.
    for (int l : {1, 3, 2})
        run(*session, u"INSERT INTO T (L) VALUES (?)"_s, {param({}, OleVariant::fromI4(l))});
    // The transaction keeps the successful D update, so the check shows that only the failed
    // statements are undone.
    session->beginTransaction(0);
    run(*session, u"UPDATE T SET D = 7"_s);
    const Failure f = failureOf([&] { run(*session, u"UPDATE T SET L = L * 1000000000"_s); });
    EXPECT_EQ(f.text, u"Numeric field overflow."_s);
    const Failure copy = failureOf([&] { run(*session, u"INSERT INTO T (L) SELECT L * 1000000000 FROM T"_s); });
    EXPECT_EQ(copy.text, u"Numeric field overflow."_s);
    session->commit();
    const auto rs = query(*session, u"SELECT L, D FROM T ORDER BY ID"_s);
    ASSERT_EQ(rs->rowCount(), 3);
    for (qsizetype r = 0; r < 3; ++r) {
        EXPECT_EQ(rs->cell(r, 0).toInt64(), (std::array{1, 3, 2})[size_t(r)]);
        EXPECT_EQ(rs->cell(r, 1).toDouble(), 7.0); // the transaction's own earlier write stays
    }
}

// The auto-number is a Long too: the number after 2147483647 is not handed out.
TEST_F(JetProviderTest, AutoNumberStopsAtTheTopOfLong)
{
    // Giving ID 2147483646 explicitly puts the counter one below the top of Long, so the next
    // insert gets 2147483647.
    run(*session, u"INSERT INTO T (ID, L) VALUES (2147483646, 1)"_s);
    run(*session, u"INSERT INTO T (L) VALUES (2)"_s);
    EXPECT_EQ(query(*session, u"SELECT @@IDENTITY"_s)->cell(0, 0).toInt64(), 2147483647);
    const Failure f = failureOf([&] { run(*session, u"INSERT INTO T (L) VALUES (3)"_s); });
    EXPECT_EQ(f.text, u"Numeric field overflow."_s);
    // Moving an existing ID past the top is refused like the insert; the two rows keep their IDs.
    const Failure moved = failureOf([&] { run(*session, u"UPDATE T SET ID = ID + 1 WHERE L = 2"_s); });
    EXPECT_EQ(moved.text, u"Numeric field overflow."_s);
    const auto rs = query(*session, u"SELECT ID FROM T ORDER BY ID"_s);
    ASSERT_EQ(rs->rowCount(), 2);
    EXPECT_EQ(rs->cell(1, 0).toInt64(), 2147483647);
}

// A computed value that overflows is Jet's overflow, not a printed infinity.
TEST_F(JetProviderTest, OverflowingSelectExpressionsRaise)
{
    run(*session, u"INSERT INTO T (L, D) VALUES (1, 1e300)"_s);
    // Each text makes an infinite double: 1e999 and 1e400 as literals, D * D as 1e600; even a
    // comparison in WHERE raises.
    for (const QString &sql : {u"SELECT 1e999"_s, u"SELECT -1e999 FROM T"_s, u"SELECT D * D FROM T"_s,
                               u"SELECT L FROM T WHERE D < 1e400"_s}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(failureOf([&] { query(*session, sql); }).text, u"Overflow"_s);
    }
    // An underflow is no overflow: 1e-999 reads as 0, and 1e301 is still finite.
    EXPECT_EQ(query(*session, u"SELECT 1e-999"_s)->cell(0, 0).toDouble(), 0.0);
    EXPECT_EQ(query(*session, u"SELECT D * 10 FROM T"_s)->cell(0, 0).toDouble(), 1e301);
}

TEST_F(JetProviderTest, RequiredColumnAndUnknownNames)
{
    // Binding Null to the required R names the field as table.column and carries the
    // integrity-violation code.
    const Failure required = failureOf(
        [&] { run(*session, u"INSERT INTO T (L, R) VALUES (1, :r)"_s, {param(u":r"_s, OleVariant::null())}); });
    EXPECT_EQ(required.text, u"You must enter a value in the 'T.R' field."_s);
    EXPECT_EQ(required.code, kDbIntegrityViolation);

    const Failure table = failureOf([&] { query(*session, u"SELECT * FROM Nowhere"_s); });
    EXPECT_EQ(table.text, u"The Microsoft Jet database engine cannot find the input table or query 'Nowhere'.  "
                          u"Make sure it exists and that its name is spelled correctly."_s);
    EXPECT_EQ(table.code, kDbNoTable);
    // An unknown column is taken as a parameter with no value, so the message is the
    // missing-parameter one.
    const Failure column = failureOf([&] { query(*session, u"SELECT Nothing FROM T"_s); });
    EXPECT_EQ(column.text, u"No value given for one or more required parameters."_s);
}

// A Jet text names the database's own tables and queries only. SQLite's catalogue and sequences, its
// table-valued functions and virtual tables, and the provider's own tables are unknown names to it, and
// a refused text changes nothing: the password hash and the next auto-number stay.
TEST(JetTables, OnlyTheDatabasesOwnTablesAndQueriesAreNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"locked.mdb"_s);
    jet::createDatabase(path, u"pw"_s);
    rawExec(path, kDataTable);
    // A view made by bare SQLite must answer as a query named Q.
    rawExec(path, u"CREATE VIEW Q AS SELECT L FROM T"_s);
    const auto session = openDb(path, u"pw"_s);
    run(*session, u"INSERT INTO T (L) VALUES (1)"_s);
    const auto unknown = [](const char *name) {
        return u"The Microsoft Jet database engine cannot find the input table or query '%1'.  Make sure it "
               u"exists and that its name is spelled correctly."_s.arg(QLatin1StringView(name));
    };
    struct Case
    {
        const char *sql;
        const char *name;
    };
    const Case cases[] = {
        {"SELECT * FROM sqlite_master", "sqlite_master"},
        {"SELECT sql FROM [sqlite_schema]", "sqlite_schema"},
        {"SELECT * FROM sqlite_temp_master", "sqlite_temp_master"},
        {"SELECT * FROM SQLITE_SEQUENCE", "SQLITE_SEQUENCE"},
        {"SELECT * FROM pragma_database_list", "pragma_database_list"},
        {"SELECT * FROM pragma_table_info", "pragma_table_info"},
        {"SELECT * FROM dbstat", "dbstat"},
        {"SELECT * FROM json_each", "json_each"},
        {"SELECT L FROM T WHERE L IN (SELECT [seq] FROM sqlite_sequence)", "sqlite_sequence"},
        {"SELECT T.L FROM T INNER JOIN __jet_defaults AS d ON T.S = d.table_name", "__jet_defaults"},
        {"SELECT * FROM (SELECT [value] FROM __jet_info)", "__jet_info"},
        {"UPDATE sqlite_sequence SET [seq] = 2147483647", "sqlite_sequence"},
        {"INSERT INTO sqlite_sequence ([name], [seq]) VALUES ('T', 5)", "sqlite_sequence"},
        {"DELETE FROM __jet_info", "__jet_info"},
        {"DELETE FROM [__JET_INFO] WHERE [name] = 'password'", "__JET_INFO"},
        {"UPDATE __jet_info SET [value] = 'x'", "__jet_info"},
        {"DROP TABLE __jet_info", "__jet_info"},
        {"ALTER TABLE __jet_info ADD COLUMN z LONG", "__jet_info"},
        {"CREATE INDEX ByValue ON __jet_info ([value])", "__jet_info"},
        {"SELECT * INTO Copy FROM __jet_info", "__jet_info"},
        {"CREATE TABLE X (A TEXT(64) REFERENCES __jet_info ([name]))", "__jet_info"},
        {"INSERT INTO T (L) SELECT [seq] FROM sqlite_sequence", "sqlite_sequence"},
        {"SELECT * FROM Nowhere", "Nowhere"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const Failure f = failureOf([&] { run(*session, QString::fromLatin1(c.sql)); });
        EXPECT_EQ(f.text, unknown(c.name));
        EXPECT_EQ(f.code, kDbNoTable);
    }
    // A new table whose name starts with __jet is refused with the invalid-name text, not the
    // unknown-table one.
    const Failure created = failureOf([&] { run(*session, u"CREATE TABLE __jet_more (A LONG)"_s); });
    EXPECT_EQ(created.text, u"'__jet_more' is not a valid name.  Make sure that it does not include invalid "
                            u"characters or punctuation and that it is not too long."_s);

    // The database's own tables and queries, one made by another tool just now, still answer, and a new
    // table may refer to itself.
    run(*session, u"CREATE TABLE Tree (ID COUNTER PRIMARY KEY, Up LONG REFERENCES Tree (ID))"_s);
    // Later is made after the session opened, and the lower-case bracketed name must still find
    // it.
    rawExec(path, u"CREATE TABLE Later (A INTEGER)"_s);
    EXPECT_EQ(query(*session, u"SELECT * FROM Q"_s)->rowCount(), 1);
    EXPECT_EQ(query(*session, u"SELECT A FROM [later]"_s)->rowCount(), 0);
    run(*session, u"INSERT INTO T (L) VALUES (2)"_s);
    // @@IDENTITY is 2 because the refused UPDATE of sqlite_sequence to 2147483647 changed nothing.
    EXPECT_EQ(query(*session, u"SELECT @@IDENTITY"_s)->cell(0, 0).toInt64(), 2);
    // The password record survived the refused deletes: without the password the file still
    // refuses, with it the file opens.
    EXPECT_EQ(failureOf([&] { openDb(path); }).text, u"Not a valid password."_s);
    EXPECT_EQ(failureOf([&] { openDb(path, u"pw"_s); }).text, QString());
}

TEST_F(JetProviderTest, IdentityIsPerConnection)
{
    const auto other = openDb(path);
    // Before this session inserts anything, @@IDENTITY reads 0.
    EXPECT_EQ(query(*session, u"SELECT @@IDENTITY"_s)->cell(0, 0).toInt64(), 0);
    run(*session, u"INSERT INTO T (L) VALUES (1)"_s);
    run(*other, u"INSERT INTO T (L) VALUES (2)"_s);
    run(*other, u"INSERT INTO T (L) VALUES (3)"_s);
    const auto mine = query(*session, u"SELECT @@IDENTITY"_s);
    ASSERT_EQ(mine->rowCount(), 1);
    ASSERT_EQ(mine->columnCount(), 1);
    EXPECT_EQ(mine->columns[0].type, adInteger);
    // This session's last insert got ID 1; the other session's inserts of 2 and 3 leave it at 1,
    // and the other session's own identity is 3.
    EXPECT_EQ(mine->cell(0, 0), OleVariant::fromI4(1));
    EXPECT_EQ(query(*other, u"SELECT @@IDENTITY"_s)->cell(0, 0), OleVariant::fromI4(3));
    // A deleted key is never handed out again.
    run(*session, u"DELETE FROM T"_s);
    run(*session, u"INSERT INTO T (L) VALUES (4)"_s);
    // IDs 1 to 3 were handed out, so after deleting every row the next insert gets 4, not 1.
    EXPECT_EQ(query(*session, u"SELECT @@IDENTITY"_s)->cell(0, 0), OleVariant::fromI4(4));
}

// --- execution -----------------------------------------------------------------------------------

TEST_F(JetProviderTest, ParametersBindByNameThenPosition)
{
    // The rows are (1, s1), (2, s2) and (3, s3).
    for (int i = 1; i <= 3; ++i)
        run(*session, u"INSERT INTO T (L, S) VALUES (?, ?)"_s,
            {param({}, OleVariant::fromI4(i)), param({}, OleVariant::fromString(u"s"_s + QString::number(i)))});
    struct Case
    {
        const char *name;
        QString sql;
        std::vector<ParamValue> params;
        qsizetype rows;
    };
    // The repeated name bound to 2 selects L = 2 or L + 1 = 2, rows 2 and 1. Unnamed values fill
    // :a and :b by position, so 1 < L < 3 keeps row 2. A Null parameter equals nothing, giving 0
    // rows.
    const Case cases[] = {
        {"repeated name, one value",
         u"SELECT L FROM T WHERE L = :DBC_ADO_Param_0 OR L + 1 = :DBC_ADO_Param_0"_s,
         {param(u":DBC_ADO_Param_0"_s, OleVariant::fromI4(2))},
         2},
        {"names out of order",
         u"SELECT L FROM T WHERE L >= :lo AND L <= :hi"_s,
         {param(u":hi"_s, OleVariant::fromI4(2)), param(u":lo"_s, OleVariant::fromI4(2))},
         1},
        {"name without colon, other case",
         u"SELECT L FROM T WHERE S = :pS"_s,
         {param(u"ps"_s, OleVariant::fromString(u"s3"_s))},
         1},
        {"unnamed values by position",
         u"SELECT L FROM T WHERE L > :a AND L < :b"_s,
         {param({}, OleVariant::fromI4(1)), param({}, OleVariant::fromI4(3))},
         1},
        {"positional markers",
         u"SELECT L FROM T WHERE L > ? AND S <> ?"_s,
         {param({}, OleVariant::fromI4(0)), param({}, OleVariant::fromString(u"s1"_s))},
         2},
        {"Null compares as nothing", u"SELECT L FROM T WHERE L = :p"_s, {param(u":p"_s, OleVariant::null())}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(query(*session, c.sql, c.params)->rowCount(), c.rows);
    }
    const QString missing = u"No value given for one or more required parameters."_s;
    // Missing means no values, :b absent, or :b bound to an empty variant; only an explicit Null
    // counts as a value, as the last case above shows.
    const std::vector<std::vector<ParamValue>> unbound = {
        {},
        {param(u":a"_s, OleVariant::fromI4(1))},
        {param(u":a"_s, OleVariant::fromI4(1)), param(u":b"_s, OleVariant())},
    };
    for (const auto &params : unbound) {
        const Failure f = failureOf([&] { query(*session, u"SELECT L FROM T WHERE L > :a AND L < :b"_s, params); });
        EXPECT_EQ(f.text, missing);
        EXPECT_EQ(f.code, kDbParamNotOptional);
    }
    // :x appears three times but is described once, and ? adds one unnamed parameter, so two in
    // all, typed as variant input.
    const auto described = session->describeParameters(u"SELECT L FROM T WHERE L = :x OR D = :x OR S = ?"_s, adCmdText);
    ASSERT_EQ(described.size(), 2u);
    EXPECT_EQ(described[0].name, u":x"_s);
    EXPECT_EQ(described[1].name, u""_s);
    EXPECT_EQ(described[0].type, adVariant);
    EXPECT_EQ(described[0].flags, quint32(dbParamFlagsIsInput));
}

TEST_F(JetProviderTest, RowsAffectedAndMaxRecords)
{
    for (int i = 0; i < 5; ++i)
        run(*session, u"INSERT INTO T (L) VALUES (?)"_s, {param({}, OleVariant::fromI4(i))});
    // L holds 0 to 4: L >= 2 updates 3 rows, L = 0 deletes 1, and a SELECT reports -1.
    EXPECT_EQ(run(*session, u"UPDATE T SET D = 1 WHERE L >= 2"_s), 3);
    EXPECT_EQ(run(*session, u"DELETE FROM T WHERE L = 0"_s), 1);
    EXPECT_EQ(run(*session, u"SELECT * FROM T"_s), -1);
    // maxRecords 2 stops the ordered read after two rows.
    EXPECT_EQ(query(*session, u"SELECT L FROM T ORDER BY L"_s, {}, 2)->rowCount(), 2);
}

TEST_F(JetProviderTest, ComputedColumnsGetTheirTypeFromValuesAndBaseColumns)
{
    // C holds 2.5 and 0.25, Dt 44000.5 and 44001, L 1 and 2.
    run(*session, u"INSERT INTO T (L, C, Dt) VALUES (1, 2.5, 44000.5)"_s);
    run(*session, u"INSERT INTO T (L, C, Dt) VALUES (2, 0.25, 44001)"_s);
    const auto rs = query(*session, u"SELECT Count(*) AS N, Sum(C) AS SC, Max(Dt) AS MD, Sum(L) * 1.5 AS X, "
                                    u"'a' & Max(L) AS Tx, Nz(Min(C), 0) AS MC FROM T"_s);
    ASSERT_EQ(rs->rowCount(), 1);
    struct Case
    {
        const char *column;
        DataType type;
        OleVariant value;
    };
    // Sum(C) is 2.75, raw 27500, still currency; Max(Dt) 44001 is a date; Sum(L) * 1.5 = 3 * 1.5 =
    // 4.5 is a Double; 'a' & 2 is "a2"; Nz(Min(C), 0) is 0.25, raw 2500, still currency.
    const Case cases[] = {
        {"N", adInteger, OleVariant::fromI4(2)},
        {"SC", adCurrency, OleVariant::fromCurrency(Money::fromRaw(27500))},
        {"MD", adDate, OleVariant::fromDate(44001)},
        {"X", adDouble, OleVariant::fromR8(4.5)},
        {"Tx", adVarWChar, OleVariant::fromString(u"a2"_s)},
        {"MC", adCurrency, OleVariant::fromCurrency(Money::fromRaw(2500))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const qsizetype i = columnIndex(*rs, QString::fromLatin1(c.column));
        EXPECT_EQ(rs->columns[size_t(i)].type, c.type);
        EXPECT_EQ(rs->cell(0, i), c.value);
        // Computed columns are flagged as may-write-unknown, not writable, and have no base
        // column.
        EXPECT_NE(rs->columns[size_t(i)].flags & dbColumnFlagWriteUnknown, 0u);
        EXPECT_EQ(rs->columns[size_t(i)].flags & dbColumnFlagWrite, 0u);
        EXPECT_TRUE(property(rs->columns[size_t(i)], u"BASECOLUMNNAME"_s)->isNull());
    }
}

// Jet types date functions, #date# literals, a date column moved by a number and a date parameter as
// Date; a difference of two dates and arithmetic on other columns stay numbers.
TEST_F(JetProviderTest, ComputedDatesKeepTheDateType)
{
    run(*session, u"INSERT INTO T (L, D, Dt) VALUES (1, 2.5, 44000.5)"_s);
    struct Case
    {
        const char *name;
        QString expr;
        DataType type;
    };
    const Case cases[] = {
        {"DateAdd", u"DateAdd('d', 1, Dt)"_s, adDate},
        {"DateSerial", u"DateSerial(2024, 1, 31)"_s, adDate},
        {"DateValue", u"DateValue('2024-01-31')"_s, adDate},
        {"CDate", u"CDate(45000)"_s, adDate},
        {"Date()", u"Date()"_s, adDate},
        {"Now()", u"Now()"_s, adDate},
        {"column plus a number", u"Dt + 1"_s, adDate},
        {"number plus a column", u"1 + Dt"_s, adDate},
        {"column minus a number", u"Dt - 1"_s, adDate},
        {"date literal", u"#2024-01-31#"_s, adDate},
        {"date parameter", u"?"_s, adDate},
        {"date parameter plus a number", u"? + 1"_s, adDate},
        {"two dates apart", u"Dt - DateSerial(2020, 1, 1)"_s, adDouble},
        {"a number column plus a number", u"D + 1"_s, adDouble},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets the same date parameter, 44000.25, whether or not its text has a ?; the
        // last check, with a Double bound, shows the type follows the bound value.
        const auto rs = query(*session, u"SELECT "_s + c.expr + u" AS X FROM T"_s,
                              {param({}, OleVariant::fromDate(44000.25))});
        ASSERT_EQ(rs->rowCount(), 1);
        EXPECT_EQ(rs->columns[0].type, c.type);
        // The cell's variant type must agree with the column type: a vtDate value exactly when the
        // column is adDate.
        EXPECT_EQ(rs->cell(0, 0).type() == vtDate, c.type == adDate);
    }
    // The same text with a number bound instead of a date gives a number.
    const auto rs = query(*session, u"SELECT ? AS X FROM T"_s, {param({}, OleVariant::fromR8(2.5))});
    EXPECT_NE(rs->columns[0].type, adDate);
}

TEST_F(JetProviderTest, StarColumnsKeepTheirNamesAcrossParenthesisedJoins)
{
    run(*session, u"CREATE TABLE A (AID COUNTER PRIMARY KEY, L LONG, Nm TEXT(50))"_s);
    run(*session, u"CREATE TABLE B (BID COUNTER PRIMARY KEY, A LONG, L LONG, Nm TEXT(50))"_s);
    run(*session, u"INSERT INTO B (A, L, Nm) VALUES (1, 7, 'b')"_s);
    // B.* across a right join nested in parentheses must name B's columns plainly.
    const auto star = query(*session, u"SELECT B.* FROM A RIGHT JOIN (T RIGHT JOIN B ON T.ID = B.L) ON A.AID = B.A"_s);
    QStringList names;
    for (const ColumnInfo &c : star->columns)
        names << c.name;
    EXPECT_EQ(names, (QStringList{u"BID"_s, u"A"_s, u"L"_s, u"Nm"_s}));
    // Where two result columns would share a name, each is named after its table.
    const auto both = query(*session, u"SELECT A.*, B.* FROM A RIGHT JOIN B ON A.AID = B.A"_s);
    names.clear();
    for (const ColumnInfo &c : both->columns)
        names << c.name;
    // L and Nm occur in both tables and get table prefixes; AID, BID and B's A occur once and keep
    // plain names.
    EXPECT_EQ(names, (QStringList{u"AID"_s, u"A.L"_s, u"A.Nm"_s, u"BID"_s, u"A"_s, u"B.L"_s, u"B.Nm"_s}));
}

TEST_F(JetProviderTest, TransactionsNestAndRollBack)
{
    session->beginTransaction(adXactReadCommitted);
    run(*session, u"INSERT INTO T (L) VALUES (1)"_s);
    // The nested begin opens an inner level; its rollback undoes only the insert of 2, and the
    // outer commit keeps 1.
    session->beginTransaction(adXactReadCommitted);
    run(*session, u"INSERT INTO T (L) VALUES (2)"_s);
    session->rollback();
    session->commit();
    session->beginTransaction(adXactReadCommitted);
    run(*session, u"INSERT INTO T (L) VALUES (3)"_s);
    session->rollback();
    // A new session reads the file, so the check sees only committed rows.
    const auto rs = query(*openDb(path), u"SELECT L FROM T"_s);
    ASSERT_EQ(rs->rowCount(), 1);
    EXPECT_EQ(rs->cell(0, 0), OleVariant::fromI4(1));

    EXPECT_EQ(failureOf([&] { session->commit(); }).text, u"No transaction is active."_s);
    // kMaxTransactionLevel begins succeed and the next one is refused; the rollbacks then leave
    // the session with no transaction.
    for (int i = 0; i < jet::JetSession::kMaxTransactionLevel; ++i)
        session->beginTransaction(adXactReadCommitted);
    EXPECT_FALSE(failureOf([&] { session->beginTransaction(adXactReadCommitted); }).text.isEmpty());
    for (int i = 0; i < jet::JetSession::kMaxTransactionLevel; ++i)
        session->rollback();
}

// --- schema --------------------------------------------------------------------------------------

struct SchemaCase
{
    const char *name;
    Schema schema;
    std::vector<OleVariant> restrictions;
    QString column;
    QStringList values;
};

TEST_F(JetProviderTest, SchemaRowsetsHonourRestrictionsAsValues)
{
    // O'Brien has a quote in its name and a two-column primary key; ByS is a unique index on S
    // descending, then L.
    rawExec(path, u"CREATE TABLE \"O'Brien\" (X INTEGER NOT NULL, Y VARCHAR(20), PRIMARY KEY (X, Y))"_s);
    rawExec(path, u"CREATE UNIQUE INDEX ByS ON T (S DESC, L)"_s);
    // A default-constructed value leaves its restriction position open.
    const OleVariant any;
    auto s = [](const QString &v) { return OleVariant::fromString(v); };
    // Restrictions are positional: catalog, schema, table name, then table type for tables or
    // column name for columns; for indexes the third is the index name and the fifth the table
    // name. A value holding a quote or SQL is matched as a name, so "x' OR '1'='1" finds no table.
    const SchemaCase cases[] = {
        {"all tables",
         adSchemaTables,
         {},
         u"TABLE_NAME"_s,
         {u"__jet_defaults"_s, u"__jet_info"_s, u"sqlite_sequence"_s, u"O'Brien"_s, u"T"_s}},
        {"user tables", adSchemaTables, {any, any, any, s(u"TABLE"_s)}, u"TABLE_NAME"_s, {u"O'Brien"_s, u"T"_s}},
        {"table types", adSchemaTables, {any, any, s(u"__JET_INFO"_s)}, u"TABLE_TYPE"_s, {u"SYSTEM TABLE"_s}},
        {"name with a quote", adSchemaTables, {any, any, s(u"o'brien"_s)}, u"TABLE_NAME"_s, {u"O'Brien"_s}},
        {"injection is a name", adSchemaTables, {any, any, s(u"x' OR '1'='1"_s)}, u"TABLE_NAME"_s, {}},
        {"catalog restricts all away", adSchemaTables, {s(u"db"_s)}, u"TABLE_NAME"_s, {}},
        {"columns in order", adSchemaColumns, {any, any, s(u"O'Brien"_s)}, u"COLUMN_NAME"_s, {u"X"_s, u"Y"_s}},
        {"one column", adSchemaColumns, {any, any, s(u"t"_s), s(u"dt"_s)}, u"COLUMN_NAME"_s, {u"Dt"_s}},
        {"primary key", adSchemaPrimaryKeys, {any, any, s(u"O'Brien"_s)}, u"COLUMN_NAME"_s, {u"X"_s, u"Y"_s}},
        {"counter key", adSchemaPrimaryKeys, {any, any, s(u"T"_s)}, u"PK_NAME"_s, {u"PrimaryKey"_s}},
        {"indexes",
         adSchemaIndexes,
         {any, any, any, any, s(u"T"_s)},
         u"INDEX_NAME"_s,
         {u"ByS"_s, u"ByS"_s, u"PrimaryKey"_s}},
        {"index by name", adSchemaIndexes, {any, any, s(u"bys"_s)}, u"COLUMN_NAME"_s, {u"S"_s, u"L"_s}},
        {"foreign keys", adSchemaForeignKeys, {}, u"FK_NAME"_s, {}},
        {"procedures", adSchemaProcedures, {}, u"PROCEDURE_NAME"_s, {}},
        {"currency type", adSchemaProviderTypes, {OleVariant::fromI4(adCurrency)}, u"TYPE_NAME"_s, {u"Currency"_s}},
    };
    for (const SchemaCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto rs = session->openSchema(schemaGuid(c.schema), c.restrictions);
        ASSERT_TRUE(rs);
        const qsizetype column = columnIndex(*rs, c.column);
        QStringList got;
        for (qsizetype r = 0; r < rs->rowCount(); ++r)
            got << rs->cell(r, column).toString();
        EXPECT_EQ(got, c.values);
    }
    // Seven schemas are supported; views are not among them, and asking for them raises.
    const auto supported = session->supportedSchemas();
    EXPECT_EQ(supported.size(), 7u);
    EXPECT_FALSE(failureOf([&] { session->openSchema(schemaGuid(adSchemaViews), {}); }).text.isEmpty());
}

TEST_F(JetProviderTest, ColumnsRowsetDescribesJetTypesAndDefaults)
{
    // Defaults are written in Jet syntax: a double-quoted text, True, 0 and a #date# literal.
    run(*session, u"CREATE TABLE Dflt (K COUNTER PRIMARY KEY, Nm TEXT(40) DEFAULT \"abc\", Flag YESNO DEFAULT True, "
                  u"Amt CURRENCY DEFAULT 0, Dt DATETIME DEFAULT #3/15/2021#)"_s);
    const auto rs = session->openSchema(schemaGuid(adSchemaColumns),
                                        {OleVariant(), OleVariant(), OleVariant::fromString(u"Dflt"_s)});
    ASSERT_EQ(rs->rowCount(), 5);
    struct Case
    {
        const char *column;
        DataType type;
        OleVariant maxLength;
        bool nullable;
        OleVariant dflt;
    };
    // COLUMN_DEFAULT keeps each default as written, quotes and # included, and the counter has
    // none; only the text column has a maximum length.
    const Case cases[] = {
        {"K", adInteger, OleVariant::null(), false, OleVariant::null()},
        {"Nm", adVarWChar, OleVariant::fromUI4(40), true, OleVariant::fromString(u"\"abc\""_s)},
        {"Flag", adBoolean, OleVariant::null(), true, OleVariant::fromString(u"True"_s)},
        {"Amt", adCurrency, OleVariant::null(), true, OleVariant::fromString(u"0"_s)},
        {"Dt", adDate, OleVariant::null(), true, OleVariant::fromString(u"#3/15/2021#"_s)},
    };
    const qsizetype name = columnIndex(*rs, u"COLUMN_NAME"_s);
    for (qsizetype r = 0; r < rs->rowCount(); ++r) {
        // Rows are expected in ordinal order, so row r is checked against case r.
        const Case &c = cases[r];
        SCOPED_TRACE(c.column);
        EXPECT_EQ(rs->cell(r, name).toString(), QString::fromLatin1(c.column));
        EXPECT_EQ(rs->cell(r, columnIndex(*rs, u"DATA_TYPE"_s)).toInt64(), c.type);
        EXPECT_EQ(rs->cell(r, columnIndex(*rs, u"ORDINAL_POSITION"_s)).toInt64(), r + 1);
        EXPECT_EQ(rs->cell(r, columnIndex(*rs, u"CHARACTER_MAXIMUM_LENGTH"_s)), c.maxLength);
        EXPECT_EQ(rs->cell(r, columnIndex(*rs, u"IS_NULLABLE"_s)).boolValue(), c.nullable);
        EXPECT_EQ(rs->cell(r, columnIndex(*rs, u"COLUMN_DEFAULT"_s)), c.dflt);
        EXPECT_EQ(rs->cell(r, columnIndex(*rs, u"COLUMN_HASDEFAULT"_s)).boolValue(), !c.dflt.isNull());
    }
    // The defaults also apply, and a dropped table leaves no default behind.
    run(*session, u"INSERT INTO Dflt (Amt) VALUES (1)"_s);
    const auto row = query(*session, u"SELECT Nm, Flag, Dt FROM Dflt"_s);
    EXPECT_EQ(row->cell(0, 0), OleVariant::fromString(u"abc"_s));
    EXPECT_EQ(row->cell(0, 1), OleVariant::fromBool(true));
    EXPECT_EQ(row->cell(0, 2), OleVariant::fromDate(oledate::fromDate(QDate(2021, 3, 15))));
    // Dropping Dflt and making a new Dflt with no default shows the old default went with the
    // table.
    run(*session, u"DROP TABLE Dflt"_s);
    run(*session, u"CREATE TABLE Dflt (Nm TEXT(40))"_s);
    const auto after = session->openSchema(schemaGuid(adSchemaColumns),
                                           {OleVariant(), OleVariant(), OleVariant::fromString(u"Dflt"_s)});
    EXPECT_TRUE(after->cell(0, columnIndex(*after, u"COLUMN_DEFAULT"_s)).isNull());
}

} // namespace

// --- values Jet refuses or converts ----------------------------------------------------------------

// /, \ and Mod by zero raise Jet's error wherever they stand (SQLite would give Null), and a write
// that divides by zero stores nothing; a Null operand still gives Null.
TEST_F(JetProviderTest, DivisionByZeroIsRefused)
{
    run(*session, u"INSERT INTO T (L, D) VALUES (5, 2)"_s);
    run(*session, u"INSERT INTO T (L, D) VALUES (7, 0)"_s);
    const QString byZero = u"Division by zero."_s;
    for (const QString &sql : {u"SELECT 1/0"_s, u"SELECT 5 \\ 0"_s, u"SELECT 5 Mod 0"_s, u"SELECT 1 / 0.0"_s,
                               u"SELECT 5 \\ 0.4"_s, u"SELECT 5 Mod -0.5"_s, u"SELECT L / D FROM T"_s,
                               u"SELECT L FROM T WHERE L Mod D = 1"_s, u"SELECT 1 / '0'"_s}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(failureOf([&] { query(*session, sql); }).text, byZero);
    }
    // Writes that divide by zero are refused too; the row (7, 0) supplies the zero divisor in D.
    for (const QString &sql :
         {u"UPDATE T SET L = 1/0"_s, u"UPDATE T SET D = L \\ D"_s, u"INSERT INTO T (L) SELECT L Mod D FROM T"_s}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(failureOf([&] { run(*session, sql); }).text, byZero);
    }
    // The refused writes left both rows as they were.
    const auto rs = query(*session, u"SELECT L, D FROM T ORDER BY ID"_s);
    ASSERT_EQ(rs->rowCount(), 2);
    EXPECT_EQ(rs->cell(0, 0), OleVariant::fromI4(5));
    EXPECT_EQ(rs->cell(1, 0), OleVariant::fromI4(7));
    EXPECT_EQ(rs->cell(1, 1), OleVariant::fromR8(0));

    const auto values = query(*session,
                              u"SELECT Null / 0, 0 \\ Null, 7 / 2, 7 \\ 2, -7 Mod 3, 7.5 Mod 2 FROM T WHERE L = 5"_s);
    EXPECT_TRUE(values->cell(0, 0).isNull());
    EXPECT_TRUE(values->cell(0, 1).isNull());
    EXPECT_EQ(values->cell(0, 2).toDouble(), 3.5);
    EXPECT_EQ(values->cell(0, 3).toInt64(), 3);
    EXPECT_EQ(values->cell(0, 4).toInt64(), -1);
    EXPECT_EQ(values->cell(0, 5).toInt64(), 0); // 8 Mod 2: Jet rounds 7.5 to even first
}

// An overflow inside an expression is refused at once: infinity less infinity is no Null to store.
TEST_F(JetProviderTest, AResultThatIsNotANumberIsAnOverflow)
{
    run(*session, u"INSERT INTO T (L, D) VALUES (1, 1e308)"_s);
    // 1e308 * 10 is infinite, so subtracting two gives NaN; (D + D) * 0 is infinity times 0; 10 ^
    // 400 and D / 1e-10 overflow; the Is Null test shows NaN is not turned into Null.
    for (const QString &sql :
         {u"SELECT 1e308*10 - 1e308*10"_s, u"SELECT D * 10 - D * 10 FROM T"_s, u"SELECT (D + D) * 0 FROM T"_s,
          u"SELECT L FROM T WHERE D * 10 - D * 10 Is Null"_s, u"SELECT 10 ^ 400"_s, u"SELECT D / 1e-10 FROM T"_s}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(failureOf([&] { query(*session, sql); }).text, u"Overflow"_s);
    }
    // The refused update leaves D at 1e308.
    EXPECT_EQ(failureOf([&] { run(*session, u"UPDATE T SET D = D * 10 - D * 10"_s); }).text, u"Overflow"_s);
    EXPECT_EQ(query(*session, u"SELECT D FROM T"_s)->cell(0, 0).toDouble(), 1e308);
}

// Long chains of one operator run as far as Jet's own limits allow; a text SQLite's parser still cannot
// take is Jet's "Query is too complex.".
TEST_F(JetProviderTest, LongChainsOfOneOperatorRun)
{
    run(*session, u"INSERT INTO T (L, D) VALUES (3, 0.5)"_s);
    // chain joins term(0) to term(terms - 1) with op.
    const auto chain = [](int terms, const std::function<QString(int)> &term, const QString &op) {
        QStringList parts;
        for (int i = 0; i < terms; ++i)
            parts << term(i);
        return parts.join(op);
    };
    const auto number = [](int i) { return QString::number(i); };
    const auto column = [](const QString &name) { return [name](int) { return name; }; };
    struct Case
    {
        const char *name;
        QString sql;
        double want;
    };
    // 0 to 25 sum to 325, and 25 copies of L = 3 give 75. The 450 numbers joined by " - 1 + " give
    // 0 + 1 + ... + 449 less 449 ones, 101025 - 449 = 100576. 2 to the 30th is 1073741824. The 248
    // alternating factors hold 124 minus ones, product 1, times L * D = 3 * 0.5 = 1.5.
    const Case cases[] = {
        {"26 numbers added", u"SELECT "_s + chain(26, number, u" + "_s), 325},
        {"25 columns added", u"SELECT "_s + chain(25, column(u"L"_s), u" + "_s) + u" FROM T"_s, 75},
        {"900 terms added and subtracted", u"SELECT "_s + chain(450, number, u" - 1 + "_s), 449 * 450 / 2 - 449},
        {"30 factors",
         u"SELECT "_s
             + chain(
                 30, [](int) { return u"2"_s; }, u" * "_s),
         1073741824},
        {"250 factors",
         u"SELECT "_s
             + chain(
                 248, [](int i) { return i % 2 ? u"-1"_s : u"1"_s; }, u" * "_s)
             + u" * L * D FROM T"_s,
         1.5},
        {"300 Or terms",
         u"SELECT L FROM T WHERE "_s
             + chain(
                 300, [](int i) { return u"L = %1"_s.arg(i + 1); }, u" Or "_s),
         3},
        {"300 And terms",
         u"SELECT L FROM T WHERE "_s
             + chain(
                 300, [](int i) { return u"L > -%1"_s.arg(i); }, u" And "_s),
         3},
    };
    // The Or chain is true through its third term, L = 3, and every And term L > -i holds for 3,
    // so both return the row's L.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The value check runs inside failureOf, so an error shows its text instead of ending the
        // test.
        const Failure f = failureOf([&] { EXPECT_EQ(query(*session, c.sql)->cell(0, 0).toDouble(), c.want); });
        EXPECT_TRUE(f.text.isEmpty()) << f.text.toStdString();
    }
    // Abs nested 95 deep must be refused with the Jet text, not a SQLite one.
    const QString nested = u"SELECT "_s + QString(u"Abs("_s).repeated(95) + u"1"_s + QString(95, u')');
    EXPECT_EQ(failureOf([&] { query(*session, nested); }).text, u"Query is too complex."_s);
}

// A power that is no number (a negative number to a fractional power) is refused, as Sqr of a negative
// number is: neither shown nor stored as Null.
TEST_F(JetProviderTest, APowerThatIsNoNumberIsRefused)
{
    run(*session, u"INSERT INTO T (L, D) VALUES (1, 8)"_s);
    const QString invalid = u"Invalid procedure call or argument."_s;
    // 1/3 is no whole number, so (-8)^(1/3) has no real result; (-D)^0.5 in WHERE is refused
    // rather than read as Null.
    for (const QString &sql :
         {u"SELECT (-8)^(1/3)"_s, u"SELECT (-8)^0.5"_s, u"SELECT L FROM T WHERE (-D)^0.5 Is Null"_s}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(failureOf([&] { query(*session, sql); }).text, invalid);
    }
    EXPECT_EQ(failureOf([&] { run(*session, u"UPDATE T SET D = (-D)^0.5"_s); }).text, invalid);
    EXPECT_EQ(query(*session, u"SELECT D FROM T"_s)->cell(0, 0).toDouble(), 8.0);
    // 1/3*3 comes out exactly 1 in doubles, so the exponent is whole and (-8)^1 = -8 is allowed.
    EXPECT_EQ(query(*session, u"SELECT (-D)^(1/3*3) FROM T"_s)->cell(0, 0).toDouble(), -8.0);
}

// Whatever makes the value (a literal, an expression, a parameter, a copied row), a whole-number column
// stores it rounded half to even as CLng rounds and a Yes/No column stores -1 for any non-zero value, so
// later comparisons and arithmetic see what a read shows.
TEST_F(JetProviderTest, StoredValuesTakeTheirColumnsType)
{
    struct Case
    {
        const char *column;
        const char *value;
        OleVariant param; // for "?"
        OleVariant stored;
    };
    // 7/2 is 3.5, stored 4; D * 2 with D = 1.25 is 2.5, stored 2; 2.4999 stays 2; -0.5 into Yes/No
    // is non-zero, so True.
    const Case cases[] = {
        {"L", "2.5", {}, OleVariant::fromI4(2)},
        {"L", "3.5", {}, OleVariant::fromI4(4)},
        {"L", "-2.5", {}, OleVariant::fromI4(-2)},
        {"L", "2.4999", {}, OleVariant::fromI4(2)},
        {"L", "7/2", {}, OleVariant::fromI4(4)},
        {"L", "D * 2", {}, OleVariant::fromI4(2)}, // D holds 1.25
        {"L", "?", OleVariant::fromR8(2.5), OleVariant::fromI4(2)},
        {"L", "? + 0", OleVariant::fromR8(2.5), OleVariant::fromI4(2)},
        {"L", "2147483646.5", {}, OleVariant::fromI4(2147483646)},
        {"B", "5", {}, OleVariant::fromBool(true)},
        {"B", "-0.5", {}, OleVariant::fromBool(true)},
        {"B", "0.0", {}, OleVariant::fromBool(false)},
        {"B", "1 = 1", {}, OleVariant::fromBool(true)},
        {"B", "L * 0", {}, OleVariant::fromBool(false)},
        {"B", "? * 3", OleVariant::fromI4(2), OleVariant::fromBool(true)},
        {"R", "1.5", {}, OleVariant::fromI4(2)},
    };
    for (const Case &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        const QString value = QString::fromLatin1(c.value);
        std::vector<ParamValue> params;
        // An empty param marks a case with no ?, so no parameter is passed.
        if (!c.param.isEmpty())
            params.push_back(param({}, c.param));
        run(*session, u"DELETE FROM T"_s);
        run(*session, u"INSERT INTO T (L, D, B) VALUES (1, 1.25, 0)"_s);
        // The value is written by an update of the existing row, an insert-select copying that
        // row, and, where the value names no column, an insert with VALUES. Each insert adds a
        // row, so the table ends with writes.size() rows, each holding the converted value.
        QStringList writes = {
            u"UPDATE T SET %1 = %2"_s.arg(column, value),
            u"INSERT INTO T (D, %1) SELECT 1.25, %2 FROM T WHERE ID = (SELECT Min(ID) FROM T)"_s.arg(column, value),
        };
        if (!value.contains(u'D') && !value.contains(u'L')) // VALUES names no column
            writes << u"INSERT INTO T (D, %1) VALUES (1.25, %2)"_s.arg(column, value);
        for (const QString &sql : writes) {
            SCOPED_TRACE(sql.toStdString());
            run(*session, sql, params);
        }
        // %1 * 2 and %1 = ? show that later arithmetic and comparison see the stored value: for a
        // True Yes/No the number is -1, so %1 * 2 is -2 and the comparison gives Jet's True, -1.
        const auto rs = query(*session, u"SELECT %1, %1 * 2, %1 = ? FROM T ORDER BY ID"_s.arg(column),
                              {param({}, c.stored)});
        SCOPED_TRACE(c.value);
        const qint64 number = c.stored.type() == vtBool ? (c.stored.boolValue() ? -1 : 0) : c.stored.toInt64();
        ASSERT_EQ(rs->rowCount(), writes.size());
        for (qsizetype r = 0; r < rs->rowCount(); ++r) {
            EXPECT_EQ(rs->cell(r, 0), c.stored) << r;
            EXPECT_EQ(rs->cell(r, 1).toInt64(), number * 2) << r;
            EXPECT_EQ(rs->cell(r, 2).toInt64(), -1) << r;
        }
    }
    // An update leaves what another tool stored in a column it does not set as it is.
    rawExec(path, u"UPDATE T SET L = 2.5"_s);
    run(*session, u"UPDATE T SET D = 3"_s);
    EXPECT_EQ(query(*session, u"SELECT Count(*) FROM T WHERE L = 2.5"_s)->cell(0, 0).toInt64(),
              query(*session, u"SELECT Count(*) FROM T"_s)->cell(0, 0).toInt64());
}

// A converted value is stored like any other: a unique index refuses it and the statement is undone.
TEST_F(JetProviderTest, AConvertedValueThatBreaksAUniqueIndexUndoesTheWrite)
{
    rawExec(path, u"CREATE UNIQUE INDEX UL ON T (L)"_s);
    run(*session, u"INSERT INTO T (L) VALUES (2)"_s);
    // 2.5 is stored as 2, half to even, which duplicates the existing 2, so the insert is refused
    // and the count stays 1.
    const Failure f = failureOf([&] { run(*session, u"INSERT INTO T (L) VALUES (2.5)"_s); });
    EXPECT_TRUE(f.text.contains(u"duplicate values"_s)) << f.text.toStdString();
    EXPECT_EQ(query(*session, u"SELECT Count(*) FROM T"_s)->cell(0, 0).toInt64(), 1);
}

// --- Jet's limits and texts for new tables ----------------------------------------------------------

TEST_F(JetProviderTest, NewTablesFollowJetsNamesCountsAndTexts)
{
    for (int l : {1, 2, 3})
        run(*session, u"INSERT INTO T (L) VALUES (?)"_s, {param({}, OleVariant::fromI4(l))});
    // SELECT INTO reports the rows it copied: 3, then 2, then 0.
    EXPECT_EQ(run(*session, u"SELECT * INTO Copy FROM T"_s), 3);
    EXPECT_EQ(run(*session, u"SELECT L INTO Few FROM T WHERE L > 1"_s), 2);
    EXPECT_EQ(run(*session, u"SELECT L INTO NoRows FROM T WHERE L > 9"_s), 0);
    EXPECT_EQ(query(*session, u"SELECT Count(*) FROM Copy"_s)->cell(0, 0).toInt64(), 3);

    // Names clash ignoring letter case, and the message may quote either spelling.
    for (const QString &sql :
         {u"SELECT * INTO Copy FROM T"_s, u"SELECT * INTO [copy] FROM T"_s, u"CREATE TABLE Copy (A LONG)"_s}) {
        SCOPED_TRACE(sql.toStdString());
        const Failure f = failureOf([&] { run(*session, sql); });
        EXPECT_TRUE(f.text == u"Table 'Copy' already exists."_s || f.text == u"Table 'copy' already exists."_s)
            << f.text.toStdString();
    }

    // 64 characters is the longest name accepted; 65 is refused by CREATE TABLE and SELECT INTO
    // alike.
    const QString longest(64, u'N');
    const QString tooLong(65, u'N');
    const QString invalid = u"'"_s + tooLong
                            + u"' is not a valid name.  Make sure that it does not include invalid characters or "
                              u"punctuation and that it is not too long."_s;
    EXPECT_EQ(failureOf([&] { run(*session, u"CREATE TABLE "_s + tooLong + u" (A LONG)"_s); }).text, invalid);
    EXPECT_EQ(failureOf([&] { run(*session, u"SELECT * INTO "_s + tooLong + u" FROM T"_s); }).text, invalid);
    // For a 100000-character name only the end of the message is compared.
    const QString huge(100000, u'x');
    EXPECT_TRUE(failureOf([&] { run(*session, u"CREATE TABLE "_s + huge + u" (A LONG)"_s); })
                    .text.endsWith(u"is not a valid name.  Make sure that it does not include invalid characters or "
                                   u"punctuation and that it is not too long."_s));
    EXPECT_NO_THROW(run(*session, u"CREATE TABLE "_s + longest + u" (A LONG)"_s));
    EXPECT_EQ(query(*session, u"SELECT Count(*) FROM "_s + longest)->cell(0, 0).toInt64(), 0);
}

// --- texts made by SQL ------------------------------------------------------------------------------

// Every way SQL makes text is bounded, & included; a stored memo of any length still reads whole.
TEST_F(JetProviderTest, TextsMadeBySqlAreBoundedAndStoredMemosStillRead)
{
    // The limit is 4194304 characters, 4 × 1024 × 1024.
    const QString tooLong = u"The expression makes a text longer than 4194304 characters."_s;
    // hex of 4194305 zero bytes is 8388610 zeros; replacing each pair with x leaves 4194305
    // characters, a memo one past the limit stored by bare SQLite.
    rawExec(path, u"INSERT INTO T (M) VALUES (replace(hex(zeroblob(4194305)), '00', 'x'))"_s);
    // Each text would pass the limit: 100000000 or 4194305 characters at once, 6000000 by & or by
    // doubling through Replace, and M & M or M & '' from the stored memo.
    for (const QString &sql : {u"SELECT Len(String(100000000, 'a'))"_s, u"SELECT Len(Space(4194305))"_s,
                               u"SELECT Len(String(3000000, 'a') & String(3000000, 'b'))"_s,
                               u"SELECT Len(Replace(String(3000000, 'a'), 'a', 'bb'))"_s,
                               u"SELECT Len(UCase(M & M)) FROM T"_s, u"SELECT Len(M & '') FROM T"_s}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(failureOf([&] { query(*session, sql); }).text, tooLong);
    }
    // Right at the limit the text is made; the stored memo past it reads as stored.
    EXPECT_EQ(query(*session, u"SELECT Len(String(4194304, 'ж') & '')"_s)->cell(0, 0).toInt64(), 4194304);
    EXPECT_EQ(query(*session, u"SELECT Len(Space(4194303) & Null & 'x')"_s)->cell(0, 0).toInt64(), 4194304);
    // The stored memo reads whole, 4194305 characters, since the limit bounds only texts made by
    // SQL.
    const auto memo = query(*session, u"SELECT M, Len(M) FROM T"_s);
    EXPECT_EQ(memo->cell(0, 0).stringValue().size(), 4194305);
    EXPECT_EQ(memo->cell(0, 1).toInt64(), 4194305);

    // Format patterns have their own limit of 1024 characters: 1025 zeros are refused, while 1024
    // give a 1024-character text.
    const QString patternTooLong = u"The format pattern is longer than 1024 characters."_s;
    EXPECT_EQ(failureOf([&] { query(*session, u"SELECT Format(Now(), String(100000, 'y'))"_s); }).text, patternTooLong);
    EXPECT_EQ(failureOf([&] { query(*session, u"SELECT Format(1, String(1025, '0'))"_s); }).text, patternTooLong);
    EXPECT_EQ(query(*session, u"SELECT Len(Format(1, String(1024, '0')))"_s)->cell(0, 0).toInt64(), 1024);
}
