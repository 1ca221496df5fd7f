/*
 * Tests the socket SQL driver end to end. Each test starts a ScriptedPeer with a list of canned
 * replies and connects through the driver manager using the peer's port. It then runs statements
 * and checks both what the client read and the exact request payloads the peer recorded. The peer
 * serves one connection per scripted answer, in order, so every statement execution uses up the
 * next answer. For that reason, the cases in a table must run in the order their replies were
 * scripted. Failures are compared by message text through errorOf, which turns a thrown DbError
 * into a value.
 */
#include "db/socketdriver.h"

#include "db/socketwire.h"
#include "platform/dbc/drivermanager.h"
#include "platform/dbc/ezsqlexception.h"
#include "socketpeer.h"

#include <QTcpServer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using dbc::TSQLType;
using dbc::Variant;
using sockettest::Hex;
using sockettest::PeerAnswer;
using sockettest::ScriptedPeer;
using sockettest::WireColumn;

namespace {

// Registers the driver first, so any test can call this on its own; the first test shows that
// registering twice still leaves one driver. The protocol name selects the socket driver, and the
// properties carry the port, address and time-out.
std::shared_ptr<dbc::TAbstractConnection> connectTo(const QStringList &properties)
{
    db::registerSocketDriver();
    dbc::TURL url;
    url.Protocol = u"SocketSQL"_s;
    url.Properties = properties;
    return dbc::DriverManager().Connect(url);
}

// The text of the DbError `fn` throws; nothing when it throws none.
std::optional<QString> errorOf(const std::function<void()> &fn)
{
    // Only DbError is caught; any other exception leaves errorOf and reaches the test itself.
    try {
        fn();
    } catch (const dbc::DbError &e) {
        return e.message();
    }
    return std::nullopt;
}

// The leading fields of a request payload plus its final 32-bit number: enough to tell the
// statement kind and the row update kind without parsing the values in between.
struct RequestHead
{
    qint32 Type = -1;
    QString SQL;
    qint32 ValueCount = -1;
    qint32 LastInt32 = -1; // the row update kind of an update request
};

RequestHead headOf(const QByteArray &request)
{
    RequestHead h;
    db::WireReader in(request);
    h.Type = in.ReadInt32();
    h.SQL = in.ReadText();
    h.ValueCount = in.ReadInt32();
    // Taken from the last four bytes as little-endian, whatever comes before them, so the bound
    // values need not be decoded. The tests below expect 2 for an inserted row, 1 for an updated
    // row and 0 for a plain statement.
    h.LastInt32 = qFromLittleEndian<qint32>(request.constData() + request.size() - 4);
    return h;
}

const dbc::TColumnsInfo &dvcColumns()
{
    // Built once and shared by every test. ID is the auto-increment key the driver uses to find
    // rows for UPDATE, Nm carries the default text that CalculateRowDefaults puts into a new row,
    // and Amt is a plain double.
    static const dbc::TColumnsInfo columns{
        WireColumn(u"ID"_s, TSQLType::stLong, true),
        WireColumn(u"Nm"_s, TSQLType::stUnicodeString, false, u"нет"_s),
        WireColumn(u"Amt"_s, TSQLType::stDouble),
    };
    return columns;
}

QByteArray dvcRows()
{
    // Two rows; the second has nulls in Nm and Amt, which the select test uses to check null reads
    // on both the cached and the received result set.
    return sockettest::ResultSetReply(
        dvcColumns(), {
                          {Variant::fromInt(7), Variant::fromUnicodeString(u"Кольцо"_s), Variant::fromDouble(1.5)},
                          {Variant::fromInt(8), Variant(), Variant()},
                      });
}

// A port on which nothing listens: taken from the system, then released.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free port; closing the server frees it again, so
    // a later connect there is refused.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

TEST(SocketDriver, RegistersOnceUnderItsProtocol)
{
    // Called twice on purpose: the count below must still be one.
    db::registerSocketDriver();
    db::registerSocketDriver();
    const auto &drivers = dbc::DriverManager().GetDrivers();
    EXPECT_EQ(
        std::count_if(drivers.begin(), drivers.end(), [](const auto &d) { return d->AcceptsProtocol(u"SocketSQL"_s); }),
        1);
    // Looked up in lower case, so the lookup must match the protocol regardless of case.
    const auto driver = dbc::DriverManager().GetDriver(u"socketsql"_s);
    ASSERT_TRUE(driver);
    const auto plain = driver->GetPlainDriver(u"SocketSQL"_s);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->GetCodePages().size(), 1u);
    const auto &cp = plain->GetCodePages().front();
    EXPECT_EQ(cp.Name, u"CP_UTF8"_s);
    EXPECT_EQ(cp.Encoding, 2);
    EXPECT_EQ(cp.CP, 65535);
    EXPECT_EQ(cp.CharWidth, 4);

