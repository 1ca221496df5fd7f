/*
 * Tests the ADO callable statement over a scripted fake connection. They cover how registered
 * parameter kinds become ADO directions, how Jet rewrites procedure markers, and how a described
 * procedure is bound, executed and read back. The fixture first describes sp_calc to the fake with
 * one input and two outputs, then creates the statement and registers the kinds, so every fixture
 * test runs against that parameter list. Script answers such as onProcedure and output must be set
 * up before the execute they answer.
 */
#include "db/adocallable.h"

#include "db/adofakeconn.h"
#include "platform/ado/ado.h"
#include "platform/dbc/abstractresultset.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using db::TAdoCallableStatement;
using dbc::TParamType;
using dbc::TSQLType;

namespace {

// Builds one described parameter; flags default to input, so only outputs need a flag passed.
ado::ParamInfo procParam(const QString &name, ado::DataType type, quint32 flags = ado::dbParamFlagsIsInput)
{
    ado::ParamInfo p;
    p.name = name;
    p.type = type;
    p.flags = flags;
    return p;
}

std::shared_ptr<TAdoCallableStatement> callable(FakeAdoConnection &fake, const QString &sql)
{
    // The cast gives null when the connection yields a statement of another class; the tests
    // dereference the result directly.
    return std::dynamic_pointer_cast<TAdoCallableStatement>(fake.conn().CreateCallableStatement(sql, {}));
}

TEST(AdoCallable, RegisteredKindsGiveDirections)
{
    FakeAdoConnection fake(kMsSqlName);
    const auto st = callable(fake, u"sp_x"_s);
    st->RegisterParamType(1, TParamType::pctIn);
    st->RegisterParamType(2, TParamType::pctOut);
    st->RegisterParamType(3, TParamType::pctInOut);
    st->RegisterParamType(4, TParamType::pctReturn);
    st->RegisterParamType(5, TParamType::pctUnknown);
    // Directions follow the registered index order: In gives 1, Out 2, InOut 3, Return 4 and an
    // unknown kind 0.
    EXPECT_EQ(st->GetDirections(), (db::TDirectionTypes{1, 2, 3, 4, 0}));
    EXPECT_EQ(st->GetCommand()->commandType(), ado::adCmdStoredProc);
    EXPECT_EQ(st->GetCommand()->commandText(), u"sp_x"_s);
}

TEST(AdoCallable, JetRewritesTheProcedureMarkers)
{
    FakeAdoConnection fake(kJetName);
    // Only a Jet provider turns the ? marker into a named parameter; the other provider keeps the
    // text as given.
    EXPECT_EQ(callable(fake, u"qry ?"_s)->GetCommand()->commandText(), u"qry :DBC_ADO_Param_0"_s);
    FakeAdoConnection other(kOtherName);
    EXPECT_EQ(callable(other, u"qry ?"_s)->GetCommand()->commandText(), u"qry ?"_s);
}

class AdoCallableProc : public ::testing::Test
{
protected:
    AdoCallableProc() : m_fake(kMsSqlName)
    {
        // Describing the procedure before the statement is created lets the execute find the three
        // parameters by name.
        m_fake.script().describe(u"sp_calc"_s, {procParam(u"@a"_s, ado::adInteger),
                                                procParam(u"@total"_s, ado::adCurrency, ado::dbParamFlagsIsOutput),
                                                procParam(u"@name"_s, ado::adVarWChar, ado::dbParamFlagsIsOutput)});
        m_st = callable(m_fake, u"sp_calc"_s);
        m_st->RegisterParamType(1, TParamType::pctIn);
        m_st->RegisterOutParameter(2, TSQLType::stCurrency);
        m_st->RegisterOutParameter(3, TSQLType::stString);
    }

    FakeAdoConnection m_fake;
    std::shared_ptr<TAdoCallableStatement> m_st;
};

TEST_F(AdoCallableProc, BindsInputsAndOutputsWithTheirDirections)
{
    m_fake.script().onProcedure(u"sp_calc"_s);
    m_st->SetInt(1, 5);
    m_st->SetInt(2, 99); // a value given to an output parameter is not sent
    m_st->ExecuteUpdatePrepared();
    const auto &params = m_fake.script().lastParams();
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].direction, ado::adParamInput);
    // The int value travels as an eight-byte integer variant.
    EXPECT_EQ(params[0].value, OleVariant::fromI8(5));
    EXPECT_EQ(params[1].direction, ado::adParamOutput);
    EXPECT_TRUE(params[1].value.isNull());
    EXPECT_EQ(params[2].direction, ado::adParamOutput);
    EXPECT_TRUE(params[2].value.isNull());
    // Exactly one procedure call is made per execute.
    EXPECT_TRUE(m_fake.script().log().filter(u"proc sp_calc"_s).size() == 1);
}

