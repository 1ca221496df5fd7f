/*
 * Tests how ADO statements prepare, bind and run SQL, first against a scripted fake connection and
 * then against a real Jet database file. RewriteParamMarkers turns each unquoted ? into a named
 * :DBC_ADO_Param_N marker for Jet. The prepared-statement tests then check several behaviours:
 * these names let repeated parameters share one ADO parameter, the MS SQL and other providers keep
 * positional markers, and settings, null defaults, array rows and multiple results act as
 * expected. The fake's script answers each describe and execute call and also logs it, and the
 * tests count those log entries to show how often the provider was asked.
 */
#include "db/adostatement.h"
#include "core/jetconnection.h"

#include "db/adofakeconn.h"
#include "platform/ado/ado.h"
#include "platform/ado/fake/rowsetbuilder.h"
#include "platform/dataset/connection.h"
#include "platform/dbc/abstractresultset.h"
#include "support/fixturedb.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using db::TAdoPreparedStatement;
using dbc::TSQLType;

namespace {

// Builds a parameter record in which ParamIndices[i] gives the parameter number used by the i-th ?
// marker, so {0, 1, 0} makes the first and third markers share one name.
std::shared_ptr<dbc::TSQLParamsInfo> record(QStringList names, std::vector<qint32> indices)
{
    auto info = std::make_shared<dbc::TSQLParamsInfo>();
    info->ParamNames = std::move(names);
    info->ParamIndices = std::move(indices);
    return info;
}

TEST(RewriteParamMarkers, NamesEveryMarkerOutsideQuotes)
{
    // rec010 maps three markers to parameters 0, 1, 0. recShort has a single index, so only the
    // first marker is remapped (to 5) and later markers fall back to their own position, as the
    // third case shows.
    const auto rec010 = record({u"a"_s, u"b"_s}, {0, 1, 0});
    const auto recShort = record({u"a"_s}, {5});
    // Each comment is replaced by one space. In the line-comment case, the blank before -- plus
    // that replacement give two spaces before the line break. A ? inside a comment is not counted,
    // so rec010 still maps the two real markers to 0 and 1.
    const struct
    {
        const char *name;
        QString sql;
        const dbc::TSQLParamsInfo *info;
        QString want;
    } cases[] = {
        {"record indices 0 1 0", u"X=? AND Y=? OR Z=?"_s, rec010.get(),
         u"X=:DBC_ADO_Param_0 AND Y=:DBC_ADO_Param_1 OR Z=:DBC_ADO_Param_0"_s},
        {"no record numbers the markers", u"X=? AND Y=? OR Z=?"_s, nullptr,
         u"X=:DBC_ADO_Param_0 AND Y=:DBC_ADO_Param_1 OR Z=:DBC_ADO_Param_2"_s},
        {"record with fewer indices", u"? ? ?"_s, recShort.get(),
         u":DBC_ADO_Param_5 :DBC_ADO_Param_1 :DBC_ADO_Param_2"_s},
        {"two markers in a row", u"??"_s, nullptr, u":DBC_ADO_Param_0:DBC_ADO_Param_1"_s},
        {"leading marker", u"? = 1"_s, nullptr, u":DBC_ADO_Param_0 = 1"_s},
        {"no marker", u"SELECT * FROM T"_s, nullptr, u"SELECT * FROM T"_s},
        {"single-quoted literal keeps its ?", u"UPDATE T SET N = 'a?b', M = ? WHERE K = ?"_s, nullptr,
         u"UPDATE T SET N = 'a?b', M = :DBC_ADO_Param_0 WHERE K = :DBC_ADO_Param_1"_s},
        {"double-quoted literal keeps its ?", u"SELECT \"?\" & ? FROM T"_s, nullptr,
         u"SELECT \"?\" & :DBC_ADO_Param_0 FROM T"_s},
        {"bracketed name keeps its ?", u"SELECT [Who?] FROM T WHERE A = ?"_s, nullptr,
         u"SELECT [Who?] FROM T WHERE A = :DBC_ADO_Param_0"_s},
        {"doubled quote stays inside the literal", u"N = 'it''s ?' AND M = ?"_s, nullptr,
         u"N = 'it''s ?' AND M = :DBC_ADO_Param_0"_s},
        {"quote of the other kind inside a literal", u"N = 'say \"?' AND M = ?"_s, nullptr,
         u"N = 'say \"?' AND M = :DBC_ADO_Param_0"_s},
        // Comments are the dataset layer's: a "?" inside one is no marker, and Jet gets no comment.
        {"line comment", u"X = ? -- why?\nAND Y = ?"_s, nullptr, u"X = :DBC_ADO_Param_0  \nAND Y = :DBC_ADO_Param_1"_s},
        {"block comment", u"X = /* ? */ ? AND Y = ?"_s, rec010.get(),
         u"X =   :DBC_ADO_Param_0 AND Y = :DBC_ADO_Param_1"_s},
        {"text after the last marker", u"X = ? ORDER BY 1"_s, nullptr, u"X = :DBC_ADO_Param_0 ORDER BY 1"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::RewriteParamMarkers(c.sql, c.info), c.want);
    }
    // The byte-array overload reads its input as UTF-8, so a non-ASCII character inside the
    // literal survives and the quoted ? is still skipped.
    EXPECT_EQ(db::RewriteParamMarkers(QByteArray("Nm = 'ж?' AND Id = ?"), nullptr),
              u"Nm = 'ж?' AND Id = :DBC_ADO_Param_0"_s);
}

// Describe results naming each parameter as given, in order, with every other ParamInfo field left
// at its default.
std::vector<ado::ParamInfo> namedParams(std::initializer_list<const char16_t *> names)
{
    std::vector<ado::ParamInfo> out;
    for (const char16_t *n : names)
        out.push_back(ado::ParamInfo{.name = QString::fromUtf16(n)});
    return out;
}

// Creates the statement through the fake connection's factory and casts it to the ADO class; the
// cast yields null if the factory returns another statement type.
std::shared_ptr<TAdoPreparedStatement> prepared(FakeAdoConnection &fake, const QString &sql,
                                                std::shared_ptr<const dbc::TSQLParamsInfo> info = nullptr,
                                                const QStringList &settings = {})
{
    return std::dynamic_pointer_cast<TAdoPreparedStatement>(fake.conn().CreatePreparedStatement(sql, settings, info));
}

TEST(AdoPreparedStatement, JetParameterUsedTwiceBindsOneAdoParameter)
{
    FakeAdoConnection fake(kJetName);
    const QString rewritten = u"UPDATE T SET X = :DBC_ADO_Param_0 WHERE A = :DBC_ADO_Param_1 OR B = :DBC_ADO_Param_0"_s;
    // The fake answers the describe of the rewritten text with two named parameters, one per
    // distinct marker name, and reports 3 affected rows when it is executed.
    fake.script().describe(rewritten, namedParams({u":DBC_ADO_Param_0", u":DBC_ADO_Param_1"}));
    fake.script().on(rewritten).affected(3);

    // Markers 1 and 3 both map to parameter 0 through the record, so the provider sees only two
    // names.
    const auto st = prepared(fake, u"UPDATE T SET X = ? WHERE A = ? OR B = ?"_s, record({u"pX"_s, u"pA"_s}, {0, 1, 0}));
    EXPECT_EQ(st->GetCommand()->commandText(), rewritten);
    // Jet takes the named-marker path rather than provider binding.
    EXPECT_FALSE(st->UsesProviderBinding());
    // Setting number 3 writes the same ADO parameter as number 1; both get 7 here, so the bound
    // value is 7 whichever write comes last.
    st->SetInt(1, 7);
    st->SetUnicodeString(2, u"k"_s);
    st->SetInt(3, 7);
    EXPECT_EQ(st->ExecuteUpdatePrepared(), 3);
    EXPECT_EQ(st->GetUpdateCount(), 3);

    const auto &params = fake.script().lastParams();
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].name, u":DBC_ADO_Param_0"_s);
    // Integers set through SetInt bind as 8-byte values.
    EXPECT_EQ(params[0].value, OleVariant::fromI8(7));
    EXPECT_EQ(params[1].value, OleVariant::fromString(u"k"_s));

    // The second execution only binds and runs: the parameters were described once.
    st->SetInt(1, 8);
    st->SetInt(3, 8);
    st->ExecuteUpdatePrepared();
    EXPECT_EQ(fake.script().log().filter(u"describe"_s).size(), 1);
    EXPECT_EQ(fake.script().lastParams()[0].value, OleVariant::fromI8(8));
}

