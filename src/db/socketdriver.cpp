/*
 * Connects the dbc statement layer to an SQL service over TCP. Each prepared query or update
 * builds a request from the statement's SQL and parameters, sends it in one framed exchange on a
 * fresh socket, and turns the reply into a row count or a cached result set. A query reply is read
 * fully into an in-memory row set, wrapped by a client result set, and then by a cached result set
 * whose resolver posts edits of the cached rows. While the resolver posts a row, the cached result
 * set holds that row's kind, and the update request carries it so the reply can be read correctly.
 * The connection parses its endpoint once from the URL properties, and the driver is registered
 * through one function-local static.
 */
#include "db/socketdriver.h"

#include "db/socketwire.h"
#include "platform/dbc/dbcutils.h"
#include "platform/dbc/drivermanager.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/rowaccessor.h"

#include <QHostAddress>
#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace db {

namespace {
using dbc::EZSQLException;
using dbc::TRowUpdateType;
using dbc::Variant;

// The one driver instance; it leaves the manager at process exit unless the manager went first.
class Registration
{
public:
    // Registers at construction, so the driver stays in the manager for as long as this object
    // lives.
    Registration() : m_driver(std::make_shared<TSocketSQL_Driver>()) { dbc::DriverManager().RegisterDriver(m_driver); }
    ~Registration()
    {
        // Static objects are destroyed in an order this object does not control, so deregistering
        // is skipped when the manager no longer exists.
        if (dbc::DriverManagerExists())
            dbc::DriverManager().DeregisterDriver(m_driver);
    }
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;

private:
    // Kept so that the pointer deregistered at exit is the same one that was registered.
    std::shared_ptr<dbc::TAbstractDriver> m_driver;
};

// Makes the kind of the row being posted known to the result set for the length of one post.
class PostingKindScope
{
public:
    // A null pointer, from a sender of another class, makes the scope do nothing at all.
    PostingKindScope(TSocketSQL_CachedResultSet *rs, TRowUpdateType kind) : m_rs(rs)
    {
        if (m_rs)
            m_rs->SetPostingUpdateType(kind);
    }
    // Also runs when the post throws, so the result set never keeps a stale kind that a later
    // update request would send.
    ~PostingKindScope()
    {
        if (m_rs)
            m_rs->SetPostingUpdateType(std::nullopt);
    }
    PostingKindScope(const PostingKindScope &) = delete;
    PostingKindScope &operator=(const PostingKindScope &) = delete;

private:
    TSocketSQL_CachedResultSet *m_rs;
};

// The message is Qt's numeric socket error code followed by Qt's description of it.
[[noreturn]] void raiseSocketError(const QTcpSocket &socket)
{
    throw EZSQLException(QString::number(int(socket.error())) + u": "_s + socket.errorString());
}

// Returns exactly `count` bytes, waiting up to `timeoutMs` for each batch; a timeout or a closed
// connection before all bytes arrive throws rather than returning fewer.
QByteArray readExactly(QTcpSocket &socket, qint64 count, int timeoutMs)
{
    QByteArray out;
    while (out.size() < count) {
        // Waits only when nothing is buffered, so data that already arrived is consumed without a
        // wait.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs))
            raiseSocketError(socket);
        // Grows with what arrives, so a length the peer never delivers allocates nothing up front.
        out.append(socket.read(count - out.size()));
    }
    return out;
}

// Copies the statement's SQL and bound parameters at the moment of execution; the wire encoder
// reads only this copy.
TSocketSQL_StatementData statementData(const TSocketSQL_PreparedStatement &st)
{
    TSocketSQL_StatementData data;
    data.SQL = st.GetSQL();
    data.ParamValues = st.GetInParamValues();
    data.ParamTypes = st.GetInParamTypes();
    data.ParamDefaultValues = st.GetInParamDefaultValues();
    data.ParamsInfo = st.GetParamsInfo();
    return data;
}

// Turns ProxyExchange's error text into an exception, so a failed exchange never reaches a caller
// as an empty reply.
QByteArray exchange(const SocketEndpoint &endpoint, const QByteArray &request)
{
    QString error;
    QByteArray reply = ProxyExchange(endpoint, request, error);
    if (!error.isEmpty())
        throw EZSQLException(u"Connect error: "_s + error);
    return reply;
}

QString packetTypeErrorText()
{
    return u"Packet type error"_s;
}
} // namespace

