/*
 * Tests the ADO driver and connection over the fake provider. They cover provider-kind detection,
 * driver registration and tokenizing, opening with logs that hide passwords, open and close
 * behaviour, transactions, catalog, binary escapes, the client variant manager and internal
 * statement execution. Most tests build a FakeAdoConnection whose script records each provider
 * call as a log line, which the tests filter and compare. The others install a ScopedFake and
 * connect through the driver manager themselves. Provider kinds are compared as integers: the
 * first table shows 1 for Jet, 2 for SQLOLEDB and 0 for any other name.
 */
#include "db/adodriver.h"

#include "db/adofakeconn.h"
#include "platform/ado/ado.h"
#include "platform/dbc/abstractdriver.h"
#include "platform/dbc/drivermanager.h"
#include "platform/dbc/tokenizer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using db::TAdoConnection;
using dbc::TTransactionIsolation;

namespace {

// One table row: trace label, provider name and expected kind.
struct KindCase
{
    const char *name;
    QString provider;
    int kind;
};

TEST(AdoProviderKind, DetectedFromTheProviderName)
{
    // Jet is matched case-insensitively but exactly, so a trailing blank or another version gives
    // 0. SQLOLEDB is matched case-insensitively at the start, so a version suffix still counts but
    // a leading "My" does not. An empty name gives 0.
    const KindCase cases[] = {
        {"jet as registered", u"Microsoft.Jet.OLEDB.4.0"_s, 1},
        {"jet in another case", u"MICROSOFT.JET.oledb.4.0"_s, 1},
        {"jet with a trailing blank", u"Microsoft.Jet.OLEDB.4.0 "_s, 0},
        {"jet of another version", u"Microsoft.Jet.OLEDB.3.51"_s, 0},
        {"sqloledb alone", u"SQLOLEDB"_s, 2},
        {"sqloledb with version, any case", u"sqlOleDb.1"_s, 2},
        {"sqloledb not at the start", u"MySQLOLEDB"_s, 0},
        {"other provider", u"MSDASQL"_s, 0},
        {"empty", QString(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TAdoConnection::ProviderKindOfName(c.provider), c.kind);
    }
}

TEST(AdoProviderKind, ReachableThroughTheSettingsRecord)
{
    // Each provider name paired with the kind both lookups must report.
    const struct
    {
        QString provider;
        int kind;
    } cases[] = {{kJetName, 1}, {kMsSqlName, 2}, {kOtherName, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.provider.toStdString());
        FakeAdoConnection fake(c.provider);
        // The kind reported by the connection and the kind read from its settings record must
        // agree.
        EXPECT_EQ(fake.conn().ProviderKind(), c.kind);
        EXPECT_EQ(db::ProviderKindOf(fake.conn().GetConSettings()), c.kind);
    }
    // A null settings pointer is answered with 0.
    EXPECT_EQ(db::ProviderKindOf(static_cast<const dbc::TConSettings *>(nullptr)), 0);
}

TEST(AdoDriver, RegistersOnceUnderAdo)
{
    // Registering a second time must not add a second driver.
    db::registerAdoDriver();
    db::registerAdoDriver();
    int accepting = 0;
    // Counting drivers that accept the upper-case protocol name shows exactly one answers.
    for (const auto &d : dbc::DriverManager().GetDrivers())
        accepting += d->AcceptsProtocol(u"ADO"_s) ? 1 : 0;
    EXPECT_EQ(accepting, 1);
    const auto driver = dbc::DriverManager().GetDriver(u"ado"_s);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->GetPlainDriver(u"ado"_s)->GetDescription(), u"Native driver for Microsoft ADO"_s);
    // Jet's double quotes are literals, so the ADO tokenizer reads "a?b" as one token.
    const auto tokens = driver->GetTokenizer()->Tokenize(u"[a?b] \"c?d\""_s);
    // The bracketed part is the first token and a quoted identifier; the double-quoted part is the
    // last and a quoted literal.
    EXPECT_EQ(tokens.front().Type, dbc::TTokenType::ttQuotedIdentifier);
    EXPECT_EQ(tokens.back().Type, dbc::TTokenType::ttQuoted);
}

TEST(AdoConnectionOpen, LogsWithoutPasswordsAndUsesClientCursors)
{
    // ScopedFake installs the fake provider for this scope, so Connect below opens against it.
    ado::fake::ScopedFake fake(kMsSqlName);
    LogRecorder log;
    db::registerAdoDriver();
    dbc::TURL url;
    url.Protocol = u"ado"_s;
    // The connection string carries its own password, which must not reach the log.
    url.Database = u"Provider=SQLOLEDB.1;Data Source=srv;Password=secret"_s;
    url.UserName = u"sa"_s;
    url.Password = u"pw"_s;
    const auto conn = std::dynamic_pointer_cast<TAdoConnection>(dbc::DriverManager().Connect(url));
    ASSERT_TRUE(conn);
    EXPECT_FALSE(conn->IsClosed());
    // The open sets client-side cursors; the isolation level is still chaos because no level has
    // been set.
    EXPECT_EQ(conn->GetAdoConnection()->cursorLocation(), ado::adUseClient);
    EXPECT_EQ(conn->GetAdoConnection()->isolationLevel(), ado::adXactChaos);
    // The URL's user and password go to the provider's open, and a connection that is not
    // read-only opens in unknown mode.
    EXPECT_EQ(fake->lastOpen().user, u"sa"_s);
    EXPECT_EQ(fake->lastOpen().password, u"pw"_s);
    EXPECT_EQ(fake->lastOpen().mode, ado::adModeUnknown);

    // The open logs exactly one connect event.
    ASSERT_EQ(log.events().size(), 1u);
    const dbc::TLoggingEvent &e = log.events().front();
    EXPECT_EQ(e.Category, dbc::TLoggingCategory::lcConnect);
    EXPECT_EQ(e.Protocol, u"ado"_s);
    // The logged text keeps the connection string up to its password part and ends with the user,
    // while neither password appears.
    EXPECT_TRUE(e.Message.startsWith(u"CONNECT TO \"Provider=SQLOLEDB.1;Data Source=srv"_s)) << e.Message.toStdString();
    EXPECT_TRUE(e.Message.endsWith(u"\" AS USER \"sa\""_s)) << e.Message.toStdString();
    EXPECT_FALSE(e.Message.contains(u"secret"_s));
    EXPECT_FALSE(e.Message.contains(u"pw"_s));

    // After the open the settings encode strings and the client code page is the ADO one.
    EXPECT_TRUE(conn->GetConSettings()->AutoEncode);
    EXPECT_EQ(conn->GetConSettings()->ClientCodePage.Name, u"CP_ADO"_s);
    EXPECT_TRUE(std::dynamic_pointer_cast<db::TADOClientVariantManager>(conn->GetClientVariantManager()));
}

TEST(AdoConnectionOpen, FailureLogsAndPropagatesTheProviderText)
{
    ado::fake::ScopedFake fake(kOtherName);
    // The open fails with a provider text and code, which Connect must rethrow unchanged.
    fake->failOn(ado::fake::Call::Open, u"Not a valid password."_s, ado::kDbSecAuthFailed);
    LogRecorder log;
    db::registerAdoDriver();
    dbc::TURL url;
    url.Protocol = u"ado"_s;
    url.Database = u"Provider=MSDASQL;Data Source=x;Pwd=hidden"_s;
    try {
        dbc::DriverManager().Connect(url);
        // Reaching this line means Connect returned, which fails the test.
        FAIL() << "the open must fail";
    } catch (const dbc::DbError &e) {
        EXPECT_EQ(e.message(), u"Not a valid password."_s);
        EXPECT_EQ(e.code(), ado::kDbSecAuthFailed);
    }
    const auto errors = log.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().Error, u"Not a valid password."_s);
    // The logged error also leaves out the connection string's password.
    EXPECT_FALSE(errors.front().Message.contains(u"hidden"_s));
}