    // Port 1 is never contacted: connecting only builds the connection object, and the statements
    // below are prepared but not run.
    const QStringList props{u"SocketPort=1"_s, u"defaults=false"_s};
    const auto conn = connectTo(props);
    ASSERT_TRUE(std::dynamic_pointer_cast<db::TSocketSQL_Connection>(conn));
    EXPECT_FALSE(conn->IsClosed()) << "a connection has no network state to open";
    EXPECT_NE(conn->GetMetadata(), nullptr);
    // The record-taking form runs with the URL's properties, not the caller's.
    const auto st = conn->PrepareStatementWithParams(u"SELECT 1"_s, {u"x=y"_s},
                                                     std::make_shared<dbc::TSQLParamsInfo>());
    EXPECT_EQ(st->GetParameters(), props);
    EXPECT_TRUE(st->GetParamsInfo());
    EXPECT_EQ(conn->CreatePreparedStatement(u"SELECT 1"_s, {u"x=y"_s})->GetParameters(), QStringList{u"x=y"_s});
}

TEST(SocketDriver, EndpointDefaultsAndProperties)
{
    const db::SocketEndpoint defaults;
    EXPECT_EQ(defaults.Address, u"127.0.0.1"_s);
    EXPECT_EQ(defaults.Port, db::SocketPortFromText(u"633525"_s)) << "the configured text keeps its low 16 bits";
    EXPECT_EQ(defaults.Port, 43701);
    EXPECT_EQ(defaults.TimeoutMs, 120000);

    struct PortCase
    {
        const char *text;
        quint16 port;
    };
    // 633525 is 9 × 65536 + 43701, so only its low 16 bits survive; 65536 keeps none and gives 0;
    // blanks around the number are ignored.
    for (const PortCase c : {PortCase{"633525", 43701}, PortCase{" 8080 ", 8080}, PortCase{"65536", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(db::SocketPortFromText(QString::fromLatin1(c.text)), c.port);
    }

    const auto e = db::SocketEndpoint::FromProperties(
        {u"SocketAddress=::1"_s, u"SocketPort=633525"_s, u"SocketTimeout=250"_s});
    EXPECT_EQ(e.Address, u"::1"_s);
    EXPECT_EQ(e.Port, 43701);
    EXPECT_EQ(e.TimeoutMs, 250);

    // A port that is not a number, a host name instead of a numeric address, and a time-out of
    // zero or of text each make the whole property list fail with an EZSQLException.
    for (const char *bad : {"SocketPort=abc", "SocketAddress=localhost", "SocketTimeout=0", "SocketTimeout=x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(db::SocketEndpoint::FromProperties({QString::fromLatin1(bad)}), dbc::EZSQLException);
    }
}

TEST(SocketDriver, SelectSendsTheStatementAndReadsEveryRow)
{
    ScriptedPeer peer({PeerAnswer::Reply(dvcRows())});
    const auto conn = connectTo(peer.Properties());
    // The single parameter is set with a non-ASCII string, so the request shows how text values
    // are encoded.
    const auto st = conn->CreatePreparedStatement(u"SELECT * FROM Dvc WHERE Nm=?"_s, {});
    st->SetUnicodeString(1, u"ä"_s);
    // The query returns a cached result set that has already read every row; the received set
    // stays reachable beneath it.
    const auto rs = std::dynamic_pointer_cast<db::TSocketSQL_CachedResultSet>(st->ExecuteQueryPrepared());
    ASSERT_TRUE(rs);

    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetLong(1), 7);
    EXPECT_EQ(rs->GetUnicodeString(2), u"Кольцо"_s);
    EXPECT_EQ(rs->GetDouble(3), 1.5);
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetLong(1), 8);
    EXPECT_TRUE(rs->IsNull(2));
    EXPECT_FALSE(rs->Next());
    // Both rows are counted even though the cursor has already moved past the end.
    EXPECT_EQ(rs->GetRowCount(), 2);

    // The received result set under the cache: text reads give UTF-8, a null one sets the flag.
    const auto client = std::dynamic_pointer_cast<db::TSocketSQL_Clnt_ResultSet>(rs->GetSourceResultSet());
    ASSERT_TRUE(client);
    // Positions on the received set are 1-based as well.
    ASSERT_TRUE(client->MoveAbsolute(1));
    EXPECT_EQ(client->GetString(2), u"Кольцо"_s.toUtf8());
    EXPECT_FALSE(client->WasNull());
    ASSERT_TRUE(client->MoveAbsolute(2));
    EXPECT_EQ(client->GetString(2), QByteArray());
    EXPECT_TRUE(client->WasNull());
    EXPECT_EQ(client->GetDouble(3), 0.0);
    EXPECT_TRUE(client->WasNull());
    // Only two rows exist, so moving to the third fails and leaves the cursor after the last row.
    EXPECT_FALSE(client->MoveAbsolute(3));
    EXPECT_TRUE(client->IsAfterLast());

    // Requests joins the peer thread, so every exchange has finished before its payload is read.
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The whole payload is compared as hex text, so a mismatch prints the differing bytes instead
    // of raw binary.
    const QByteArray want = Hex("01000000 1c000000") + QByteArray("SELECT * FROM Dvc WHERE Nm=?")
                            + Hex("01000000 0a000000 02000000 c3a4 01000000 0f000000 01000000 00000000 00000000");
    EXPECT_EQ(requests[0].toHex(), want.toHex());
}

TEST(SocketDriver, PostedRowsSayTheirKindAndAnInsertTakesTheGeneratedValue)
{
    // Three exchanges, in order: the select, the insert (whose reply carries 42 as the generated
    // value), and the update.
    ScriptedPeer peer({PeerAnswer::Reply(dvcRows()), PeerAnswer::Reply(sockettest::UpdateCountReply(1, 42)),
                       PeerAnswer::Reply(sockettest::UpdateCountReply(1))});
    const auto conn = connectTo(peer.Properties());
    const auto rs = conn->CreatePreparedStatement(u"SELECT * FROM Dvc"_s, {})->ExecuteQueryPrepared();
    auto &cached = dynamic_cast<db::TSocketSQL_CachedResultSet &>(*rs);

    cached.MoveToInsertRow();
    // Fills the new row from the column descriptions, here the default text of Nm.
    cached.CalculateRowDefaults();
    EXPECT_EQ(cached.GetUnicodeString(2), u"нет"_s) << "defaults come from the received descriptions";
    cached.UpdateDouble(3, 2.5);
    // Cached updates are off, so this posts at once and stores the generated 42 in the
    // auto-increment column ID.
    cached.InsertRow();
    EXPECT_EQ(cached.GetLong(1), 42);
    EXPECT_TRUE(cached.GetLastGeneratedValue().isNull()) << "written into the row, then cleared";

    ASSERT_TRUE(cached.MoveAbsolute(1));
    cached.UpdateUnicodeString(2, u"Серьги"_s);
    // Sends an UPDATE for row 1 that names ID in its WHERE clause.
    cached.UpdateRow();
    EXPECT_EQ(cached.GetUnicodeString(2), u"Серьги"_s);

    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const RequestHead insert = headOf(requests[1]);
    EXPECT_EQ(insert.Type, 4);
    EXPECT_TRUE(insert.SQL.startsWith(u"INSERT INTO"_s)) << insert.SQL.toStdString();
    EXPECT_EQ(insert.LastInt32, 2) << "an inserted row asks for the generated value";
    const RequestHead update = headOf(requests[2]);
    EXPECT_EQ(update.Type, 4);
    EXPECT_TRUE(update.SQL.startsWith(u"UPDATE"_s)) << update.SQL.toStdString();
    EXPECT_TRUE(update.SQL.contains(u"WHERE"_s) && update.SQL.contains(u"ID"_s))
        << "rows are found by their auto-increment column: " << update.SQL.toStdString();
    EXPECT_EQ(update.ValueCount, 2);
    // Kind 1 marks an updated row, against 2 for an inserted one.
    EXPECT_EQ(update.LastInt32, 1);
}

TEST(SocketDriver, CachedInsertsPostWithTheirKind)
{
    ScriptedPeer peer({PeerAnswer::Reply(dvcRows()), PeerAnswer::Reply(sockettest::UpdateCountReply(1, 99))});
    const auto conn = connectTo(peer.Properties());
    const auto rs = conn->CreatePreparedStatement(u"SELECT * FROM Dvc"_s, {})->ExecuteQueryPrepared();
    auto &cached = dynamic_cast<db::TSocketSQL_CachedResultSet &>(*rs);
    // With cached updates on, InsertRow only keeps the row locally; the two requests counted below
    // show that nothing is sent before PostUpdates.
    cached.SetCachedUpdates(true);
    cached.MoveToInsertRow();
    cached.UpdateUnicodeString(2, u"Цепь"_s);
    cached.InsertRow();
    ASSERT_TRUE(cached.MoveAbsolute(1)); // the cursor stands on an unchanged row while posting
    cached.PostUpdates();
    // The posted row follows the two fetched ones as row 3 and now holds the generated 99.
    ASSERT_TRUE(cached.MoveAbsolute(3));
    EXPECT_EQ(cached.GetLong(1), 99);

    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(headOf(requests[1]).LastInt32, 2);
}

TEST(SocketDriver, QueryAnswers)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
        std::optional<QString> error;
    };
    // An error reply with empty text still throws, with an empty message. An update request or a
    // reply with no type left to read both count as the wrong packet. A zero-length payload fails
    // at the very first read, of the packet type.
    const std::vector<Case> cases = {
        {"error reply", sockettest::ErrorReply(u"Нет таблицы Dvc"_s), u"Нет таблицы Dvc"_s},
        {"error reply without text still fails", sockettest::ErrorReply({}), QString()},
        {"update count to a query", sockettest::UpdateCountReply(1), u"Packet type error"_s},
        {"unknown packet", sockettest::PacketOnly(4), u"Packet type error"_s},
        {"empty payload", QByteArray(),
         u"Malformed socket SQL reply: 32-bit number needs 4 bytes at offset 0, 0 left"_s},
    };
    std::vector<PeerAnswer> script;
    for (const auto &c : cases)
        script.push_back(PeerAnswer::Reply(c.reply));
    ScriptedPeer peer(std::move(script));
    const auto conn = connectTo(peer.Properties());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto st = conn->CreatePreparedStatement(u"SELECT * FROM Dvc"_s, {});
        EXPECT_EQ(errorOf([&] { st->ExecuteQueryPrepared(); }), c.error);
    }
}

