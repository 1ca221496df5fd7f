/*
 * Runs the program's SQL texts through the Jet provider and checks their results. SqlTextsTest
 * creates and fills one workshop database per suite. Each case runs its text inside a
 * RollbackScope, copies every column name and row into a Result, and passes that to the case's
 * Check. `rowCount` and `affected` build the common checks. `datasetTexts` collects the texts held
 * by queries, their update objects and tables. `expectEveryTextPrepares` and
 * `expectLineBreaksDoNotMatter` test only the translation, straight against SQLite, with no
 * provider involved.
 */
#pragma once

// Runs SQL texts of the program through the Jet provider on a small workshop database and checks the rows
// they give. Each test binary builds its cases from the datasets that hold the texts.
#include "support/fixturedb.h"

#include "core/dbtool.h"
#include "platform/ado/ado.h"
#include "platform/ado/jet/jetfunctions.h"
#include "platform/ado/jet/jetsql.h"
#include "platform/base/oledate.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"
#include "platform/dbc/updatesql.h"

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <initializer_list>

namespace sqltexts {

using namespace Qt::Literals::StringLiterals;

/// A statement's outcome, fetched whole.
struct Result
{
    // Lets a check run further queries on the same database, inside the same transaction.
    FixtureDb &db;
    bool hasRows = false;
    // Stays -1 unless `runJetSql` writes a count into it.
    qint64 affected = -1;
    QStringList columns;
    std::vector<std::vector<OleVariant>> rows;

    int count() const { return int(rows.size()); }
    const OleVariant &at(int row, const QString &column) const
    {
        // A shared Empty value, so a failed lookup can still return a reference.
        static const OleVariant missing;
        const qsizetype c = columns.indexOf(column);
        // An unknown column or an out-of-range row records a non-fatal failure that lists the
        // existing columns. The test then goes on with Empty.
        if (row < 0 || row >= count() || c < 0) {
            ADD_FAILURE() << "no cell " << row << "/" << column.toStdString() << " among "
                          << columns.join(u", "_s).toStdString();
            return missing;
        }
        return rows[size_t(row)][size_t(c)];
    }
    QString text(int row, const QString &column) const { return at(row, column).toString(); }
    double num(int row, const QString &column) const { return at(row, column).toDouble(); }
    // Empty and Null both count as null.
    bool isNull(int row, const QString &column) const { return at(row, column).isEmptyOrNull(); }
    /// The value of `column` in the row whose `keyColumn` equals `key`.
    const OleVariant &where(const QString &keyColumn, qint64 key, const QString &column) const
    {
        static const OleVariant missing;
        // Scans rows in order and returns the first match. A missing key column records a failure
        // for every row scanned.
        for (int r = 0; r < count(); ++r) {
            if (at(r, keyColumn).toInt64() == key)
                return at(r, column);
        }
        ADD_FAILURE() << "no row with " << keyColumn.toStdString() << " = " << key;
        return missing;
    }
};

using Check = std::function<void(const Result &)>;

struct SqlTextCase
{
    // Becomes the gtest case name through `caseName`, and is what `PrintTo` shows.
    std::string name;
    QString text;
    std::vector<NamedValue> params;
    Check check;
};

// gtest calls this instead of dumping the struct's bytes when it prints a parameter.
inline void PrintTo(const SqlTextCase &c, std::ostream *os)
{
    *os << c.name;
}

inline QString lines(const QStringList &pieces)
{
    return pieces.join(u'\n');
}

// Takes the list by value and returns an edited copy, so the base text can be reused. `index` must
// already exist in the list.
inline QStringList withLine(QStringList pieces, qsizetype index, const QString &line)
{
    pieces[index] = line;
    return pieces;
}

// Passes through SqlArg, so a case can give plain ints, strings or dates.
inline NamedValue p(const QString &name, const SqlArg &value)
{
    return {name, value.v};
}

inline Check rowCount(int n)
{
    return [n](const Result &r) {
        // A failed ASSERT here leaves only the lambda, so the count is not compared when the
        // statement returned no rows.
        ASSERT_TRUE(r.hasRows);
        EXPECT_EQ(r.count(), n);
    };
}

inline Check affected(qint64 n)
{
    return [n](const Result &r) {
        // A statement counted as affecting rows must come back without an open recordset.
        EXPECT_FALSE(r.hasRows);
        EXPECT_EQ(r.affected, n);
    };
}

// A time on the hour, used for the cash rows.
inline QDateTime at(int y, int m, int d, int h)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

inline const QDate kMar1(2025, 3, 1);
inline const QDate kApr1(2025, 4, 1);

/// Rolls back what a case wrote, so that every case sees the same data.
class RollbackScope final
{
public:
    // The transaction starts as soon as the scope is made. The destructor always rolls back;
    // nothing is ever committed.
    explicit RollbackScope(ado::Connection &conn) : m_conn(conn) { m_conn.beginTrans(); }
    RollbackScope(const RollbackScope &) = delete;
    RollbackScope &operator=(const RollbackScope &) = delete;
    ~RollbackScope()
    {
        // The error is caught so the destructor never throws. Instead the failure is recorded,
        // because every later case would then run on altered data.
        try {
            m_conn.rollbackTrans();
        } catch (const dbc::DbError &e) {
            ADD_FAILURE() << "rollback failed, later cases see this one's writes: " << e.what();
        }
    }

private:
    ado::Connection &m_conn;
};

/// Runs each case on one workshop database, made once for the suite; what a case writes is rolled back.
class SqlTextsTest : public ::testing::TestWithParam<SqlTextCase>
{
protected:
    // One database serves the whole suite. Cases therefore rely on `fill`'s rows, and the literal
    // keys there (Dvc 1, Wrk 2, TMCDoc 1 and so on) follow the order in which rows are inserted.
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<FixtureDb>();
        fill(*s_db);
    }
    static void TearDownTestSuite() { s_db.reset(); }