TEST(AdoConnectionOpen, OpenAndCloseAreIdempotentAndReadOnlyOpensInReadMode)
{
    FakeAdoConnection fake(kOtherName);
    // Clearing the log after the constructor's open isolates the calls made below.
    fake.script().clearLog();
    fake.conn().Open();
    // Opening an already open connection makes no provider call.
    EXPECT_TRUE(fake.script().log().isEmpty());

    fake.conn().Close();
    fake.conn().Close();
    // The second Close, on a closed connection, is not passed to the provider.
    EXPECT_EQ(fake.script().log(), QStringList{u"close"_s});
    EXPECT_TRUE(fake.conn().IsClosed());

    fake.conn().SetReadOnly(true);
    fake.conn().Open();
    // Read-only takes effect at open time: set while closed, the next open requests read mode, and
    // one session is open.
    EXPECT_EQ(fake.script().lastOpen().mode, ado::adModeRead);
    EXPECT_EQ(fake.script().openSessions(), 1);
}

TEST(AdoConnectionOpen, ReopenDetectsTheKindAgain)
{
    FakeAdoConnection fake(kJetName);
    fake.conn().Close();
    // The detected kind survives a close.
    EXPECT_EQ(fake.conn().ProviderKind(), 1);
    const auto before = fake.conn().GetClientVariantManager();
    fake.conn().Open();
    EXPECT_EQ(fake.conn().ProviderKind(), 1);
    // Reopening builds a new variant manager for the detected kind.
    EXPECT_NE(fake.conn().GetClientVariantManager(), before);
}

