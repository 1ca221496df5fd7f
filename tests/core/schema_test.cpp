/*
 * Checks the database FixtureDb builds against the schema the program relies on: each table's
 * columns in order with their types and auto-number flag, and the exact set of tables. It also
 * covers the seed rows, the NOT NULL and DEFAULT rules, key numbering and the index behind the
 * item list. kTables drives the column and table-list tests, and failureCode turns a statement's
 * error into its code so constraint cases can run in a loop. The remaining tests check that
 * connection strings read back any path and password, and that opening, password checks and
 * creation over an existing file behave.
 */
#include "core/schema.h"

#include "core/jetconnection.h"
#include "platform/ado/ado.h"
#include "platform/ado/jet/jetprovider.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/table.h"
#include "support/fixturedb.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Column letters: K auto-number key, L long, T text, M memo, F double, C money, D date, B yes/no, X binary.
struct TableCase
{
    // Table name exactly as SELECT and the schema rowset report it.
    const char *table;
    // Space-separated "Name:Letter" pairs in the table's column order, with the letter taken from
    // the key above.
    const char *columns;
};
// Twenty-three entries. ListsExactlyTheTwentyThreeTables compares the whole set, so adding a table
// to the schema means adding it here.
constexpr TableCase kTables[] = {
    {"Dvc", "DvcID:K Dt:D N:T ClntNm:T ClntTel:T ClntAdr:T ClntEml:T DvcNm:T DmgNm:M Nts:M LSts:L Wrnt:L DvcTp:L "
            "Brnd:L PNts:M WrntBgn:D WrntEnd:D ODt:D ServTp:L RecTp:L UIN:T PrcIn:C PrtQnt:L PrtIn:L"},
    {"TMCDoc", "TMCDocID:K Dvc:L Dt:D N:T Nts:M _Dt:D _Usr:T"},
    {"TMCMv", "TMCMvID:K TMCDoc:L TMC:L IQnt:F IBQnt:F Qnt:F BQnt:F InArt:F Rmd:F Loss:F PrcIn:F PrcOut:F "
              "CurPrcIn:C Dsc:L Nts:T _Dt:D _Usr:T"},
    {"DvcWrk", "DvcWrkID:K Dvc:L Wrk:L Prc:C Qnt:F Dsc:L Foto:B Nts:T Cntnt:T _Usr:T _Dt:D"},
    {"Csh", "CshID:K Dvc:L Dt:D Amt:C Nts:T _Dt:D _Usr:T TMCMv:L DvcWrk:L"},
    {"DocADt", "DocADtID:K DocID:L ADtID:L Vle:T"},
    {"GrpDoc", "GrpDocID:K Dt:D N:T ClntID:L"},
    {"GrpDocRec", "GrpDocRecID:K GrpDocID:L DocID:L"},
    {"Clnt", "ClntID:K Nm:T INN:T OGRN:T Adr:T Tel:T Eml:T WWW:T slf:L AddDate:D"},
    {"DvcTp", "DvcTpID:K DvcTpNm:T"},
    {"Brnd", "BrndID:K BrndNm:T"},
    {"Unt", "UntID:K UntNm:T"},
    {"Sts", "StsID:L StsNm:T"},
    {"ServTp", "ServTpID:K Nm:T Code:T Loss:F TaxSys:L TaxTp:L"},
    {"ADt", "ADtID:K ADtNm:T"},
    {"TMC", "TMCID:K TMCArt:T TMCNm:T UpID:L IsFld:L Dsc:T Unt:L Ratio:F ClsID:L PrcIn:C PrcOut:C"},
    {"Wrk", "WrkID:K WrkNm:T WrkArt:T WrkPrc:F UpID:L IsFld:L"},
    {"PrcTMC", "PrcTMCID:K TMC:L DvcTp:L PrcIn:C PrcOut:C"},
    {"PrcWrk", "PrcWrkID:K DvcTp:L Prc:C"},
    {"Usr", "UsrID:K UsrNm:T UsrPwd:T UsrPrm:M SubDiv:L Enabled:B"},
    {"UsrSthPrm", "Usr:L Sth:L Prm:T"},
    {"Cfg", "CfgID:K Data:M DocCntr:L"},
    {"DBInfo", "DBVer:T UChk:X UChkDt:D"},
};