    /// A receipt issued with a metal line, two works and money on each kind of link; a batch of ten
    /// with two write-offs (3 and 2 pieces) and money on its work line; a second receipt and an item
    /// card; one group document.
    static void fill(FixtureDb &db)
    {
        db.insert(u"DvcTp"_s, {{u"DvcTpNm"_s, u"Кольцо"_s}});
        db.insert(u"DvcTp"_s, {{u"DvcTpNm"_s, u"Серьги"_s}});
        db.insert(u"Unt"_s, {{u"UntNm"_s, u"грамм"_s}});
        db.insert(u"ServTp"_s,
                  {{u"Nm"_s, u"Ремонт"_s}, {u"Code"_s, u"R1"_s}, {u"Loss"_s, 0.0}, {u"TaxSys"_s, 1}, {u"TaxTp"_s, 3}});
        db.insert(u"ServTp"_s, {{u"Nm"_s, u"Изготовление"_s}, {u"Code"_s, u"M1"_s}, {u"TaxSys"_s, 0}, {u"TaxTp"_s, 6}});
        db.insert(u"ADt"_s, {{u"ADtNm"_s, u"Цвет"_s}});
        db.client(u"ООО Ромашка"_s, QDate(2025, 1, 15));
        db.client(u"Сидоров"_s, QDate(2025, 2, 20));
        // Gold's key is kept for the material lines. Its unit is set by a separate UPDATE because
        // `material()` takes no unit.
        const int gold = db.material(u"Золото 585"_s, 1, 1.0, Money::fromUnits(100), Money::fromUnits(150));
        db.exec(u"UPDATE TMC SET Unt = 1 WHERE TMCID = :pID"_s, {{u"pID"_s, gold}});
        db.material(u"Бриллиант"_s, 2, 0.2);
        db.work(u"Изготовление кольца"_s, u"А-100"_s, 1000);
        db.work(u"Чистка"_s, u"Р-1"_s, 200);

        // Item 1 is the issued receipt, using the default receipt type. Most of the documents,
        // works and cash rows below are tied to it.
        db.item({.lSts = 4,
                 .dt = QDate(2025, 3, 3),
                 .n = u"25-0001"_s,
                 .clntNm = u"Иванов Пётр"_s,
                 .clntTel = u"+7 900 111"_s,
                 .dvcNm = u"Кольцо с камнем"_s,
                 .dvcTp = 1,
                 .servTp = 1,
                 .oDt = QDate(2025, 3, 10)});
        db.item({.lSts = 2,
                 .dt = QDate(2025, 3, 5),
                 .n = u"25-0002"_s,
                 .clntNm = u"ПЕТРОВА АННА"_s,
                 .clntTel = u"+7 900 222"_s,
                 .servTp = 2});
        // Item 3 is the batch of ten. The two write-offs that follow take 3 and 2 pieces, and
        // `prtIn` 3 points each of them at this batch's key.
        db.item({.recTp = rtPrtIn,
                 .dt = QDate(2025, 2, 1),
                 .n = u"П-1"_s,
                 .dvcNm = u"Серьги партия"_s,
                 .uin = u"1234567890123456"_s,
                 .dvcTp = 2,
                 .prtQnt = 10});
        db.item({.recTp = rtPrtOut,
                 .lSts = 5,
                 .dt = QDate(2025, 3, 4),
                 .n = u"С-1"_s,
                 .dvcTp = 2,
                 .oDt = QDate(2025, 3, 4),
                 .prtQnt = 3,
                 .prtIn = 3});
        db.item({.recTp = rtPrtOut,
                 .lSts = 6,
                 .dt = QDate(2025, 3, 6),
                 .n = u"С-2"_s,
                 .dvcTp = 2,
                 .oDt = QDate(2025, 3, 6),
                 .prtQnt = 2,
                 .prtIn = 3});
        // Item 6 is the item card.
        db.item({.recTp = rtCard, .dt = QDate(2025, 1, 20), .n = u"К-1"_s, .dvcTp = 1});

        // Material document 1 belongs to item 1. Its single line (TMCMv 1) moves 5 units of gold.
        db.insert(u"TMCDoc"_s, {{u"Dvc"_s, 1}, {u"Dt"_s, QDate(2025, 3, 3)}, {u"N"_s, u"L-25-0001"_s}});
        db.insert(u"TMCMv"_s, {{u"TMCDoc"_s, 1},
                               {u"TMC"_s, gold},
                               {u"IQnt"_s, 5.0},
                               {u"IBQnt"_s, 5.0},
                               {u"Qnt"_s, 5.0},
                               {u"BQnt"_s, 5.0},
                               {u"InArt"_s, 4.8},
                               {u"Rmd"_s, 0.2},
                               {u"Loss"_s, 0.0},
                               {u"PrcIn"_s, 100.0},
                               {u"PrcOut"_s, 150.0}});
        // Material document 2 belongs to the batch (item 3) and carries 2 units of gold.
        db.insert(u"TMCDoc"_s, {{u"Dvc"_s, 3}, {u"Dt"_s, QDate(2025, 2, 1)}, {u"N"_s, u"P-П-1"_s}});
        db.insert(u"TMCMv"_s, {{u"TMCDoc"_s, 2}, {u"TMC"_s, gold}, {u"IQnt"_s, 2.0}, {u"IBQnt"_s, 2.0}});
        db.insert(
            u"DvcWrk"_s,
            {{u"Dvc"_s, 1}, {u"Wrk"_s, 1}, {u"Prc"_s, Money::fromUnits(1000)}, {u"Qnt"_s, 1.0}, {u"Foto"_s, true}});
        db.insert(
            u"DvcWrk"_s,
            {{u"Dvc"_s, 1}, {u"Wrk"_s, 2}, {u"Prc"_s, Money::fromUnits(200)}, {u"Qnt"_s, 1.0}, {u"Foto"_s, false}});
        db.insert(u"DvcWrk"_s,
                  {{u"Dvc"_s, 3}, {u"Wrk"_s, 2}, {u"Prc"_s, Money::fromUnits(50)}, {u"Qnt"_s, 1.0}, {u"Foto"_s, true}});
        db.insert(u"Csh"_s, {{u"Dvc"_s, 1}, {u"Dt"_s, at(2025, 3, 3, 12)}, {u"Amt"_s, Money::fromUnits(500)}});
        db.insert(u"Csh"_s, {{u"DvcWrk"_s, 1}, {u"Dt"_s, at(2025, 3, 10, 10)}, {u"Amt"_s, Money::fromUnits(1000)}});
        db.insert(u"Csh"_s, {{u"TMCMv"_s, 1}, {u"Dt"_s, at(2025, 3, 10, 11)}, {u"Amt"_s, Money::fromUnits(-50)}});
        db.insert(u"Csh"_s, {{u"Dt"_s, at(2025, 3, 11, 9)}, {u"Amt"_s, Money::fromUnits(10)}});
        db.insert(u"Csh"_s, {{u"DvcWrk"_s, 3}, {u"Dt"_s, at(2025, 3, 10, 12)}, {u"Amt"_s, Money::fromUnits(40)}});
        db.insert(u"DocADt"_s, {{u"DocID"_s, 1}, {u"ADtID"_s, 1}, {u"Vle"_s, u"жёлтый"_s}});
        db.insert(u"GrpDoc"_s, {{u"Dt"_s, QDate(2025, 3, 12)}, {u"N"_s, u"Д-1"_s}, {u"ClntID"_s, 2}});
        // The group document holds the receipt (item 1) and the first write-off (item 4).
        db.insert(u"GrpDocRec"_s, {{u"GrpDocID"_s, 1}, {u"DocID"_s, 1}});
        db.insert(u"GrpDocRec"_s, {{u"GrpDocID"_s, 1}, {u"DocID"_s, 4}});
    }