// toLongLong accepts a sign, and the mask keeps the low 16 bits of its two's-complement form: "-1"
// gives 65535 and "70000" gives 4464.
quint16 SocketPortFromText(const QString &text)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EZSQLException(u"Invalid socket port: "_s + text);
    return quint16(quint64(number) & 0xFFFFu);
}

SocketEndpoint SocketEndpoint::FromProperties(const QStringList &properties)
{
    SocketEndpoint e;
    // setAddress parses only literal IPv4 or IPv6 addresses, so a host name such as "localhost"
    // throws here; the trimmed text is stored and parsed again when connecting.
    const QString address = dbc::utils::PropertyValue(properties, u"SocketAddress"_s).trimmed();
    if (!address.isEmpty()) {
        QHostAddress parsed;
        if (!parsed.setAddress(address))
            throw EZSQLException(u"Invalid socket address: "_s + address);
        e.Address = address;
    }
    const QString port = dbc::utils::PropertyValue(properties, u"SocketPort"_s);
    // An absent or empty property keeps the default port.
    if (!port.isEmpty())
        e.Port = SocketPortFromText(port);
    const QString timeout = dbc::utils::PropertyValue(properties, u"SocketTimeout"_s);
    if (!timeout.isEmpty()) {
        bool ok = false;
        const int ms = timeout.trimmed().toInt(&ok);
        // Zero, negative and non-numeric values are refused, because every wait in an exchange
        // uses this timeout.
        if (!ok || ms <= 0)
            throw EZSQLException(u"Invalid socket timeout: "_s + timeout);
        e.TimeoutMs = ms;
    }
    return e;
}

void registerSocketDriver()
{
    // A function-local static is built once, on the first call, even when callers race, and is
    // destroyed at process exit.
    static Registration registration;
}

TSocketSQL_PlainDriver::TSocketSQL_PlainDriver() : TAbstractPlainDriver(u"SocketSQL"_s, u"Socket SQL driver"_s)
{
    AddCodePage({u"CP_UTF8"_s, 2, 65535, 4});
}

TSocketSQL_Driver::TSocketSQL_Driver()
{
    AddSupportedProtocol(std::make_shared<TSocketSQL_PlainDriver>());
}

std::shared_ptr<dbc::TAbstractConnection> TSocketSQL_Driver::Connect(const dbc::TURL &url)
{
    // Each call makes a new connection that shares this driver; the plain driver is looked up by
    // the URL's protocol.
    return std::make_shared<TSocketSQL_Connection>(shared_from_this(), url, GetPlainDriver(url.Protocol));
}

TSocketSQL_Connection::TSocketSQL_Connection(std::shared_ptr<dbc::TAbstractDriver> driver, const dbc::TURL &url,
                                             std::shared_ptr<dbc::TAbstractPlainDriver> plainDriver)
    : TAbstractConnection(std::move(driver), url, std::move(plainDriver)),
      m_endpoint(SocketEndpoint::FromProperties(url.Properties))
{
    // The endpoint was parsed in the initialiser, so a bad property throws before the metadata is
    // set or Open runs.
    SetMetadata(std::make_unique<TSocketSQL_DatabaseMetadata>(*this, url));
    Open();
}

std::shared_ptr<dbc::TAbstractPreparedStatement> TSocketSQL_Connection::CreatePreparedStatement(const QString &sql,
                                                                                                const QStringList &info)
{
    // shared_from_this yields this object, which is a TSocketSQL_Connection, so the static cast
    // holds. It requires the connection to be owned by a shared_ptr, as Connect makes it.
    return std::make_shared<TSocketSQL_PreparedStatement>(
        std::static_pointer_cast<TSocketSQL_Connection>(shared_from_this()), sql, info, nullptr);
}

std::shared_ptr<dbc::TAbstractPreparedStatement> TSocketSQL_Connection::CreatePreparedStatement(
    const QString &sql, const QStringList &, std::shared_ptr<const dbc::TSQLParamsInfo> params)
{
    return std::make_shared<TSocketSQL_PreparedStatement>(
        std::static_pointer_cast<TSocketSQL_Connection>(shared_from_this()), sql, GetURL().Properties,
        std::move(params));
}

TSocketSQL_PreparedStatement::TSocketSQL_PreparedStatement(std::shared_ptr<TSocketSQL_Connection> connection,
                                                           const QString &sql, const QStringList &info,
                                                           std::shared_ptr<const dbc::TSQLParamsInfo> params)
    : TAbstractPreparedStatement(std::move(connection), sql, info, std::move(params))
{}

