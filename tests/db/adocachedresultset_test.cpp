/*
 * Tests TADOCachedResultSet through the ADO dbc driver on two back ends. JetCached uses a Jet
 * database built by the schema code; MsSqlCached uses a fake SQLOLEDB provider that scripts
 * replies and logs the text it executes. Each test opens a result set with query(), moves to the
 * insert row or a data row, and sets values. It then posts with InsertRow, UpdateRow or DeleteRow
 * and checks the database or the provider log. Posts go either through the generic resolver or
 * through a TUpdateSQL passed to SetResolver, often copied from the data module's update objects.
 * The tests cover reading back new keys, refreshing joined columns, round-tripping types and
 * reading rows on demand.
 */
#include "db/adocachedresultset.h"

#include "core/dm.h"
#include "core/schema.h"
#include "db/adodriver.h"
#include "platform/ado/ado.h"
#include "platform/ado/fake/fakeprovider.h"
#include "platform/base/oledate.h"
#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractstatement.h"
#include "platform/dbc/updatesql.h"
#include "support/fixturedb.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using ado::fake::RowsetBuilder;

namespace {

std::shared_ptr<dbc::TAbstractConnection> connectAdo(const QString &connectionString)
{
    const auto driver = std::make_shared<db::TAdoDriver>();
    dbc::TURL url;
    // The whole connection string travels in Database, and the "ado" protocol selects this driver.
    url.Protocol = u"ado"_s;
    url.Database = connectionString;
    return driver->Connect(url);
}

// A result set with its statement: result sets refer to their statement without keeping it.
struct Query
{
    // Declared before rs: members are destroyed in reverse order, so the statement outlives its
    // result set.
    std::shared_ptr<dbc::TAbstractStatement> statement;
    std::shared_ptr<db::TADOCachedResultSet> rs;
    db::TADOCachedResultSet *operator->() const { return rs.get(); }
};

Query query(dbc::TAbstractConnection &conn, const QString &sql, const QStringList &info = {})
{
    // `info` carries statement options such as "ValidateUpdateCount=false" or "defaults=false".
    // The cast gives null if the driver returned another result set class, and the EXPECT then
    // reports the SQL.
    Query q{conn.CreateRegularStatement(info), nullptr};
    q.rs = std::dynamic_pointer_cast<db::TADOCachedResultSet>(q.statement->ExecuteQuery(sql));
    EXPECT_TRUE(q.rs) << sql.toStdString();
    return q;
}

// A Jet database made by the schema code, and a dbc connection to it.
class JetCached : public ::testing::Test
{
protected:
    // m_db is declared before m_conn, so the database file exists before the connection string is
    // built from its path.
    JetCached() : m_conn(connectAdo(connectionString(m_db.path(), QString()))) {}

    FixtureDb m_db;
    std::shared_ptr<dbc::TAbstractConnection> m_conn;
};

// The update statements of the item's money lines, as the data module has them.
std::shared_ptr<dbc::TUpdateSQL> moneyLinesUpdate()
{
    // A data module is built only to copy the three statement texts into a separate update object.
    const TDM dm;
    auto us = std::make_shared<dbc::TUpdateSQL>();
    us->InsertSQL = dm.usDvc_Csh->InsertSQL;
    us->ModifySQL = dm.usDvc_Csh->ModifySQL;
    us->DeleteSQL = dm.usDvc_Csh->DeleteSQL;
    return us;
}

} // namespace