TEST(AdoPreparedStatement, NullWithDefaultText)
{
    const struct
    {
        const char *name;
        QString def;
        QStringList settings;
        OleVariant want;
    } cases[] = {
        {"NULL text binds Null", u"NULL"_s, {}, OleVariant::null()},
        {"null in lower case binds Null", u"null"_s, {}, OleVariant::null()},
        {"empty default binds Null", QString(), {}, OleVariant::null()},
        {"default 0 binds 0", u"0"_s, {}, OleVariant::fromString(u"0"_s)},
        {"defaults off binds Null", u"0"_s, {u"defaults=false"_s}, OleVariant::null()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAdoConnection fake(kJetName);
        fake.script().describe(u"UPDATE T SET X = :DBC_ADO_Param_0"_s, namedParams({u":DBC_ADO_Param_0"}));
        // SetDefaultValue after SetNull decides what the null binds. The text NULL in any letter
        // case, or an empty text, gives Null; any other text binds as that string. With the
        // defaults=false statement setting, Null is bound even when the default is 0.
        const auto st = prepared(fake, u"UPDATE T SET X = ?"_s, nullptr, c.settings);
        st->SetNull(1, TSQLType::stInteger);
        st->SetDefaultValue(1, c.def);
        st->ExecuteUpdatePrepared();
        ASSERT_EQ(fake.script().lastParams().size(), 1u);
        EXPECT_EQ(fake.script().lastParams()[0].value, c.want);
    }
}

TEST(AdoPreparedStatement, OtherProvidersKeepTheirMarkers)
{
    // MS SQL and the other provider keep the ? markers and bind by position. The record mapping
    // both markers to parameter 0 is not applied, so two parameters are bound, each with its own
    // value.
    for (const QString &name : {kMsSqlName, kOtherName}) {
        SCOPED_TRACE(name.toStdString());
        FakeAdoConnection fake(name);
        const QString sql = u"UPDATE T SET X = ? WHERE K = ?"_s;
        fake.script().describe(sql, {ado::ParamInfo{}, ado::ParamInfo{}});
        const auto st = prepared(fake, sql, record({u"k"_s}, {0, 0}));
        EXPECT_EQ(st->GetCommand()->commandText(), sql);
        EXPECT_TRUE(st->UsesProviderBinding());
        st->SetInt(1, 1);
        st->SetInt(2, 2);
        st->ExecuteUpdatePrepared();
        const auto &params = fake.script().lastParams();
        ASSERT_EQ(params.size(), 2u);
        EXPECT_EQ(params[0].value, OleVariant::fromI8(1));
        EXPECT_EQ(params[1].value, OleVariant::fromI8(2));
    }
}

TEST(AdoPreparedStatement, Settings)
{
    // A connection-level use_ole_update_params=true does not turn provider binding on for Jet.
    FakeAdoConnection jet(kJetName, {u"use_ole_update_params=true"_s});
    EXPECT_FALSE(prepared(jet, u"SELECT 1"_s)->UsesProviderBinding());

    FakeAdoConnection mssql(kMsSqlName);
    // A statement setting of no turns provider binding off for MS SQL, where the previous test
    // shows it on without settings.
    EXPECT_FALSE(prepared(mssql, u"SELECT 1"_s, nullptr, {u"use_ole_update_params=no"_s})->UsesProviderBinding());
    EXPECT_EQ(prepared(mssql, u"SELECT 1"_s, nullptr, {u"internal_buffer_size=4096"_s})->GetInternalBufferSize(), 4096);
    // A buffer size that is not a number falls back to 131072.
    EXPECT_EQ(prepared(mssql, u"SELECT 1"_s, nullptr, {u"internal_buffer_size=lots"_s})->GetInternalBufferSize(),
              131072);
    // A regular statement on the same MS SQL connection does not use provider binding.
    const auto text = std::dynamic_pointer_cast<TAdoPreparedStatement>(mssql.conn().CreateRegularStatement({}));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->UsesProviderBinding());
}