const SocketEndpoint &TSocketSQL_PreparedStatement::GetEndpoint() const
{
    // The static cast relies on the statement having been built with a TSocketSQL_Connection,
    // which its constructor demands.
    return static_cast<const TSocketSQL_Connection &>(*GetConnection()).GetEndpoint();
}

std::shared_ptr<dbc::TAbstractResultSet> TSocketSQL_PreparedStatement::ExecuteQueryPrepared()
{
    Prepare();
    // The SQL is logged before the exchange, so a request that fails is still logged.
    LogMessage(dbc::TLoggingCategory::lcExecute, GetSQL());
    auto rs = ProxyExecuteQuery(*this);
    // Recorded only after a successful exchange; a throw leaves the previous last result set in
    // place.
    SetLastResultSet(rs);
    return rs;
}

int TSocketSQL_PreparedStatement::ExecuteUpdatePrepared()
{
    Prepare();
    LogMessage(dbc::TLoggingCategory::lcExecute, GetSQL());
    const int count = ProxyExecuteUpdate(*this);
    // Set only when the exchange succeeded, as with the query path.
    SetLastUpdateCount(count);
    return count;
}

TSocketSQL_InternalRowSet::TSocketSQL_InternalRowSet(dbc::TColumnsInfo columns) : TVirtualResultSet(std::move(columns))
{
    SetType(dbc::TResultSetType::rtScrollInsensitive);
    // Updatable, because the client result set fills it row by row through its insert row.
    SetConcurrency(dbc::TResultSetConcurrency::rcUpdatable);
}

TSocketSQL_Clnt_ResultSet::TSocketSQL_Clnt_ResultSet(WireReader &reply,
                                                     const std::shared_ptr<dbc::TAbstractStatement> &statement)
    : TAbstractResultSet(statement, statement ? statement->GetSQL() : QString())
{
    // The column descriptions come first in the reply and fix the column count that the row reader
    // expects.
    m_rowSet = std::make_shared<TSocketSQL_InternalRowSet>(ReadColumnDescriptions(reply));
    // Each received row is appended through the insert row; values go to 1-based columns, so
    // row[0] lands in column 1.
    ReadRows(reply, m_rowSet->GetColumnCount(), [this](std::vector<Variant> &row) {
        m_rowSet->MoveToInsertRow();
        for (size_t i = 0; i < row.size(); ++i)
            m_rowSet->UpdateValue(int(i) + 1, row[i]);
        m_rowSet->InsertRow();
    });
    // Leaves the cursor before the first row once filling ends, so reading starts from the
    // beginning.
    m_rowSet->BeforeFirst();

    // The client result set takes a copy of the row set's columns and shares it with its own
    // metadata.
    ColumnsInfo() = m_rowSet->GetColumnsInfo();
    ShareColumns(GetColumnsInfoPtr(),
                 std::make_shared<TSocketSQL_ResultSetMetadata>(GetColumnsInfoPtr(), GetSQL(), GetConnection()));
    SetType(dbc::TResultSetType::rtScrollInsensitive);
    // The reply holds every row, so the last row number is known in full and set once here.
    SetLastRowNo(m_rowSet->GetRowCount());
}

bool TSocketSQL_Clnt_ResultSet::MoveAbsolute(int row)
{
    // The row set does the move; this result set copies its row number so the two cursors agree.
    const bool moved = m_rowSet->MoveAbsolute(row);
    SetRowNo(m_rowSet->GetRow());
    return moved;
}

void TSocketSQL_Clnt_ResultSet::Close()
{
    TAbstractResultSet::Close();
    m_rowSet->Close();
}

// Every typed getter goes through here, so the last-was-null flag tracks the last value read;
// IsNull below leaves that flag alone.
bool TSocketSQL_Clnt_ResultSet::CheckNull(int column)
{
    const bool isNull = m_rowSet->IsNull(column);
    SetLastWasNull(isNull);
    return isNull;
}