TEST_F(JetCached, GenericInsertGetsTheNewKeyRightAfterThePost)
{
    auto rs = query(*m_conn, u"SELECT * FROM DvcTp"_s);
    // GetColumnsInfo is 0-based while the getters and updaters are 1-based. Column 1 is the
    // auto-increment DvcTpID and column 2 the name.
    ASSERT_TRUE(rs->GetColumnsInfo()[0].AutoIncrement);
    int previous = 0;
    for (const QString &name : {u"Ring"_s, u"Chain"_s}) {
        rs->MoveToInsertRow();
        rs->UpdateUnicodeString(2, name);
        rs->InsertRow();
        // The key must be on the inserted row right after InsertRow, and the two inserts must get
        // consecutive keys.
        const qint64 key = rs->GetLong(1);
        EXPECT_FALSE(rs->WasNull());
        EXPECT_EQ(m_db.scalar(u"SELECT DvcTpID FROM DvcTp WHERE DvcTpNm = :p0"_s, {{u"p0"_s, name}}).toInt64(), key);
        if (previous) {
            EXPECT_EQ(key, previous + 1);
        }
        previous = int(key);
    }
    EXPECT_TRUE(rs->GetLastGeneratedValue().isNull()) << "the value is cleared once written";
}

TEST_F(JetCached, UpdateAndDeleteThroughTheGenericResolver)
{
    const int id = m_db.insert(u"DvcTp"_s, {{u"DvcTpNm"_s, "Ring"}});
    auto rs = query(*m_conn, u"SELECT * FROM DvcTp WHERE DvcTpID = "_s + QString::number(id));
    ASSERT_TRUE(rs->Next());
    rs->UpdateUnicodeString(2, u"Brooch"_s);
    // No resolver is set, so both posts use the generic one; the table is read back after each to
    // show that it was written.
    rs->UpdateRow();
    EXPECT_EQ(m_db.scalar(u"SELECT DvcTpNm FROM DvcTp WHERE DvcTpID = :p0"_s, {{u"p0"_s, id}}).toString(), u"Brooch"_s);
    rs->DeleteRow();
    EXPECT_TRUE(m_db.scalar(u"SELECT COUNT(*) FROM DvcTp WHERE DvcTpID = :p0"_s, {{u"p0"_s, id}}).toInt64() == 0);
}

TEST_F(JetCached, TableWithoutAutoIncrementPostsAndKeepsItsKey)
{
    auto rs = query(*m_conn, u"SELECT * FROM Sts"_s);
    rs->MoveToInsertRow();
    // Sts has no auto-increment key, so the key given before the post must stay on the row as
    // given.
    rs->UpdateInt(1, 77);
    rs->UpdateUnicodeString(2, u"Ready"_s);
    rs->InsertRow();
    EXPECT_EQ(rs->GetInt(1), 77);
    EXPECT_EQ(m_db.scalar(u"SELECT StsNm FROM Sts WHERE StsID = 77"_s).toString(), u"Ready"_s);
}

TEST_F(JetCached, UpdateObjectInsertFillsTheMoneyLineKey)
{
    const int item = m_db.item(0, rtRcpt);
    auto rs = query(*m_conn, u"SELECT Csh.* FROM Csh WHERE Csh.Dvc = "_s + QString::number(item));
    const auto us = moneyLinesUpdate();
    rs->SetResolver(us);
    EXPECT_TRUE(us->HasInsertStep()) << "the update object takes the ADO insert step";

    rs->MoveToInsertRow();
    rs->UpdateValueByName(u"Dvc"_s, dbc::Variant::fromInt(item));
    rs->UpdateValueByName(u"Amt"_s, dbc::Variant::fromCurrency(Money::fromRaw(1234567)));
    rs->InsertRow();
    // CshID is never set by the test; it must come back as the newest key, which MAX(CshID)
    // confirms.
    const qint64 key = rs->GetLongByName(u"CshID"_s);
    EXPECT_EQ(m_db.scalar(u"SELECT MAX(CshID) FROM Csh"_s).toInt64(), key);
    EXPECT_EQ(m_db.scalar(u"SELECT Amt FROM Csh WHERE CshID = :p0"_s, {{u"p0"_s, key}}).toMoney(),
              Money::fromRaw(1234567));

    // The row just inserted can be modified at once through ModifySQL, which finds it by the key
    // that came back.
    rs->UpdateValueByName(u"Nts"_s, dbc::Variant::fromUnicodeString(u"deposit"_s));
    rs->UpdateRow();
    EXPECT_EQ(m_db.scalar(u"SELECT Nts FROM Csh WHERE CshID = :p0"_s, {{u"p0"_s, key}}).toString(), u"deposit"_s);
}