// --- transactions ---

QStringList transactionCalls(const ado::fake::Script &script)
{
    // Keeps only the transaction lines of the script log in call order, dropping opens, closes and
    // statements.
    QStringList out;
    for (const QString &line : script.log()) {
        if (line.startsWith(u"begin"_s) || line == u"commit"_s || line == u"rollback"_s)
            out << line;
    }
    return out;
}

TEST(AdoTransactions, AutoCommitOffWithoutIsolationNeverBegins)
{
    // A Jet connection with no isolation level set.
    FakeAdoConnection fake(kJetName);
    fake.conn().SetAutoCommit(false);
    fake.conn().Commit();
    fake.conn().Rollback();
    fake.conn().Close();
    fake.conn().Open();
    fake.conn().SetAutoCommit(true);
    // Switching auto-commit, committing, rolling back and reopening all pass without any begin,
    // commit or rollback reaching the provider.
    EXPECT_TRUE(transactionCalls(fake.script()).isEmpty()) << transactionCalls(fake.script()).join(u'|').toStdString();
}

TEST(AdoTransactions, WithAnIsolationLevelEveryCommitStartsTheNext)
{
    FakeAdoConnection fake(kMsSqlName);
    LogRecorder log;
    fake.conn().SetAutoCommit(false);
    // Switching auto-commit off alone begins nothing.
    EXPECT_TRUE(transactionCalls(fake.script()).isEmpty());

    fake.conn().SetTransactionIsolation(TTransactionIsolation::tiReadCommitted);
    // Setting the level begins the first transaction at once.
    EXPECT_EQ(fake.conn().GetAdoConnection()->isolationLevel(), ado::adXactReadCommitted);
    fake.conn().Commit();
    fake.conn().Rollback();
    // Changing the level commits the running transaction and begins one at the new level.
    fake.conn().SetTransactionIsolation(TTransactionIsolation::tiSerializable);
    // Switching auto-commit on commits and begins nothing more.
    fake.conn().SetAutoCommit(true);
    // With auto-commit on again, this Commit sends nothing.
    fake.conn().Commit();

    // Trace: setting the level begins; Commit commits and begins; Rollback rolls back and begins;
    // the level change commits and begins at the new level; switching auto-commit on commits. The
    // first three begins carry the read-committed level and the fourth carries the serializable
    // one.
    const QStringList want = {u"begin 4096"_s, u"commit"_s, u"begin 4096"_s,    u"rollback"_s,
                              u"begin 4096"_s, u"commit"_s, u"begin 1048576"_s, u"commit"_s};
    EXPECT_EQ(transactionCalls(fake.script()), want);
    // Every begin is matched, so no transaction is left open.
    EXPECT_EQ(fake.script().transactionDepth(), 0);
    EXPECT_TRUE(log.messages().contains(u"BEGIN TRANSACTION"_s));
    EXPECT_TRUE(log.messages().contains(u"COMMIT"_s));
    EXPECT_TRUE(log.messages().contains(u"ROLLBACK"_s));
}