bool TSocketSQL_Clnt_ResultSet::IsNull(int column)
{
    return m_rowSet->IsNull(column);
}
bool TSocketSQL_Clnt_ResultSet::GetBoolean(int column)
{
    // A null column reads as false; numbers read as 0, texts and bytes as empty, and a blob as
    // null.
    return !CheckNull(column) && m_rowSet->GetBoolean(column);
}
quint8 TSocketSQL_Clnt_ResultSet::GetByte(int column)
{
    return CheckNull(column) ? 0 : m_rowSet->GetByte(column);
}
qint16 TSocketSQL_Clnt_ResultSet::GetSmall(int column)
{
    return CheckNull(column) ? 0 : m_rowSet->GetSmall(column);
}
qint32 TSocketSQL_Clnt_ResultSet::GetInt(int column)
{
    return CheckNull(column) ? 0 : m_rowSet->GetInt(column);
}
quint64 TSocketSQL_Clnt_ResultSet::GetULong(int column)
{
    return CheckNull(column) ? 0 : m_rowSet->GetULong(column);
}
qint64 TSocketSQL_Clnt_ResultSet::GetLong(int column)
{
    return CheckNull(column) ? 0 : m_rowSet->GetLong(column);
}
float TSocketSQL_Clnt_ResultSet::GetFloat(int column)
{
    return CheckNull(column) ? 0 : m_rowSet->GetFloat(column);
}
double TSocketSQL_Clnt_ResultSet::GetDouble(int column)
{
    return CheckNull(column) ? 0 : m_rowSet->GetDouble(column);
}
double TSocketSQL_Clnt_ResultSet::GetBigDecimal(int column)
{
    return CheckNull(column) ? 0 : m_rowSet->GetBigDecimal(column);
}
QByteArray TSocketSQL_Clnt_ResultSet::GetString(int column)
{
    return CheckNull(column) ? QByteArray() : m_rowSet->GetUnicodeString(column).toUtf8();
}
QString TSocketSQL_Clnt_ResultSet::GetUnicodeString(int column)
{
    return CheckNull(column) ? QString() : m_rowSet->GetUnicodeString(column);
}
QByteArray TSocketSQL_Clnt_ResultSet::GetBytes(int column)
{
    return CheckNull(column) ? QByteArray() : m_rowSet->GetBytes(column);
}
double TSocketSQL_Clnt_ResultSet::GetDate(int column)
{
    return CheckNull(column) ? 0 : m_rowSet->GetDate(column);
}
double TSocketSQL_Clnt_ResultSet::GetTime(int column)
{
    return CheckNull(column) ? 0 : m_rowSet->GetTime(column);
}
double TSocketSQL_Clnt_ResultSet::GetTimestamp(int column)
{
    return CheckNull(column) ? 0 : m_rowSet->GetTimestamp(column);
}
dbc::IBlobPtr TSocketSQL_Clnt_ResultSet::GetBlob(int column)
{
    return CheckNull(column) ? nullptr : m_rowSet->GetBlob(column);
}

TRowUpdateType TSocketSQL_CachedResultSet::GetPostingUpdateType() const
{
    // The explicit kind wins, so during a post the kind the resolver was given is sent even if the
    // cursor sits on another row.
    if (m_postingKind)
        return *m_postingKind;
    return IsOnInsertRow() ? TRowUpdateType::utInserted : GetUpdateType();
}

void TSocketSQL_CachedResolver::CalculateDefaults(dbc::TAbstractCachedResultSet &sender, dbc::TRowAccessor &row)
{
    // Nothing is filled unless default calculation is switched on.
    if (!GetCalcDefaults())
        return;
    const auto &columns = sender.GetColumnsInfo();
    for (int c = 1; c <= row.GetColumnCount(); ++c) {
        // Columns are matched by label. FindColumn's 0 means the result set has no such column,
        // and its 1-based position p indexes the vector at p - 1.
        const int p = sender.FindColumn(row.GetColumnInfo(c).ColumnLabel);
        if (p == 0)
            continue;
        const QString &text = columns[size_t(p - 1)].DefaultValue;
        // Empty default texts are skipped and leave the column as it was.
        if (!text.isEmpty())
            row.SetString(c, text);
    }
}

void TSocketSQL_CachedResolver::PostUpdates(dbc::TAbstractCachedResultSet &sender, TRowUpdateType kind,
                                            dbc::TRowAccessor &oldRow, dbc::TRowAccessor &newRow)
{
    // The scope spans the generic post, so any update request built during it sends this kind.
    const PostingKindScope posting(dynamic_cast<TSocketSQL_CachedResultSet *>(&sender), kind);
    TGenericCachedResolver::PostUpdates(sender, kind, oldRow, newRow);
}