TEST(SocketDriver, MalformedResultSetIsAnError)
{
    // The first reply declares a column count with no column data after it, and the driver rejects
    // that count before reading any column. The second reply sends bytes for an integer column.
    ScriptedPeer peer({PeerAnswer::Reply(Hex("00000000 ffffff7f")),
                       PeerAnswer::Reply(sockettest::ResultSetReply({WireColumn(u"N"_s, TSQLType::stInteger)},
                                                                    {{Variant::fromBytes("xy")}}))});
    const auto conn = connectTo(peer.Properties());
    const auto st = conn->CreatePreparedStatement(u"SELECT * FROM Dvc"_s, {});
    const auto huge = errorOf([&] { st->ExecuteQueryPrepared(); });
    ASSERT_TRUE(huge);
    EXPECT_TRUE(huge->startsWith(u"Malformed socket SQL reply: column count"_s)) << huge->toStdString();
    // Bytes cannot become an integer column: the conversion's own error, not a crash.
    EXPECT_EQ(errorOf([&] { st->ExecuteQueryPrepared(); }), u"Wrong conversion from Bytes to Integer"_s);
}

TEST(SocketDriver, EmptyResultSetIsOpenWithItsColumns)
{
    ScriptedPeer peer({PeerAnswer::Reply(sockettest::ResultSetReply(dvcColumns(), {}))});
    const auto conn = connectTo(peer.Properties());
    const auto rs = conn->CreatePreparedStatement(u"SELECT * FROM Dvc"_s, {})->ExecuteQueryPrepared();
    // With no rows the set stays open and its columns stay readable; only Next fails.
    EXPECT_FALSE(rs->IsClosed());
    EXPECT_EQ(rs->GetColumnCount(), 3);
    EXPECT_EQ(rs->GetColumnsInfo()[1].ColumnLabel, u"Nm"_s);
    EXPECT_FALSE(rs->Next());
}