TEST(AdoTransactions, CloseCommitsTheRunningTransaction)
{
    FakeAdoConnection fake(kMsSqlName);
    // Here the level is set before auto-commit is switched off, and the begin still comes once.
    fake.conn().SetTransactionIsolation(TTransactionIsolation::tiRepeatableRead);
    fake.conn().SetAutoCommit(false);
    fake.conn().Close();
    const QStringList want = {u"begin 65536"_s, u"commit"_s};
    EXPECT_EQ(transactionCalls(fake.script()), want);
    // The commit reaches the provider before the session is closed.
    EXPECT_EQ(fake.script().log().last(), u"close"_s);
}

TEST(AdoTransactions, AFailedCommitIsLoggedAndPropagates)
{
    FakeAdoConnection fake(kMsSqlName);
    fake.conn().SetTransactionIsolation(TTransactionIsolation::tiReadCommitted);
    fake.conn().SetAutoCommit(false);
    // The trailing 1 limits the failure to one call.
    fake.script().failOn(ado::fake::Call::Commit, u"Deadlock."_s, ado::kEFail, 1);
    LogRecorder log;
    EXPECT_THROW(fake.conn().Commit(), dbc::DbError);
    ASSERT_EQ(log.errors().size(), 1u);
    // The logged error has the COMMIT text as its message and the provider text as its error.
    EXPECT_EQ(log.errors().front().Message, u"COMMIT"_s);
    EXPECT_EQ(log.errors().front().Error, u"Deadlock."_s);
    // The failure is raised, not kept as a warning.
    EXPECT_TRUE(fake.conn().GetWarnings().isEmpty());
}

// --- catalog, escapes, variant manager ---

TEST(AdoConnection, CatalogIsTheDefaultDatabase)
{
    // Setting the catalog asks the provider to change its default database and logs a SET CATALOG
    // line.
    FakeAdoConnection fake(kMsSqlName);
    LogRecorder log;
    fake.conn().SetCatalog(u"stock"_s);
    EXPECT_EQ(fake.conn().GetCatalog(), u"stock"_s);
    EXPECT_TRUE(fake.script().log().contains(u"setdefaultdb stock"_s));
    EXPECT_EQ(log.messages(), QStringList{u"SET CATALOG stock"_s});
    fake.conn().SetCatalog(QString());
    // An empty name is ignored, so the previous catalog is kept.
    EXPECT_EQ(fake.conn().GetCatalog(), u"stock"_s);
}

TEST(AdoConnection, BinaryEscapeStringIsHexMarkedForTheTokenizer)
{
    FakeAdoConnection fake(kJetName);
    // Two bytes, a zero and 0xFF, are passed as an explicit-length array so the leading zero is
    // kept.
    const QString twoBytes = fake.conn().GetBinaryEscapeString(QByteArray("\x00\xff", 2));
    EXPECT_NE(twoBytes, u"0x00FF"_s); // marked, since the open switched automatic encoding on
    EXPECT_EQ(dbc::TTokenizer::RemoveEscapeMarks(twoBytes), u"0x00FF"_s);
    // Empty input still gives the 0x prefix.
    EXPECT_EQ(dbc::TTokenizer::RemoveEscapeMarks(fake.conn().GetBinaryEscapeString(QByteArray())), u"0x"_s);
}