Variant TSocketSQL_CachedResolver::GetIdentity()
{
    // The link is weak, so a resolver that outlives its result set yields Null instead of keeping
    // that result set alive.
    const auto rs = m_resultSet.lock();
    return rs ? rs->GetLastGeneratedValue() : Variant();
}

QByteArray ProxyExchange(const SocketEndpoint &endpoint, const QByteArray &request, QString &error)
{
    // Cleared first so that a reused string never carries an old error into a successful exchange.
    error.clear();
    try {
        QTcpSocket socket;
        // A new socket for each exchange; it is destroyed at the end of this scope, even when a
        // step throws.
        socket.connectToHost(QHostAddress(endpoint.Address), endpoint.Port);
        if (!socket.waitForConnected(endpoint.TimeoutMs))
            raiseSocketError(socket);
        // The frame is a 4-byte length and then the request; the loop waits until every byte is
        // handed on, with one timeout for each wait.
        socket.write(EncodeFrame(request));
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(endpoint.TimeoutMs))
                raiseSocketError(socket);
        }
        // DecodeFrameLength refuses negative lengths and lengths above the frame limit, so
        // readExactly is never asked for more than that limit.
        const qint32 length = DecodeFrameLength(readExactly(socket, 4, endpoint.TimeoutMs));
        QByteArray reply = readExactly(socket, length, endpoint.TimeoutMs);
        socket.close();
        return reply;
    } catch (const dbc::DbError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    return {};
}

std::shared_ptr<TSocketSQL_CachedResultSet> ProxyExecuteQuery(TSocketSQL_PreparedStatement &statement)
{
    // Only a result-set packet is accepted; an error packet carries the service's message as text.
    const QByteArray reply = exchange(statement.GetEndpoint(), BuildQueryRequest(statementData(statement)));
    WireReader in(reply);
    const auto type = TSocketSQLPacket(in.ReadInt32());
    if (type == TSocketSQLPacket::Error)
        throw EZSQLException(in.ReadText());
    if (type != TSocketSQLPacket::ResultSet)
        throw EZSQLException(packetTypeErrorText());

    // The statement must be owned by a shared_ptr, because shared_from_this is called on it.
    const auto self = statement.shared_from_this();
    auto client = std::make_shared<TSocketSQL_Clnt_ResultSet>(in, self);
    auto resolver = std::make_shared<TSocketSQL_CachedResolver>(self, client->GetMetadata());
    const auto &columns = client->GetColumnsInfo();
    // Column i of the vector is column i + 1 for the resolver.
    for (size_t i = 0; i < columns.size(); ++i) {
        // Generated UPDATE and DELETE texts find a row by its auto-increment columns.
        if (columns[i].AutoIncrement)
            resolver->AddKeyColumn(int(i) + 1);
    }
    auto rs = std::make_shared<TSocketSQL_CachedResultSet>(client, statement.GetSQL(), resolver,
                                                           statement.GetConSettings());
    // The link is made after construction because the result set needs the resolver to be built;
    // the resolver then holds it weakly.
    resolver->SetResultSet(rs);
    return rs;
}

int ProxyExecuteUpdate(TSocketSQL_PreparedStatement &statement)
{
    // The owner is set only when this statement posts a row for a result set of this driver;
    // otherwise the kind sent is utUnmodified.
    auto *owner = dynamic_cast<TSocketSQL_CachedResultSet *>(statement.GetOwnerResultSet());
    const TRowUpdateType rowKind = owner ? owner->GetPostingUpdateType() : TRowUpdateType::utUnmodified;
    const QByteArray reply = exchange(statement.GetEndpoint(), BuildUpdateRequest(statementData(statement), rowKind));
    WireReader in(reply);
    switch (TSocketSQLPacket(in.ReadInt32())) {
    case TSocketSQLPacket::UpdateCount: {
        // A generated value follows the count only for an inserted row of an owning result set.
        // The request sent the same kind, so both sides agree on whether those 8 bytes are
        // present.
        const qint32 count = in.ReadInt32();
        if (owner && rowKind == TRowUpdateType::utInserted)
            owner->SetLastGeneratedValue(Variant::fromInt(in.ReadInt64()));
        return count;
    }
    case TSocketSQLPacket::Error: {
        const QString text = in.ReadText();
        // An error packet with empty text counts as success with 0 rows.
        if (!text.isEmpty())
            throw EZSQLException(text);
        return 0;
    }
    default: throw EZSQLException(packetTypeErrorText());
    }
}

} // namespace db