TEST(AdoPreparedStatement, SelectTest)
{
    const struct
    {
        const char *name;
        QString provider;
        QString sql;
        bool select;
    } cases[] = {
        {"lower case after blanks", kJetName, u"  \n select 1"_s, true},
        {"select later, no provider binding", kJetName, u"INSERT INTO T SELECT * FROM U"_s, false},
        {"select anywhere with the provider-binding flag", kMsSqlName, u"INSERT INTO T SELECT * FROM U"_s, true},
    };
    // On Jet only the first word counts, so INSERT ... SELECT is not a select; on MS SQL, with
    // provider binding on, the same text is reported as one. Unprepare clears the prepared state
    // on both the ADO command and the statement.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAdoConnection fake(c.provider);
        const auto st = prepared(fake, c.sql);
        st->Prepare();
        EXPECT_TRUE(st->GetCommand()->prepared());
        EXPECT_EQ(st->IsSelectStatement(), c.select);
        st->Unprepare();
        EXPECT_FALSE(st->GetCommand()->prepared());
        EXPECT_FALSE(st->IsPrepared());
    }
}

TEST(AdoPreparedStatement, ArrayRunCountsEveryRow)
{
    FakeAdoConnection fake(kJetName);
    const QString sql = u"UPDATE T SET X = 0 WHERE K = :DBC_ADO_Param_0"_s;
    fake.script().describe(sql, namedParams({u":DBC_ADO_Param_0"}));
    fake.script().on(sql).affected(1);
    const auto st = prepared(fake, u"UPDATE T SET X = 0 WHERE K = ?"_s);
    // Four array rows with 1 affected each. The array binding executes the first three rows itself
    // and the statement's own execution runs the fourth. The log therefore holds four executions
    // and the counts add up to 4.
    st->SetDataArray(
        1, {dbc::Variant::fromInt(1), dbc::Variant::fromInt(2), dbc::Variant::fromInt(3), dbc::Variant::fromInt(4)},
        TSQLType::stInteger);
    EXPECT_EQ(st->ExecuteUpdatePrepared(), 4);
    const QStringList runs = fake.script().log().filter(u"execute"_s);
    ASSERT_EQ(runs.size(), 4);
    // The final execution carries the fourth row's value.
    EXPECT_TRUE(runs.last().endsWith(u"=4]"_s)) << runs.last().toStdString();
}