    /// Runs the parameter's text and hands its outcome, fetched whole, to the case's check.
    void runCase()
    {
        const SqlTextCase &c = GetParam();
        // `s_db` is empty when suite set-up did not create the database.
        ASSERT_TRUE(s_db) << "the fixture database could not be made";
        // Declared before the statement runs, so it is destroyed after the check. The check sees
        // this case's writes; the next case does not.
        const RollbackScope rollback(s_db->conn());
        Result result{*s_db};
        const auto rs = runJetSql(s_db->connection(), c.text, c.params, &result.affected);
        // Only an open recordset has rows. A statement without rows comes back closed.
        result.hasRows = rs && rs->state() == ado::adStateOpen;
        if (result.hasRows) {
            ado::Fields &fields = rs->fields();
            // Column names are read once. Each row's values are then copied, so the check can run
            // after the recordset is gone.
            for (int i = 0; i < fields.count(); ++i)
                result.columns.append(fields.item(i).name());
            for (; !rs->eof(); rs->moveNext()) {
                auto &row = result.rows.emplace_back();
                for (int i = 0; i < fields.count(); ++i)
                    row.push_back(fields.item(i).value());
            }
        }
        c.check(result);
    }

    // An inline static member, so each test binary holds one database shared by every case of the
    // suite.
    inline static std::unique_ptr<FixtureDb> s_db;
};