TEST_F(JetCached, UpdateObjectRefreshFillsJoinedColumns)
{
    const int tp = m_db.insert(u"DvcTp"_s, {{u"DvcTpNm"_s, "Ring"}});
    ItemRow item;
    item.n = u"A-17"_s;
    item.dvcTp = tp;
    const int dvc = m_db.item(item);
    const int doc = m_db.insert(u"GrpDoc"_s, {{u"N"_s, "G1"}});
    const QString select = u"SELECT GrpDocRec.GrpDocRecID, GrpDocRec.GrpDocID, GrpDocRec.DocID, Dvc.N, DvcTp.DvcTpNm "
                           "FROM DvcTp RIGHT JOIN (Dvc INNER JOIN GrpDocRec ON Dvc.DvcID = GrpDocRec.DocID) "
                           "ON DvcTp.DvcTpID = Dvc.DvcTp "_s;
    auto rs = query(*m_conn, select + u"WHERE (((GrpDocRec.GrpDocID)="_s + QString::number(doc) + u"))"_s);
    // The group document's line statements, as the data module has them.
    const TDM dm;
    auto us = std::make_shared<dbc::TUpdateSQL>();
    us->InsertSQL = dm.usGrpDocRec->InsertSQL;
    // Only InsertSQL and RefreshSQL are set. N and DvcTpNm come from the joined tables and can
    // only be filled by the refresh after the insert.
    us->RefreshSQL = dm.usGrpDocRec->RefreshSQL;
    rs->SetResolver(us);

    rs->MoveToInsertRow();
    rs->UpdateValueByName(u"GrpDocID"_s, dbc::Variant::fromInt(doc));
    rs->UpdateValueByName(u"DocID"_s, dbc::Variant::fromInt(dvc));
    rs->InsertRow();
    EXPECT_EQ(rs->GetLongByName(u"GrpDocRecID"_s), m_db.scalar(u"SELECT MAX(GrpDocRecID) FROM GrpDocRec"_s).toInt64());
    EXPECT_EQ(rs->GetUnicodeStringByName(u"N"_s), u"A-17"_s);
    EXPECT_EQ(rs->GetUnicodeStringByName(u"DvcTpNm"_s), u"Ring"_s);
}

TEST_F(JetCached, InsertThatWritesNoRowNeverTakesAnEarlierKey)
{
    const int item = m_db.item(0, rtRcpt);
    // ValidateUpdateCount=false lets the second post, which writes no row, pass without throwing.
    auto rs = query(*m_conn, u"SELECT Csh.* FROM Csh"_s, {u"ValidateUpdateCount=false"_s});
    auto us = std::make_shared<dbc::TUpdateSQL>();
    // Writes a row only when the item exists; the second post names none.
    us->InsertSQL = u"INSERT INTO Csh (Dvc, Amt) SELECT DvcID, :Amt FROM Dvc WHERE DvcID = :Dvc"_s;
    rs->SetResolver(us);

    rs->MoveToInsertRow();
    rs->UpdateValueByName(u"Dvc"_s, dbc::Variant::fromInt(item));
    rs->UpdateValueByName(u"Amt"_s, dbc::Variant::fromCurrency(Money::fromUnits(5)));
    rs->InsertRow();
    EXPECT_FALSE(rs->IsNullByName(u"CshID"_s));

    rs->MoveToInsertRow();
    // item + 1000 names no item, so the INSERT … SELECT writes nothing. The key must then stay
    // Null rather than repeat the first insert's key.
    rs->UpdateValueByName(u"Dvc"_s, dbc::Variant::fromInt(item + 1000));
    rs->InsertRow();
    EXPECT_TRUE(rs->IsNullByName(u"CshID"_s)) << "the key of the earlier insert leaked into this row";
    EXPECT_TRUE(rs->GetLastGeneratedValue().isNull());
}