// K and L both map to adInteger; the auto-number difference is checked separately by
// isAutoIncrement. An unknown letter gives adEmpty, so a typo in kTables fails the type check
// instead of matching something.
ado::DataType typeOfLetter(QChar letter)
{
    switch (letter.toLatin1()) {
    case 'K':
    case 'L': return ado::adInteger;
    case 'T': return ado::adVarWChar;
    case 'M': return ado::adLongVarWChar;
    case 'F': return ado::adDouble;
    case 'C': return ado::adCurrency;
    case 'D': return ado::adDate;
    case 'B': return ado::adBoolean;
    case 'X': return ado::adLongVarBinary;
    default: return ado::adEmpty;
    }
}

// A field without the ISAUTOINCREMENT property counts as not auto-numbered.
bool isAutoIncrement(const ado::Field &field)
{
    const ado::Property *p = field.properties().find(u"ISAUTOINCREMENT"_s);
    return p && p->value.toBool();
}

/// The result code of the error a statement raises; 0 when it runs.
qint32 failureCode(FixtureDb &db, const QString &sql)
{
    // Only DbError is turned into a code. Any other exception still propagates and fails the test.
    try {
        db.exec(sql);
    } catch (const dbc::DbError &e) {
        return e.code();
    }
    return 0;
}

// The comparison is positional: column i of SELECT * must match entry i of the list. A reordered
// or inserted column fails even if every name exists.
TEST(Schema, HasTheTablesWithTheirColumnsInOrder)
{
    FixtureDb db;
    for (const auto &t : kTables) {
        SCOPED_TRACE(t.table);
        const auto rs = db.exec(u"SELECT * FROM "_s + QLatin1StringView(t.table));
        ado::Fields &fields = rs->fields();
        const QStringList want = QString::fromLatin1(t.columns).split(u' ');
        // ASSERT stops this table's check on a count mismatch, so the loop never indexes past the
        // end of want.
        ASSERT_EQ(fields.count(), want.size());
        for (int i = 0; i < fields.count(); ++i) {
            const QStringList nameType = want[i].split(u':');
            SCOPED_TRACE(nameType[0].toStdString());
            EXPECT_EQ(fields.item(i).name(), nameType[0]);
            EXPECT_EQ(fields.item(i).type(), typeOfLetter(nameType[1][0]));
            // Only K columns may be auto-numbered. Sts.StsID, for example, is L and must not be.
            EXPECT_EQ(isAutoIncrement(fields.item(i)), nameType[1] == u"K"_s);
        }
    }
}

TEST(Schema, ListsExactlyTheTwentyThreeTables)
{
    FixtureDb db;
    const auto rs = db.conn().openSchema(ado::adSchemaTables);
    QStringList names;
    for (; !rs->eof(); rs->moveNext()) {
        // The rowset also lists non-table entries, so only rows of type TABLE are collected.
        if (rs->fields().item(u"TABLE_TYPE"_s).value().toString() == u"TABLE"_s)
            names.append(rs->fields().item(u"TABLE_NAME"_s).value().toString());
    }
    QStringList want;
    for (const auto &t : kTables)
        want.append(QString::fromLatin1(t.table));
    // Both lists are sorted the same way, so the order the provider lists tables in does not
    // matter.
    names.sort(Qt::CaseInsensitive);
    want.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, want);
}