TEST(SocketDriver, UpdateAnswers)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
        int count;
        std::optional<QString> error;
    };
    // An error reply with empty text does not throw for an update: it returns a count of 0, unlike
    // a query given the same reply.
    const std::vector<Case> cases = {
        {"update count", sockettest::UpdateCountReply(3), 3, std::nullopt},
        {"error reply", sockettest::ErrorReply(u"Нарушение ключа"_s), 0, u"Нарушение ключа"_s},
        {"error reply without text counts nothing", sockettest::ErrorReply({}), 0, std::nullopt},
        {"result set to an update", sockettest::PacketOnly(0), 0, u"Packet type error"_s},
        {"unknown packet", sockettest::PacketOnly(7), 0, u"Packet type error"_s},
    };
    std::vector<PeerAnswer> script;
    for (const auto &c : cases)
        script.push_back(PeerAnswer::Reply(c.reply));
    ScriptedPeer peer(std::move(script));
    const auto conn = connectTo(peer.Properties());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto st = conn->CreatePreparedStatement(u"DELETE FROM Dvc"_s, {});
        int count = -1;
        // count starts at -1 and is checked only when no error is expected, so a throwing call
        // leaves nothing to compare.
        EXPECT_EQ(errorOf([&] { count = st->ExecuteUpdatePrepared(); }), c.error);
        if (!c.error) {
            EXPECT_EQ(count, c.count);
        }
    }
    // Every case sent a request, including the failing ones, since each failure comes from the
    // reply.
    for (const QByteArray &request : peer.Requests()) {
        EXPECT_EQ(headOf(request).Type, 4);
        EXPECT_EQ(headOf(request).LastInt32, 0) << "a statement posting for no result set sends kind 0";
    }
}