TEST_F(JetCached, DefaultsOffStoresTheIdentityButDoesNotWriteIt)
{
    auto rs = query(*m_conn, u"SELECT Csh.* FROM Csh"_s, {u"defaults=false"_s});
    rs->SetResolver(moneyLinesUpdate());
    rs->MoveToInsertRow();
    rs->UpdateValueByName(u"Amt"_s, dbc::Variant::fromCurrency(Money::fromUnits(1)));
    rs->InsertRow();
    // With defaults=false the row's key stays Null, and the new key is kept only as the last
    // generated value, equal to MAX(CshID).
    EXPECT_TRUE(rs->IsNullByName(u"CshID"_s));
    EXPECT_EQ(rs->GetLastGeneratedValue(),
              dbc::Variant::fromInt(m_db.scalar(u"SELECT MAX(CshID) FROM Csh"_s).toInt64()));
}

TEST_F(JetCached, YesNoCurrencyAndDateRoundTrip)
{
    const int item = m_db.item(0, rtRcpt);
    const int work = m_db.work(u"Polish"_s, u"P1"_s);
    // An OLE date counts days as a double, so 10:30:15 is the fraction 0.4377…. The 1e-8 day
    // tolerance below is about 0.86 ms.
    const double when = oledate::fromDateTime(QDateTime(QDate(2024, 5, 6), QTime(10, 30, 15)));
    {
        auto rs = query(*m_conn, u"SELECT * FROM DvcWrk"_s);
        const auto &cols = rs->GetColumnsInfo();
        // GetColumnIndex is 1-based and the columns info is 0-based, hence the -1.
        EXPECT_EQ(cols[size_t(rs->GetColumnIndex(u"Foto"_s) - 1)].ColumnType, dbc::TSQLType::stBoolean);
        EXPECT_EQ(cols[size_t(rs->GetColumnIndex(u"Prc"_s) - 1)].ColumnType, dbc::TSQLType::stCurrency);
        EXPECT_EQ(cols[size_t(rs->GetColumnIndex(u"_Dt"_s) - 1)].ColumnType, dbc::TSQLType::stTimestamp);
        rs->MoveToInsertRow();
        rs->UpdateValueByName(u"Dvc"_s, dbc::Variant::fromInt(item));
        rs->UpdateValueByName(u"Wrk"_s, dbc::Variant::fromInt(work));
        rs->UpdateValueByName(u"Foto"_s, dbc::Variant::fromBool(true));
        rs->UpdateValueByName(u"Prc"_s, dbc::Variant::fromCurrency(Money::fromRaw(10001)));
        rs->UpdateValueByName(u"_Dt"_s, dbc::Variant::fromDateTime(when));
        rs->InsertRow();
    }
    // Counting rows against Jet's True shows that the flag was stored as a true Yes/No value, not
    // just read back as one.
    EXPECT_EQ(m_db.scalar(u"SELECT COUNT(*) FROM DvcWrk WHERE Foto = True"_s).toInt64(), 1);
    auto back = query(*m_conn, u"SELECT * FROM DvcWrk"_s);
    ASSERT_TRUE(back->Next());
    EXPECT_TRUE(back->GetBooleanByName(u"Foto"_s));
    EXPECT_EQ(back->GetCurrencyByName(u"Prc"_s), Money::fromRaw(10001));
    EXPECT_NEAR(back->GetTimestampByName(u"_Dt"_s), when, 1e-8) << "the time of day is kept";
}