TEST_F(AdoCallableProc, NullInputWithDefaultBindsTheTextAsInput)
{
    m_fake.script().onProcedure(u"sp_calc"_s);
    // Registering index 1 again as InOut overrides the fixture's In kind.
    m_st->RegisterParamType(1, TParamType::pctInOut);
    m_st->SetNull(1, TSQLType::stInteger);
    m_st->SetDefaultValue(1, u"12"_s);
    m_st->ExecutePrepared();
    const auto &params = m_fake.script().lastParams();
    ASSERT_FALSE(params.empty());
    // A null InOut value with a default is sent as input only, carrying the default as the string
    // "12" rather than converted to the integer type.
    EXPECT_EQ(params[0].direction, ado::adParamInput);
    EXPECT_EQ(params[0].value, OleVariant::fromString(u"12"_s));
}

TEST_F(AdoCallableProc, OutputValuesAreReadBackAfterExecution)
{
    m_fake.script()
        .onProcedure(u"sp_calc"_s)
        .output(u"@total"_s, OleVariant::fromCurrency(Money::fromRaw(15000)))
        .output(u"@name"_s, OleVariant::fromString(u"ring"_s));
    m_st->SetInt(1, 5);
    // ExecutePrepared returns false here, as the procedure gives outputs but no result set.
    EXPECT_FALSE(m_st->ExecutePrepared());
    EXPECT_EQ(m_st->GetCurrency(2), Money::fromRaw(15000));
    EXPECT_FALSE(m_st->WasNull());
    EXPECT_EQ(m_st->GetUnicodeString(3), u"ring"_s);
    // Index 4 lies past the three parameters: reading it gives null and sets WasNull rather than
    // throwing.
    EXPECT_TRUE(m_st->GetOutParam(4).isNull());
    EXPECT_TRUE(m_st->WasNull());
}

TEST_F(AdoCallableProc, NullOutputSetsWasNull)
{
    m_fake.script().onProcedure(u"sp_calc"_s).output(u"@total"_s, OleVariant::null());
    m_st->SetInt(1, 5);
    m_st->ExecutePrepared();
    // IsNull answers before any getter is called; WasNull then reflects the last getter.
    EXPECT_TRUE(m_st->IsNull(2));
    m_st->GetInt(2);
    EXPECT_TRUE(m_st->WasNull());
}

TEST_F(AdoCallableProc, QueryGivesOneRowOfOutputs)
{
    m_fake.script()
        .onProcedure(u"sp_calc"_s)
        .output(u"@total"_s, OleVariant::fromCurrency(Money::fromRaw(25000)))
        .output(u"@name"_s, OleVariant::fromString(u"chain"_s));
    m_st->SetInt(1, 1);
    const auto rs = m_st->ExecuteQueryPrepared();
    ASSERT_TRUE(rs);
    // The outputs become the columns of a single-row result set, labelled with their parameter
    // names and typed by their registered SQL type; the input parameter is not among them.
    ASSERT_EQ(rs->GetColumnCount(), 2);
    EXPECT_EQ(rs->GetColumnsInfo()[0].ColumnLabel, u"@total"_s);
    EXPECT_EQ(rs->GetColumnsInfo()[0].ColumnType, TSQLType::stCurrency);
    EXPECT_EQ(rs->GetColumnsInfo()[1].ColumnLabel, u"@name"_s);
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetCurrency(1), Money::fromRaw(25000));
    EXPECT_EQ(rs->GetUnicodeString(2), u"chain"_s);
    EXPECT_FALSE(rs->Next());
}

TEST_F(AdoCallableProc, FailureIsLoggedAndPropagates)
{
    m_fake.script().onProcedure(u"sp_calc"_s).fail(u"Procedure failed."_s);
    LogRecorder log;
    m_st->SetInt(1, 1);
    EXPECT_THROW(m_st->ExecutePrepared(), dbc::DbError);
    ASSERT_EQ(log.errors().size(), 1u);
    // The logged error carries the procedure name as its message and the provider text as its
    // error.
    EXPECT_EQ(log.errors().front().Message, u"sp_calc"_s);
    EXPECT_EQ(log.errors().front().Error, u"Procedure failed."_s);
    // The statement stays prepared; the next run binds again.
    m_fake.script().onProcedure(u"sp_calc"_s);
    EXPECT_NO_THROW(m_st->ExecutePrepared());
    // The procedure is described once across both runs, so the parameter layout is kept after a
    // failure.
    EXPECT_EQ(m_fake.script().log().filter(u"describe"_s).size(), 1);
}

} // namespace