TEST(AdoPreparedStatement, QueryWithoutRowsReturnsNothing)
{
    FakeAdoConnection fake(kJetName);
    fake.script().on(u"DELETE FROM T"_s).affected(2);
    const auto st = prepared(fake, u"DELETE FROM T"_s);
    // A statement that yields only an affected count gives no result set after exactly one
    // execution, and leaves no further results.
    EXPECT_EQ(st->ExecuteQueryPrepared(), nullptr);
    EXPECT_EQ(fake.script().log().filter(u"execute"_s).size(), 1);
    EXPECT_EQ(st->GetMoreResults(), false);
}

TEST(AdoPreparedStatement, QuerySkipsResultsWithoutRows)
{
    FakeAdoConnection fake(kMsSqlName);
    const auto rows = ado::fake::RowsetBuilder().column(u"ID"_s, ado::adInteger).row({1}).row({2}).build();
    // The script yields a count of 3, then the rowset, then a count of 5; the query skips the
    // leading count and returns the rowset.
    fake.script().on(u"EXEC batch"_s).affected(3).rows(rows).affected(5);
    const auto st = prepared(fake, u"EXEC batch"_s);
    const auto rs = st->ExecuteQueryPrepared();
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 1);
    // The result after the rows is still there.
    EXPECT_FALSE(st->GetMoreResults());
    EXPECT_EQ(st->GetUpdateCount(), 5);
}