inline std::string caseName(const ::testing::TestParamInfo<SqlTextCase> &info)
{
    // gtest accepts only letters, digits and underscores in a name. For example, "count rows"
    // becomes "count_rows".
    std::string name;
    for (const char ch : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

/// A SQL text of the program, named by the dataset or update object that holds it.
struct NamedText
{
    QString name;
    QString jet;
};

/// The texts of `queries` as they run them, the texts of their update objects, and the select each of
/// `tables` runs.
inline std::vector<NamedText> datasetTexts(std::initializer_list<const dataset::TQuery *> queries,
                                           std::initializer_list<const dataset::TTable *> tables = {})
{
    std::vector<NamedText> texts;
    for (const dataset::TQuery *q : queries) {
        // The query's lines are joined with plain line breaks, the form in which the program runs
        // them.
        texts.push_back({q->Name(), lines(q->SQL)});
        if (const auto &us = q->UpdateObject()) {
            // Only update texts that are set are added. Each is named after its query with a
            // suffix, such as "<query> modify".
            const std::pair<const char *, QString> kinds[] = {{" insert", us->InsertSQL},
                                                              {" modify", us->ModifySQL},
                                                              {" delete", us->DeleteSQL},
                                                              {" refresh", us->RefreshSQL}};
            for (const auto &[kind, text] : kinds) {
                if (!text.isEmpty())
                    texts.push_back({q->Name() + QString::fromLatin1(kind), text});
            }
        }
    }
    for (const dataset::TTable *t : tables)
        texts.push_back({t->Name(), u"SELECT * FROM ["_s + t->TableName() + u']'});
    return texts;
}

/// Each text translates, and its translation prepares on the database at `path` (made by the program's
/// schema code) as exactly one statement with one SQL parameter per translated parameter. The file is
/// opened as the provider opens it: the Jet functions installed, a double-quoted word never a string.
inline void expectEveryTextPrepares(const QString &path, const std::vector<NamedText> &texts)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Closes the database on every way out, including a failed ASSERT.
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(db, sqlite3_close);
    // With double-quoted strings off in both DML and DDL, a double-quoted word can only be an
    // identifier, as the provider sees it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    ado::jet::installJetFunctions(db);
    for (const NamedText &text : texts) {
        SCOPED_TRACE(text.name.toStdString());
        SCOPED_TRACE(text.jet.toStdString());
        ado::jet::Translation tr;
        try {
            // A text that fails to translate is reported, and the loop moves on to the next text.
            tr = ado::jet::translate(text.jet);
        } catch (const ado::OleError &e) {
            ADD_FAILURE() << "does not translate: " << e.message().toStdString();
            continue;
        }
        const QByteArray sql = tr.sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        // SQLite prepares only the first statement and sets `tail` to the rest of the text.
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql.constData();
            continue;
        }
        // Each translated parameter must match exactly one SQL parameter, or binding by position
        // would go wrong.
        EXPECT_EQ(sqlite3_bind_parameter_count(stmt), int(tr.params.size())) << sql.constData();
        sqlite3_finalize(stmt);
        // Any text left after the first statement means the translation produced more than one
        // statement.
        EXPECT_FALSE(tail && *tail) << "more than one statement: " << sql.constData();
    }
}

/// Windows line breaks between the lines of a text and blanks after it give the same translation.
inline void expectLineBreaksDoNotMatter(const std::vector<NamedText> &texts)
{
    for (const NamedText &text : texts) {
        SCOPED_TRACE(text.name.toStdString());
        QString crlf = text.jet;
        // Every plain line break becomes CRLF, and CRLF plus two blanks is added at the end. The
        // translation must match the original's.
        crlf.replace(u"\n"_s, u"\r\n"_s);
        try {
            EXPECT_EQ(ado::jet::translate(crlf + u"\r\n  "_s).sql, ado::jet::translate(text.jet).sql);
        } catch (const ado::OleError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

} // namespace sqltexts