TEST(Schema, HasTheRowsTheProgramExpects)
{
    FixtureDb db;
    {
        SCOPED_TRACE("six statuses with distinct names");
        const auto rs = db.exec(u"SELECT StsID, StsNm FROM Sts ORDER BY StsID"_s);
        QStringList names;
        // id counts up with each row, so the statuses must be numbered 1 to 6 without gaps.
        for (qint64 id = 1; !rs->eof(); rs->moveNext(), ++id) {
            EXPECT_EQ(rs->fields().item(0).value().toInt64(), id);
            names.append(rs->fields().item(1).value().toString());
        }
        ASSERT_EQ(names.size(), 6);
        EXPECT_FALSE(names.contains(QString()));
        // removeDuplicates shrinks the list if any name repeats, making the second size check
        // fail.
        names.removeDuplicates();
        EXPECT_EQ(names.size(), 6);
    }
    {
        SCOPED_TRACE("one settings row, counter not started");
        const auto rs = db.exec(u"SELECT Data, DocCntr FROM Cfg"_s);
        ASSERT_FALSE(rs->eof());
        EXPECT_TRUE(rs->fields().item(u"Data"_s).value().isEmptyOrNull());
        EXPECT_TRUE(rs->fields().item(u"DocCntr"_s).value().isNull());
        rs->moveNext();
        EXPECT_TRUE(rs->eof());
    }
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM DBInfo"_s).toInt64(), 1);
    EXPECT_EQ(readDbVersion(db.conn()), QString::fromLatin1(kDbVersion));
    {
        SCOPED_TRACE("the built-in user");
        const auto rs = db.exec(u"SELECT UsrNm, UsrPwd, UsrPrm, Enabled FROM Usr"_s);
        ASSERT_FALSE(rs->eof());
        EXPECT_EQ(rs->fields().item(u"UsrNm"_s).value().toString(), u"Admin"_s);
        EXPECT_TRUE(rs->fields().item(u"UsrPwd"_s).value().toString().isEmpty());
        EXPECT_EQ(rs->fields().item(u"UsrPrm"_s).value().toString(), u"01"_s);
        EXPECT_EQ(rs->fields().item(u"Enabled"_s).value(), OleVariant::fromBool(true));
        rs->moveNext();
        EXPECT_TRUE(rs->eof());
    }
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Clnt WHERE slf = 1"_s).toInt64(), 1);
    {
        SCOPED_TRACE("material class folders");
        const auto rs = db.exec(u"SELECT TMCNm, UpID, IsFld, ClsID FROM TMC ORDER BY ClsID"_s);
        const QString names[] = {u"ДМ"_s, u"ДК"_s, u"Изделия"_s};
        // Ordered by ClsID, the three folders must be ДМ, ДК, Изделия with ClsID i - 3, that is
        // -3, -2, -1, all top-level (UpID 0) and all folders.
        for (int i = 0; i < 3; ++i, rs->moveNext()) {
            ASSERT_FALSE(rs->eof());
            EXPECT_EQ(rs->fields().item(u"TMCNm"_s).value().toString(), names[i]);
            EXPECT_EQ(rs->fields().item(u"ClsID"_s).value().toInt64(), i - 3);
            EXPECT_EQ(rs->fields().item(u"UpID"_s).value().toInt64(), 0);
            EXPECT_EQ(rs->fields().item(u"IsFld"_s).value().toInt64(), 1);
        }
        EXPECT_TRUE(rs->eof());
    }
}

// SQLite reads the item list in its order (N descending, the column's case-blind order) from an index, so
// it can stop after the first rows instead of sorting the whole table first.
TEST(Schema, TheItemListsOrderComesFromAnIndex)
{
    // The file is opened straight through SQLite, read-only, to read the query plan. The ado layer
    // is bypassed for this.
    const FixtureDb db;
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db.path()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(raw, "EXPLAIN QUERY PLAN SELECT Dvc.* FROM Dvc ORDER BY Dvc.N DESC", -1, &stmt, nullptr),
        SQLITE_OK);
    QStringList plan;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        plan << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    // Comparing against a single entry means any extra sorting step in the plan fails the test,
    // not just a missing index.
    EXPECT_EQ(plan, QStringList{u"SCAN Dvc USING INDEX DvcN"_s});
}