TEST(AdoPreparedStatement, ExecutePreparedReportsResultSetAndCount)
{
    FakeAdoConnection fake(kMsSqlName);
    const auto rows = ado::fake::RowsetBuilder().column(u"N"_s, ado::adVarWChar).row({u"x"}).build();
    fake.script().on(u"SELECT N FROM T"_s).rows(rows);
    fake.script().on(u"DELETE FROM T"_s).affected(4);
    const auto select = prepared(fake, u"SELECT N FROM T"_s);
    // SetMaxRows reaches the provider as the recordset's maximum record count.
    select->SetMaxRows(10);
    // ExecutePrepared returns true when the first result is a rowset, and false when it is a
    // count.
    EXPECT_TRUE(select->ExecutePrepared());
    EXPECT_TRUE(select->GetResultSet());
    EXPECT_EQ(fake.script().lastMaxRecords(), 10);

    const auto del = prepared(fake, u"DELETE FROM T"_s);
    EXPECT_FALSE(del->ExecutePrepared());
    EXPECT_EQ(del->GetUpdateCount(), 4);
}

TEST(AdoStatement, TextExecutions)
{
    FakeAdoConnection fake(kMsSqlName);
    fake.script().on(u"UPDATE T SET A = 1"_s).affected(2);
    fake.script().on(u"DROP TABLE X"_s).fail(u"Table 'X' does not exist."_s);
    fake.script().on(u"SELECT A FROM T"_s).rows(ado::fake::RowsetBuilder().column(u"A"_s, ado::adInteger).row({9}));
    // A regular statement takes its SQL text with each call instead of at creation.
    const auto st = fake.conn().CreateRegularStatement({});
    LogRecorder log;

    EXPECT_EQ(st->ExecuteUpdate(u"UPDATE T SET A = 1"_s), 2);
    // GetSQL holds the text of the last executed call.
    EXPECT_EQ(st->GetSQL(), u"UPDATE T SET A = 1"_s);
    EXPECT_FALSE(st->Execute(u"UPDATE T SET A = 1"_s));
    EXPECT_EQ(st->GetUpdateCount(), 2);

    // ExecuteQueryRaw takes the SQL as bytes.
    const auto rs = st->ExecuteQueryRaw(QByteArray("SELECT A FROM T"));
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 9);
    // An update run through ExecuteQuery returns no result set.
    EXPECT_EQ(st->ExecuteQuery(u"UPDATE T SET A = 1"_s), nullptr);

    // Each failed call throws DbError and logs one error: its Message is the SQL and its Error is
    // the provider's text. Two failures therefore give two entries.
    EXPECT_THROW(st->ExecuteUpdate(u"DROP TABLE X"_s), dbc::DbError);
    EXPECT_THROW(st->Execute(u"DROP TABLE X"_s), dbc::DbError);
    const auto errors = log.errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].Message, u"DROP TABLE X"_s);
    EXPECT_EQ(errors[0].Error, u"Table 'X' does not exist."_s);
}

TEST(AdoPreparedStatement, ClearParametersEmptiesValuesAndRedescribes)
{
    FakeAdoConnection fake(kJetName);
    const QString sql = u"UPDATE T SET X = :DBC_ADO_Param_0"_s;
    fake.script().describe(sql, namedParams({u":DBC_ADO_Param_0"}));
    const auto st = prepared(fake, u"UPDATE T SET X = ?"_s);
    st->SetInt(1, 5);
    st->ExecuteUpdatePrepared();
    // ClearParameters empties the stored values and describes the command again, leaving one ADO
    // parameter with an empty value.
    st->ClearParameters();
    EXPECT_TRUE(st->GetInParamValues()[0].isNull());
    // Two describes: one before the first execution and one from ClearParameters.
    EXPECT_EQ(fake.script().log().filter(u"describe"_s).size(), 2);
    EXPECT_EQ(st->GetCommand()->parameters().count(), 1);
    EXPECT_TRUE(st->GetCommand()->parameters().item(0).value().isEmpty());
}