// MS SQL Server: one batch of the INSERT and the identity query.
class MsSqlCached : public ::testing::Test
{
protected:
    MsSqlCached() : m_fake(u"SQLOLEDB.1"_s)
    {
        // T has an auto-increment ID and a writable Nm, each reporting its base column name as the
        // provider properties expect.
        m_fake->on(u"SELECT * FROM T"_s)
            .rows(RowsetBuilder()
                      .column(u"ID"_s, ado::adInteger, 4, ado::dbColumnFlagIsFixedLength)
                      .property(u"ISAUTOINCREMENT"_s, OleVariant::fromBool(true))
                      .property(u"BASECOLUMNNAME"_s, OleVariant::fromString(u"ID"_s))
                      .column(u"Nm"_s, ado::adVarWChar, 50, ado::dbColumnFlagWrite)
                      .property(u"ISAUTOINCREMENT"_s, OleVariant::fromBool(false))
                      .property(u"BASECOLUMNNAME"_s, OleVariant::fromString(u"Nm"_s)));
        // The provider describes the one marker of the insert batch.
        for (const QString &text : {u"INSERT INTO T (Nm) VALUES (?);SELECT @@IDENTITY;"_s})
            m_fake->describe(text, {ado::ParamInfo{u"@P1"_s, ado::adVarWChar, ado::dbParamFlagsIsInput, 50}});
        m_conn = connectAdo(u"Provider=SQLOLEDB.1;Data Source=srv"_s);
    }
    // Keeps only the log lines of executed commands, so the checks count round trips.
    QStringList executes() const { return m_fake->log().filter(u"execute "_s); }

    ado::fake::ScopedFake m_fake;
    std::shared_ptr<dbc::TAbstractConnection> m_conn;
};

TEST_F(MsSqlCached, NativeInsertReadsTheIdentityFromTheSameBatch)
{
    auto &answer = m_fake->onMatch([](const QString &t) { return t.startsWith(u"INSERT INTO"_s); });
    // The scripted insert reports one affected row and returns a single numeric cell, 41, which
    // must become the key.
    answer.affected(1).rows(RowsetBuilder().column(u""_s, ado::adNumeric).row({OleVariant::fromDecimal(41)}));
    auto rs = query(*m_conn, u"SELECT * FROM T"_s);
    // Clearing the log after the query leaves only the post's commands.
    m_fake->clearLog();
    rs->MoveToInsertRow();
    rs->UpdateUnicodeString(2, u"x"_s);
    rs->InsertRow();
    EXPECT_EQ(rs->GetLong(1), 41);
    const QStringList runs = executes();
    // Exactly one execute: the identity comes back in the insert's own batch, not from a second
    // query.
    ASSERT_EQ(runs.size(), 1) << runs.join(u'\n').toStdString();
    EXPECT_TRUE(runs[0].contains(u";SELECT @@IDENTITY;"_s)) << runs[0].toStdString();
}

TEST_F(MsSqlCached, BatchWithoutIdentityLeavesTheKeyNull)
{
    m_fake->onMatch([](const QString &t) { return t.startsWith(u"INSERT INTO"_s); })
        .affected(0)
        .rows(RowsetBuilder().column(u""_s, ado::adNumeric).row({nullptr}));
    auto rs = query(*m_conn, u"SELECT * FROM T"_s);
    rs->MoveToInsertRow();
    rs->UpdateUnicodeString(2, u"x"_s);
    rs->InsertRow();
    EXPECT_TRUE(rs->IsNull(1));
}