// Each statement leaves a required column null, whether written as Null, left out of the INSERT,
// or cleared by an UPDATE. Each must fail with the integrity-violation code.
TEST(Schema, RequiredColumnRejectsNull)
{
    struct Case
    {
        const char *name;
        QString sql;
    };
    const Case cases[] = {
        {"Dvc.LSts", u"INSERT INTO Dvc (RecTp, LSts) VALUES (1, Null)"_s},
        {"Dvc.LSts omitted", u"INSERT INTO Dvc (RecTp) VALUES (1)"_s},
        {"Dvc.LSts cleared", u"UPDATE Dvc SET LSts = Null"_s},
        {"TMCMv.TMCDoc", u"INSERT INTO TMCMv (TMCDoc, TMC) VALUES (Null, 4)"_s},
        {"TMCMv.TMC", u"INSERT INTO TMCMv (TMCDoc, TMC) VALUES (1, Null)"_s},
        {"DvcWrk.Dvc", u"INSERT INTO DvcWrk (Dvc, Wrk) VALUES (Null, 1)"_s},
        {"DvcWrk.Wrk", u"INSERT INTO DvcWrk (Dvc, Wrk) VALUES (1, Null)"_s},
        {"Clnt.slf", u"INSERT INTO Clnt (Nm) VALUES ('Иванов')"_s},
        {"TMC.UpID", u"INSERT INTO TMC (TMCNm, IsFld) VALUES ('Серебро', 0)"_s},
        {"TMC.IsFld", u"INSERT INTO TMC (TMCNm, UpID) VALUES ('Серебро', 1)"_s},
        {"Wrk.UpID", u"INSERT INTO Wrk (WrkNm, IsFld) VALUES ('Пайка', 0)"_s},
        {"Wrk.IsFld", u"INSERT INTO Wrk (WrkNm, UpID) VALUES ('Пайка', 0)"_s},
    };
    FixtureDb db;
    // One Dvc row gives the UPDATE case something to clear.
    db.item(ItemRow{});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureCode(db, c.sql), ado::kDbIntegrityViolation);
    }
    // The rejected UPDATE must leave the row's LSts at 1.
    EXPECT_EQ(db.scalar(u"SELECT LSts FROM Dvc"_s).toInt64(), 1);
}

// Yes/No columns left out of an INSERT are stored as a boolean true or false, never null.
TEST(Schema, YesNoColumnsDefaultAsJetDoes)
{
    FixtureDb db;
    db.exec(u"INSERT INTO Usr (UsrNm) VALUES ('Мастер')"_s);
    EXPECT_EQ(db.scalar(u"SELECT Enabled FROM Usr WHERE UsrNm = 'Мастер'"_s), OleVariant::fromBool(true));
    db.exec(u"INSERT INTO DvcWrk (Dvc, Wrk) VALUES (1, 1)"_s);
    EXPECT_EQ(db.scalar(u"SELECT Foto FROM DvcWrk"_s), OleVariant::fromBool(false));
}