// --- against the Jet provider ---

class AdoJetStatement : public ::testing::Test
{
protected:
    // Inserts three rows with ids 1 to 3 into the fixture database before connecting to it, then
    // takes the dbc connection from the connected dataset connection.
    void SetUp() override
    {
        m_db.item(ItemRow{.id = 1, .n = u"A1"_s, .clntNm = u"first"_s});
        m_db.item(ItemRow{.id = 2, .n = u"A2"_s, .clntNm = u"second"_s});
        m_db.item(ItemRow{.id = 3, .n = u"A3"_s, .clntNm = u"third"_s});
        setupJetConnection(m_connection, m_db.path());
        m_connection.Connect();
        m_conn = m_connection.DbcConnection();
    }

    FixtureDb m_db;
    dataset::TConnection m_connection;
    std::shared_ptr<dbc::TAbstractConnection> m_conn;
};

TEST_F(AdoJetStatement, ParameterUsedTwiceBindsOneValue)
{
    // Both markers map to parameter 0, so Jet gets a single ADO parameter; the range 2 to 2
    // returns only row 2.
    const auto st = std::dynamic_pointer_cast<TAdoPreparedStatement>(m_conn->PrepareStatementWithParams(
        u"SELECT DvcID FROM Dvc WHERE DvcID >= ? AND DvcID <= ? ORDER BY DvcID"_s, {}, record({u"pID"_s}, {0, 0})));
    ASSERT_TRUE(st);
    st->SetInt(1, 2);
    st->SetInt(2, 2);
    const auto rs = st->ExecuteQueryPrepared();
    ASSERT_TRUE(rs);
    EXPECT_EQ(st->GetCommand()->parameters().count(), 1);
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 2);
    EXPECT_FALSE(rs->Next());
}

TEST_F(AdoJetStatement, QuestionMarkInALiteralLeavesTheOtherMarkersAlone)
{
    // The ? inside 'who?' stays literal, so N and DvcID take the two real markers; rows 1 and 3
    // must be left untouched.
    const auto st = m_conn->PrepareStatementWithParams(u"UPDATE Dvc SET ClntNm = 'who?', N = ? WHERE DvcID = ?"_s, {},
                                                       record({u"pN"_s, u"pID"_s}, {0, 1}));
    st->SetUnicodeString(1, u"Б2"_s);
    st->SetInt(2, 2);
    EXPECT_EQ(st->ExecuteUpdatePrepared(), 1);
    EXPECT_EQ(m_db.scalar(u"SELECT ClntNm FROM Dvc WHERE DvcID = 2"_s), OleVariant::fromString(u"who?"_s));
    EXPECT_EQ(m_db.scalar(u"SELECT N FROM Dvc WHERE DvcID = 2"_s), OleVariant::fromString(u"Б2"_s));
    EXPECT_EQ(m_db.scalar(u"SELECT ClntNm FROM Dvc WHERE DvcID = 1"_s), OleVariant::fromString(u"first"_s));
    EXPECT_EQ(m_db.scalar(u"SELECT ClntNm FROM Dvc WHERE DvcID = 3"_s), OleVariant::fromString(u"third"_s));
}

TEST_F(AdoJetStatement, SyntaxErrorsCarryTheProvidersText)
{
    // The statement ends after WHERE, so Jet rejects it. The message must not be the
    // item-not-found error from parameter lookup, which shows the provider's syntax error reached
    // the caller.
    const auto st = m_conn->PrepareStatementWithParams(u"UPDATE Dvc SET N = ? WHERE"_s, {}, record({u"p"_s}, {0}));
    st->SetInt(1, 1);
    try {
        st->ExecuteUpdatePrepared();
        FAIL() << "must fail";
    } catch (const dbc::DbError &e) {
        EXPECT_FALSE(e.message().contains(u"Item cannot be found"_s)) << e.message().toStdString();
    }
}

} // namespace
