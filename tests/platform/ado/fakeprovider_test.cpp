/*
 * Exercises the scripted fake OLE DB provider. ScopedFake registers a fake under a provider name
 * for one scope, Connection::open reaches it through the Provider entry of the connection string,
 * and the fake logs each call while it answers commands from its script. Answers are looked up by
 * exact text first and then by predicates in registration order. A strict script turns unscripted
 * texts into errors. Failures can be scheduled per call kind with a count, and replies can build
 * rowsets from the bound parameters. RowsetBuilder and formatValue are checked on their own.
 */
#include "platform/ado/fake/fakeprovider.h"

#include "platform/base/oledate.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace ado;
using fake::RowsetBuilder;

namespace {

const QString kName = u"Fake.Script.1"_s;

// Every connection here carries a quoted password containing ';', so tests can check both that the
// log hides it and that the parsed value is kept.
std::shared_ptr<Connection> openOn(const QString &provider)
{
    auto conn = Connection::create();
    conn->open(u"Provider="_s + provider + u";Data Source=x;Password=\"p;w\""_s);
    return conn;
}

TEST(FakeProvider, ScopedFakeRestoresTheProviderItReplaced)
{
    {
        // The nested fakes use names that differ only in case. Provider lookup ignores case, and
        // each ScopedFake puts back whatever was registered before it when it goes out of scope.
        const fake::ScopedFake outer(kName);
        {
            const fake::ScopedFake inner(kName.toUpper());
            // provider() reports the inner fake's name, so the inner registration replaced the
            // outer one for this name.
            EXPECT_EQ(openOn(kName)->provider(), kName.toUpper());
            // openOn's connection is a temporary that is destroyed at the end of the previous
            // statement, so its session is already closed.
            EXPECT_EQ(inner->openSessions(), 0); // the connection above is gone already
        }
        EXPECT_EQ(openOn(kName)->provider(), kName);
    }
    // After the outer scope the name is unregistered entirely, since nothing was registered under
    // it before.
    EXPECT_EQ(findProvider(kName), nullptr);
}

TEST(FakeProvider, ScriptOutlivesTheConnectionAndHidesPasswordsInTheLog)
{
    const fake::ScopedFake fake(kName);
    {
        auto conn = openOn(kName);
        conn->execute(u"DELETE FROM T"_s);
        EXPECT_EQ(fake->openSessions(), 1);
    }
    // The fake is held by the ScopedFake and outlives the connection, so its session count and log
    // can still be read after close.
    EXPECT_EQ(fake->openSessions(), 0);
    // The logged open line is the connection string with its password entry removed; the close
    // entry comes from destroying the connection.
    EXPECT_EQ(fake->log(),
              (QStringList{u"open Provider=Fake.Script.1;Data Source=x"_s, u"execute DELETE FROM T"_s, u"close"_s}));
    // lastOpen keeps the full parsed connection, password included.
    EXPECT_EQ(fake->lastOpen().connection.value(u"password"_s), u"p;w"_s);
}

TEST(FakeProvider, ExactTextsWinOverPredicatesWhichGoInOrder)
{
    const fake::ScopedFake fake(kName);
    // The two predicates overlap on 'SELECT ... FROM' texts, so their registration order decides
    // which one answers.
    fake->onMatch([](const QString &t) { return t.startsWith(u"SELECT"_s); }).affected(1);
    fake->onMatch([](const QString &t) { return t.contains(u"FROM"_s); }).affected(2);
    // Registered after both predicates, yet it answers its exact text, so exact texts are searched
    // before any predicate whatever the registration order.
    fake->on(u"SELECT 1 FROM T"_s).affected(3);
    auto conn = openOn(kName);
    // Traced: 'SELECT 1 FROM T' hits the exact text (3); 'SELECT 2 FROM T' matches both predicates
    // and the first registered gives 1; 'DELETE FROM T' matches only the FROM predicate (2);
    // 'VACUUM' matches nothing and, while the script is not strict, reports -1 affected.
    const std::pair<QString, qint64> cases[] = {
        {u"SELECT 1 FROM T"_s, 3}, {u"SELECT 2 FROM T"_s, 1}, {u"DELETE FROM T"_s, 2}, {u"VACUUM"_s, -1}};
    for (const auto &[text, want] : cases) {
        SCOPED_TRACE(text.toStdString());
        // Starts at 0, so the -1 for VACUUM must have been written by execute.
        qint64 affected = 0;
        conn->execute(text, &affected);
        EXPECT_EQ(affected, want);
    }
    fake->setStrict(true);
    try {
        conn->execute(u"VACUUM"_s);
        // Reached only if execute returned normally.
        ADD_FAILURE() << "strict script answered an unscripted text";
    } catch (const OleError &e) {
        EXPECT_EQ(e.code(), kDbErrorsInCommand);
    }
}

TEST(FakeProvider, ScriptedFailuresCountDown)
{
    const fake::ScopedFake fake(kName);
    // A count of 2: the first two executes throw and the third runs through.
    fake->failOn(fake::Call::Execute, u"Disk full."_s, kEFail, 2);
    auto conn = openOn(kName);
    EXPECT_THROW(conn->execute(u"X"_s), OleError);
    EXPECT_THROW(conn->execute(u"X"_s), OleError);
    EXPECT_NO_THROW(conn->execute(u"X"_s));
    // Given no count, this failure fires on all three refresh calls below; only clearFailures
    // stops it here.
    fake->failOn(fake::Call::Describe, u"no"_s);
    auto cmd = Command::create();
    cmd->setActiveConnection(conn);
    cmd->setCommandText(u"X"_s);
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(cmd->parameters().refresh(), OleError);
    fake->clearFailures();
    EXPECT_NO_THROW(cmd->parameters().refresh());
}

TEST(FakeProvider, ReplyComputesResultsFromTheParameters)
{
    const fake::ScopedFake fake(kName);
    // The reply receives the bound parameters and returns one rowset whose single Variant column
    // echoes the first parameter, so the value comes back with its type.
    const fake::Answer &echo = fake->on(u"SELECT ?"_s).reply([](std::vector<ParamValue> &params) {
        return std::vector<StatementResult>{
            fake::rowsResult(RowsetBuilder().column(u"Echo"_s, adVariant).row({params.at(0).value}).build())};
    });
    auto conn = openOn(kName);
    auto cmd = Command::create();
    cmd->setActiveConnection(conn);
    cmd->setCommandText(u"SELECT ?"_s);
    // Parameters go in as a Variant array; a currency value checks that the type survives binding
    // and the reply.
    auto rs = cmd->execute(nullptr, OleVariant::fromArray({OleVariant::fromCurrency(Money::fromRaw(15000))}));
    EXPECT_EQ(rs->fields().item(0).value(), OleVariant::fromCurrency(Money::fromRaw(15000)));
    // echo refers into the fake's script, stays valid while the ScopedFake lives, and counts the
    // times it answered.
    EXPECT_EQ(echo.calls(), 1);
}

TEST(FakeProvider, SessionCapsRowsAtMaxRecords)
{
    const fake::ScopedFake fake(kName);
    // Three scripted rows, which the session's limit below cuts down.
    fake->on(u"S"_s).rows(RowsetBuilder().column(u"N"_s, adInteger).row({1}).row({2}).row({3}).build());
    auto conn = openOn(kName);
    std::vector<ParamValue> none;
    // The options' first member caps the rows: 2 keeps two of the three, while default options
    // return all three.
    EXPECT_EQ(conn->session().execute(u"S"_s, none, {2, {}}).front().rowset->rowCount(), 2);
    EXPECT_EQ(conn->session().execute(u"S"_s, none, {}).front().rowset->rowCount(), 3);
}

TEST(FakeProvider, RowsetBuilderDerivesSizesAndFlags)
{
    // Sizes and flags not passed are derived from the column type: variable text gets 255 and no
    // fixed-length flag, long text gets the long flag, and an integer gets size 4 and the
    // fixed-length flag.
    const auto rs = RowsetBuilder()
                        .column(u"Nm"_s, adVarWChar)
                        .column(u"Memo"_s, adLongVarWChar)
                        .column(u"Id"_s, adInteger)
                        .column(u"Own"_s, adInteger, 0, dbColumnFlagWrite)
                        .build();
    EXPECT_EQ(rs->columns[0].definedSize, 255);
    EXPECT_EQ(rs->columns[0].flags & dbColumnFlagIsFixedLength, 0u);
    EXPECT_NE(rs->columns[1].flags & dbColumnFlagIsLong, 0u);
    EXPECT_EQ(rs->columns[2].definedSize, 4);
    EXPECT_NE(rs->columns[2].flags & dbColumnFlagIsFixedLength, 0u);
    // Explicit flags are stored exactly as given, with no derived fixed-length flag added to this
    // integer column.
    EXPECT_EQ(rs->columns[3].flags, quint32(dbColumnFlagWrite));
    EXPECT_EQ(rs->rowCount(), 0);
}

TEST(FakeProvider, FormatValueShowsKindAndValue)
{
    // Log notation: strings in single quotes, booleans as True or False, currency from its raw
    // value divided by 10000 (12500 shows as 1.25), bytes as uppercase hex after 0x, dates between
    // # signs in year-month-day order, arrays as a parenthesised list.
    const std::pair<OleVariant, QString> cases[] = {
        {OleVariant(), u"Empty"_s},
        {OleVariant::null(), u"Null"_s},
        {OleVariant::fromString(u"a b"_s), u"'a b'"_s},
        {OleVariant::fromBool(true), u"True"_s},
        {OleVariant::fromI4(-7), u"-7"_s},
        {OleVariant::fromCurrency(Money::fromRaw(12500)), u"1.25"_s},
        {OleVariant::fromBytes(QByteArray::fromHex("00ff")), u"0x00FF"_s},
        {OleVariant::fromDate(oledate::fromDate(QDate(2023, 2, 28))), u"#2023-02-28#"_s},
        {OleVariant::fromArray({OleVariant::fromI4(1), OleVariant()}), u"(1, Empty)"_s},
    };
    for (const auto &[value, want] : cases)
        EXPECT_EQ(fake::formatValue(value), want);
}

} // namespace