// A new row of a dataset leaves the columns nobody sets to the table: every Yes/No and numeric DEFAULT of
// the schema ends up stored, as it does for a row inserted without the column.
TEST(Schema, NewRowsOfADataSetTakeTheTablesOwnDefaults)
{
    FixtureDb db;
    dataset::TConnection DB;
    setupJetConnection(DB, db.path());
    struct Column
    {
        QString table, name;
        bool required, hasDefault;
        int type;
    };
    std::vector<Column> columns;
    // A column counts as required when it is not nullable. Its default flag and data type come
    // from the same schema row.
    const auto schema = db.conn().openSchema(ado::adSchemaColumns);
    for (; !schema->eof(); schema->moveNext()) {
        auto &f = schema->fields();
        columns.push_back({f.item(u"TABLE_NAME"_s).value().toString(), f.item(u"COLUMN_NAME"_s).value().toString(),
                           !f.item(u"IS_NULLABLE"_s).value().toBool(), f.item(u"COLUMN_HASDEFAULT"_s).value().toBool(),
                           int(f.item(u"DATA_TYPE"_s).value().toInt64())});
    }
    const auto numeric = [](int t) {
        return t == ado::adBoolean || t == ado::adInteger || t == ado::adDouble || t == ado::adCurrency
               || t == ado::adSmallInt || t == ado::adUnsignedTinyInt;
    };
    int checked = 0;
    for (const Column &c : columns) {
        // Only numeric and Yes/No columns with a default are checked, one dataset round per
        // column.
        if (!c.hasDefault || !numeric(c.type) || c.table.startsWith(u"__"_s))
            continue;
        SCOPED_TRACE((c.table + u"."_s + c.name).toStdString());
        ++checked;
        dataset::TTable table{u"tb"_s};
        table.SetConnection(&DB);
        table.SetTableName(c.table);
        table.Open();
        // The other required columns (not the auto-number) get 1, through SQL and the dataset alike.
        QStringList required;
        // Required columns that have no default get 1, except the column under test. Columns the
        // dataset cannot modify, such as the auto-number key, are skipped as well.
        for (const Column &o : columns)
            if (o.table == c.table && o.required && !o.hasDefault && o.name != c.name
                && table.FieldByName(o.name).CanModify())
                required << o.name;
        // The table is emptied so the scalar below reads the one row just inserted.
        db.exec(u"DELETE FROM [%1]"_s.arg(c.table));
        QStringList names = required;
        QStringList values(required.size(), u"1"_s);
        // Only the first nullable, writable column is added, because of the break.
        for (const Column &o : columns) {
            if (o.table == c.table && !o.required && table.FieldByName(o.name).CanModify()) {
                names << o.name; // an explicit Null, so the statement has a column even without required ones
                values << u"Null"_s;
                break;
            }
        }
        db.exec(u"INSERT INTO [%1] ([%2]) VALUES (%3)"_s.arg(c.table, names.join(u"], ["_s), values.join(u", "_s)));
        // want is the value SQL itself stored for the untouched column. Since the column has a
        // default, it must not be null.
        const OleVariant want = db.scalar(u"SELECT [%1] FROM [%2]"_s.arg(c.name, c.table));
        ASSERT_FALSE(want.isNull());
        db.exec(u"DELETE FROM [%1]"_s.arg(c.table));
        // Refresh drops the row deleted above from the dataset's view before the new row is
        // appended.
        table.Refresh();
        table.Append();
        // Only the required columns are set on the new dataset row, so the column under test is
        // left to the database.
        for (const QString &name : required)
            table.FieldByName(name).SetAsInteger(1);
        EXPECT_TRUE(table.Post());
        // The dataset's row must store exactly what the plain INSERT stored.
        EXPECT_EQ(db.scalar(u"SELECT [%1] FROM [%2]"_s.arg(c.name, c.table)), want);
        table.Close();
    }
    EXPECT_GE(checked, 2); // Usr.Enabled (True) and DvcWrk.Foto (False) at least
    DB.Disconnect();
}

// Auto-number keys keep counting after deletes. For example, if Dvc starts empty, three items get
// 1, 2, 3, and after 3 is deleted the next key is 4. After everything is deleted the key goes
// higher again, not back to 1.
TEST(Schema, AutoNumberKeysAreNeverReused)
{
    FixtureDb db;
    db.item(ItemRow{});
    db.item(ItemRow{});
    const int last = db.item(ItemRow{});
    db.exec(u"DELETE FROM Dvc WHERE DvcID = :pID"_s, {{u"pID"_s, last}});
    const int afterDelete = db.item(ItemRow{});
    EXPECT_GT(afterDelete, last);
    db.exec(u"DELETE FROM Dvc"_s);
    EXPECT_GT(db.item(ItemRow{}), afterDelete);
    // Each table counts on its own.
    EXPECT_EQ(db.insert(u"GrpDoc"_s, {{u"N"_s, u"Д-1"_s}}), 1);
}