class AdoVariantManager : public ::testing::Test
{
protected:
    // Clears the decimal-separator hook after each test, so later tests use the system separator
    // again.
    void TearDown() override { db::SetDecimalSeparatorHook({}); }

    static QString asText(const TAdoConnection &conn, const dbc::Variant &v)
    {
        // Converts through the connection's current variant manager to a Unicode string.
        return conn.GetClientVariantManager()->Convert(v, dbc::TVariantType::vtUnicodeString).unicodeString();
    }
};

TEST_F(AdoVariantManager, JetTextOfBooleansAndFloats)
{
    // The hook is read at each conversion, since clearing it below changes the output for the same
    // connection.
    db::SetDecimalSeparatorHook([] { return u","_s; });
    FakeAdoConnection jet(kJetName);
    // Jet writes booleans as -1 and 0.
    EXPECT_EQ(asText(jet.conn(), dbc::Variant::fromBool(true)), u"-1"_s);
    EXPECT_EQ(asText(jet.conn(), dbc::Variant::fromBool(false)), u"0"_s);
    EXPECT_EQ(asText(jet.conn(), dbc::Variant::fromDouble(1.5)), u"1,5"_s);
    EXPECT_EQ(asText(jet.conn(), dbc::Variant::fromBigDecimal(-0.25)), u"-0,25"_s);
    EXPECT_EQ(asText(jet.conn(), dbc::Variant::fromInt(7)), u"7"_s);
    // Only the Unicode-string target is Jet's: other targets keep the platform's conversion.
    EXPECT_TRUE(jet.conn().GetClientVariantManager()->GetAsBoolean(dbc::Variant::fromUnicodeString(u"-1"_s)));

    db::SetDecimalSeparatorHook({});
    // With no hook, the system locale's decimal point is used.
    EXPECT_EQ(asText(jet.conn(), dbc::Variant::fromDouble(2.5)), u"2"_s + QLocale::system().decimalPoint() + u"5"_s);
}

TEST_F(AdoVariantManager, OtherProvidersKeepThePlatformTexts)
{
    db::SetDecimalSeparatorHook([] { return u","_s; });
    for (const QString &name : {kMsSqlName, kOtherName}) {
        SCOPED_TRACE(name.toStdString());
        FakeAdoConnection fake(name);
        // Even with the comma hook set, these providers write True and a decimal point.
        EXPECT_EQ(asText(fake.conn(), dbc::Variant::fromBool(true)), u"True"_s);
        EXPECT_EQ(asText(fake.conn(), dbc::Variant::fromDouble(1.5)), u"1.5"_s);
    }
}

TEST(AdoConnection, InternalExecuteStatementLogsErrorsAndPropagates)
{
    FakeAdoConnection fake(kMsSqlName);
    fake.script().on(u"DELETE FROM T"_s).fail(u"Table is locked."_s);
    LogRecorder log;
    // A statement that succeeds is logged as a message carrying its text.
    fake.conn().InternalExecuteStatement(u"UPDATE T SET A = 1"_s);
    EXPECT_THROW(fake.conn().InternalExecuteStatement(u"DELETE FROM T"_s), dbc::DbError);
    // Both statements are logged, the failing one included, before its error.
    EXPECT_EQ(log.messages(), (QStringList{u"UPDATE T SET A = 1"_s, u"DELETE FROM T"_s}));
    ASSERT_EQ(log.errors().size(), 1u);
    // Only the failing statement adds an error event.
    EXPECT_EQ(log.errors().front().Error, u"Table is locked."_s);
}

} // namespace