TEST_F(MsSqlCached, UpdateObjectInsertBatchAndMultiStatementRefusal)
{
    m_fake->onMatch([](const QString &t) { return t.startsWith(u"INSERT INTO T"_s); })
        .affected(1)
        .rows(RowsetBuilder().column(u""_s, ado::adNumeric).row({OleVariant::fromDecimal(7)}));
    auto rs = query(*m_conn, u"SELECT * FROM T"_s);
    auto us = std::make_shared<dbc::TUpdateSQL>();
    // The named :Nm parameter must be sent as ? with the identity query appended, and each hook
    // must run once.
    us->InsertSQL = u"INSERT INTO T (Nm) VALUES (:Nm)"_s;
    int before = 0;
    int after = 0;
    us->BeforeInsertSQL = [&](dbc::TUpdateSQL &) { ++before; };
    us->AfterInsertSQL = [&](dbc::TUpdateSQL &) { ++after; };
    rs->SetResolver(us);
    m_fake->clearLog();

    rs->MoveToInsertRow();
    rs->UpdateUnicodeString(2, u"y"_s);
    rs->InsertRow();
    EXPECT_EQ(rs->GetLong(1), 7);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    ASSERT_EQ(executes().size(), 1);
    EXPECT_TRUE(executes()[0].contains(u"INSERT INTO T (Nm) VALUES (?);SELECT @@IDENTITY;"_s))
        << executes()[0].toStdString();

    // Two statements in InsertSQL must be refused with this message before anything executes, and
    // BeforeInsertSQL must not run again.
    us->InsertSQL = u"INSERT INTO T (Nm) VALUES (:Nm);INSERT INTO T (Nm) VALUES ('z')"_s;
    m_fake->clearLog();
    rs->MoveToInsertRow();
    rs->UpdateUnicodeString(2, u"z"_s);
    try {
        rs->InsertRow();
        FAIL() << "a two-statement insert was posted";
    } catch (const dbc::DbError &e) {
        EXPECT_EQ(e.message(), u"Insert multi statement not supported with work on MS SQL server over ADO."_s);
    }
    EXPECT_TRUE(executes().isEmpty()) << "nothing may be written";
    EXPECT_EQ(before, 1);
}

TEST_F(JetCached, RowsStayInTheRecordsetUntilAWriteNeedsThem)
{
    // In the fresh database the three rows get keys 1, 2 and 3, which the later checks on row
    // positions and keys rely on.
    for (const QString &name : {u"Кольцо"_s, u"Серьги"_s, u"Цепь"_s})
        m_db.insert(u"DvcTp"_s, {{u"DvcTpNm"_s, name}});
    auto rs = query(*m_conn, u"SELECT DvcTpID, DvcTpNm FROM DvcTp ORDER BY DvcTpID"_s);
    ASSERT_TRUE(rs->ReadsRowsOnDemand());
    ASSERT_EQ(rs->GetRowCount(), 3);
    // GetSourceCell and GetSourceValue take a 1-based row and column and read from the recordset
    // without moving the cursor.
    EXPECT_EQ(rs->GetSourceCell(2, 2).text, u"Серьги"_s);
    EXPECT_EQ(rs->GetVariantManager()->GetAsUnicodeString(rs->GetSourceValue(3, 2)), u"Цепь"_s);

    // Changing row 2 reads it first (the old values find the row), then the cache holds the new ones.
    ASSERT_TRUE(rs->MoveAbsolute(2));
    rs->UpdateUnicodeString(2, u"Браслет"_s);
    rs->UpdateRow();
    EXPECT_EQ(rs->GetUnicodeString(2), u"Браслет"_s);
    EXPECT_EQ(m_db.scalar(u"SELECT DvcTpNm FROM DvcTp WHERE DvcTpID = 2"_s).toString(), u"Браслет"_s);

    // Deleting row 1 shifts the rest; the row never read comes from the recordset when reached.
    ASSERT_TRUE(rs->MoveAbsolute(1));
    rs->DeleteRow();
    ASSERT_EQ(rs->GetRowCount(), 2);
    ASSERT_TRUE(rs->MoveAbsolute(2));
    // After the delete, the former row 3 sits at position 2 and still carries key 3.
    EXPECT_EQ(rs->GetLong(1), 3);
    EXPECT_EQ(rs->GetUnicodeString(2), u"Цепь"_s);
    EXPECT_EQ(m_db.scalar(u"SELECT Count(*) FROM DvcTp"_s).toInt64(), 2);
}