// Values without separators or quotes go in unquoted. An empty password still writes the key, with
// nothing after "=".
TEST(Schema, ConnectionStringKeepsThePlainFormForPlainValues)
{
    EXPECT_EQ(connectionString(u"/opt/gmr/gmr.mdb"_s, u"secret"_s),
              u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/gmr/gmr.mdb;Persist Security Info=False;"
              "Jet OLEDB:Database Password=secret;"_s);
    EXPECT_EQ(connectionString(u"/opt/gmr/gmr.mdb"_s, {}),
              u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/gmr/gmr.mdb;Persist Security Info=False;"
              "Jet OLEDB:Database Password=;"_s);
}

// Each path and password must parse back unchanged, whatever separators, quotes, blanks or equals
// signs it holds. A password that looks like further keys must not replace Provider or Data
// Source.
TEST(Schema, ConnectionStringReadsBackAnyPathAndPassword)
{
    struct Case
    {
        const char *name;
        QString path;
        QString password;
    };
    const Case cases[] = {
        {"empty password", u"/tmp/gmr.mdb"_s, {}},
        {"separator in password", u"/tmp/gmr.mdb"_s, u"a;b"_s},
        {"password injecting a key", u"/tmp/gmr.mdb"_s, u"x;Provider=Other;Data Source=/etc/passwd"_s},
        {"double quotes", u"/tmp/gmr.mdb"_s, u"say \"hi\""_s},
        {"single quote first", u"/tmp/gmr.mdb"_s, u"'quoted"_s},
        {"both quotes", u"/tmp/gmr.mdb"_s, u"it's \"x\""_s},
        {"blanks at the ends", u"/tmp/gmr.mdb"_s, u"  pad  "_s},
        {"equals sign", u"/tmp/gmr.mdb"_s, u"a=b"_s},
        {"Cyrillic", u"/tmp/Мастерская/gmr.mdb"_s, u"пароль"_s},
        {"separator in path", u"/tmp/a;b/gmr.mdb"_s, u"p"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ado::ConnectionString::parse(connectionString(c.path, c.password));
        EXPECT_EQ(parsed.value(u"Provider"_s), QString::fromLatin1(ado::jet::kProviderName));
        EXPECT_EQ(parsed.value(u"Data Source"_s), c.path);
        EXPECT_EQ(parsed.value(u"Jet OLEDB:Database Password"_s), c.password);
    }
}

// The password mixes a separator and both quote kinds. Its Cyrillic prefix alone fails, no
// password fails, and only the full one opens the file.
TEST(Schema, PasswordProtectedFileOpensOnlyWithItsPassword)
{
    const QString password = u"пароль;\"1'"_s;
    FixtureDb db(password);
    EXPECT_EQ(readDbVersion(db.conn()), QString::fromLatin1(kDbVersion));
    EXPECT_THROW(openDatabase(db.path(), u"пароль"_s), dbc::DbError);
    EXPECT_THROW(openDatabase(db.path(), {}), dbc::DbError);
    EXPECT_EQ(readDbVersion(*openDatabase(db.path(), password)), QString::fromLatin1(kDbVersion));
}

// createDatabaseFile throws on an existing path. The file, its Dvc row and its version are all
// left as they were.
TEST(Schema, CreatingOverAnExistingFileFailsAndLeavesItAlone)
{
    FixtureDb db;
    db.item(ItemRow{});
    EXPECT_THROW(createDatabaseFile(db.path(), {}), dbc::DbError);
    EXPECT_TRUE(QFileInfo::exists(db.path()));
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Dvc"_s).toInt64(), 1);
    EXPECT_EQ(readDbVersion(*openDatabase(db.path(), {})), QString::fromLatin1(kDbVersion));
}

// readDbVersion returns an empty QString both for a null DBVer and for an empty DBInfo table.
TEST(Schema, ReadDbVersionIsEmptyForNullOrNoRow)
{
    FixtureDb db;
    db.exec(u"UPDATE DBInfo SET DBVer = Null"_s);
    EXPECT_EQ(readDbVersion(db.conn()), QString());
    db.exec(u"DELETE FROM DBInfo"_s);
    EXPECT_EQ(readDbVersion(db.conn()), QString());
}

} // namespace