TEST(SocketDriver, ExchangeFailuresAreConnectErrors)
{
    struct Case
    {
        const char *name;
        PeerAnswer answer;
        QString prefix;
    };
    // In the silent case the peer says nothing until the client gives up. A header promising more
    // bytes than arrive, and a close with no bytes at all, both end as the remote host closing. A
    // length over the client's cap fails before any body is read. Socket failures show their
    // QAbstractSocket error number after the prefix.
    const std::vector<Case> cases = {
        {"no answer within the time-out", PeerAnswer::Silent(),
         u"Connect error: %1: "_s.arg(int(QAbstractSocket::SocketTimeoutError))},
        {"frame shorter than its length", PeerAnswer::Raw(Hex("64000000 616263")),
         u"Connect error: %1: "_s.arg(int(QAbstractSocket::RemoteHostClosedError))},
        {"closed without a reply", PeerAnswer::Raw({}),
         u"Connect error: %1: "_s.arg(int(QAbstractSocket::RemoteHostClosedError))},
        {"frame length beyond the cap", PeerAnswer::Raw(Hex("ffffff7f")),
         u"Connect error: Malformed socket SQL reply: frame length 2147483647"_s},
    };
    std::vector<PeerAnswer> script;
    for (const auto &c : cases)
        script.push_back(c.answer);
    ScriptedPeer peer(std::move(script));
    // A 300 ms time-out keeps the silent case short; the peer's own waits last longer, so it is
    // still waiting when the client hangs up.
    const auto conn = connectTo(peer.Properties(300));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto st = conn->CreatePreparedStatement(u"SELECT 1"_s, {});
        const auto error = errorOf([&] { st->ExecuteQueryPrepared(); });
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->startsWith(c.prefix)) << error->toStdString();
    }
}

TEST(SocketDriver, NoServiceIsAConnectError)
{
    // Nothing listens on that port, so the connect is refused; the 2000 ms time-out only bounds
    // the wait.
    const auto conn = connectTo({u"SocketPort="_s + QString::number(closedPort()), u"SocketTimeout=2000"_s});
    const auto error = errorOf([&] { conn->CreatePreparedStatement(u"SELECT 1"_s, {})->ExecuteQueryPrepared(); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(u"Connect error: %1: "_s.arg(int(QAbstractSocket::ConnectionRefusedError))))
        << error->toStdString();
}

TEST(SocketDriver, ForeignObjectParameterStopsBeforeConnecting)
{
    // Nothing listens there: reaching the network would be a connect error instead.
    const auto conn = connectTo({u"SocketPort="_s + QString::number(closedPort())});
    const auto st = conn->CreatePreparedStatement(u"SELECT ?"_s, {});
    // A value holding an interface object the driver cannot encode; the error arises while the
    // request is being built, so a connect error would mean the network was reached.
    st->SetValue(1, Variant::fromInterface(std::make_shared<int>(1)));
    EXPECT_EQ(errorOf([&] { st->ExecuteQueryPrepared(); }), u"Unknown interface"_s);
}
