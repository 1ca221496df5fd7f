#pragma once

#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractdriver.h"
#include "platform/dbc/abstractplaindriver.h"
#include "platform/dbc/abstractpreparedstatement.h"
#include "platform/dbc/abstractresultset.h"
#include "platform/dbc/cachedresultset.h"
#include "platform/dbc/databasemetadata.h"
#include "platform/dbc/genericcachedresolver.h"
#include "platform/dbc/resultsetmetadata.h"
#include "platform/dbc/virtualresultset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

/// The socket SQL driver of the dbc layer: protocol "SocketSQL". Each statement execution is one TCP
/// exchange with an SQL service on the local machine (wire format in socketwire.h).
namespace db {

class WireReader;

/// Where the service listens. A connection reads the URL properties "SocketAddress" (an IP address, no
/// host names), "SocketPort" (read like the fixed port text: the number's low 16 bits) and
/// "SocketTimeout" (milliseconds per wait); each defaults to the values below.
struct SocketEndpoint
{
    QString Address = QStringLiteral("127.0.0.1");
    quint16 Port = 43701;
    int TimeoutMs = 120000;

    /// The endpoint of a connection URL; a property that does not parse throws EZSQLException.
    static SocketEndpoint FromProperties(const QStringList &properties);
};

/// The port text as the socket layer reads it: the decimal number, kept to its low 16 bits, so the
/// configured "633525" is port 43701. Throws EZSQLException for text that is no number.
quint16 SocketPortFromText(const QString &text);

/// Registers the driver with the dbc driver manager; later calls do nothing. The driver deregisters at
/// process exit while the manager still exists.
void registerSocketDriver();

class TSocketSQL_PlainDriver final : public dbc::TAbstractPlainDriver
{
public:
    TSocketSQL_PlainDriver();
};

class TSocketSQL_Driver final : public dbc::TAbstractDriver, public std::enable_shared_from_this<TSocketSQL_Driver>
{
public:
    TSocketSQL_Driver();
    /// An open connection; no socket is opened until a statement runs.
    std::shared_ptr<dbc::TAbstractConnection> Connect(const dbc::TURL &url) override;
};

/// The platform's catalogue defaults: the service answers no catalogue questions.
class TSocketSQL_DatabaseMetadata final : public dbc::TAbstractDatabaseMetadata
{
public:
    using TAbstractDatabaseMetadata::TAbstractDatabaseMetadata;
};

class TSocketSQL_Connection final : public dbc::TAbstractConnection
{
public:
    /// Throws EZSQLException when an endpoint property does not parse.
    TSocketSQL_Connection(std::shared_ptr<dbc::TAbstractDriver> driver, const dbc::TURL &url,
                          std::shared_ptr<dbc::TAbstractPlainDriver> plainDriver);

    using TAbstractConnection::CreatePreparedStatement;
    std::shared_ptr<dbc::TAbstractPreparedStatement> CreatePreparedStatement(const QString &sql,
                                                                             const QStringList &info) override;
    /// The statement takes the URL's properties, not `info`.
    std::shared_ptr<dbc::TAbstractPreparedStatement> CreatePreparedStatement(
        const QString &sql, const QStringList &info, std::shared_ptr<const dbc::TSQLParamsInfo> params) override;
    bool AcceptsParamsInfo() const override { return true; }

    const SocketEndpoint &GetEndpoint() const { return m_endpoint; }

private:
    SocketEndpoint m_endpoint;
};

class TSocketSQL_PreparedStatement final : public dbc::TAbstractPreparedStatement
{
public:
    TSocketSQL_PreparedStatement(std::shared_ptr<TSocketSQL_Connection> connection, const QString &sql,
                                 const QStringList &info, std::shared_ptr<const dbc::TSQLParamsInfo> params);

    /// Throws EZSQLException: "Connect error: ..." when the exchange fails, the service's text for an
    /// error reply, "Packet type error" for another reply, or a malformed-reply error.
    std::shared_ptr<dbc::TAbstractResultSet> ExecuteQueryPrepared() override;
    /// The same errors; an error reply with an empty text counts 0 rows.
    int ExecuteUpdatePrepared() override;

    const SocketEndpoint &GetEndpoint() const;
};

/// The rows of one reply, in memory.
class TSocketSQL_InternalRowSet final : public dbc::TVirtualResultSet
{
public:
    explicit TSocketSQL_InternalRowSet(dbc::TColumnsInfo columns);
};

/// Column metadata as the reply described it.
class TSocketSQL_ResultSetMetadata final : public dbc::TAbstractResultSetMetadata
{
public:
    using TAbstractResultSetMetadata::TAbstractResultSetMetadata;
};

/// The received result set: every read goes to its internal row set.
class TSocketSQL_Clnt_ResultSet final : public dbc::TAbstractResultSet
{
public:
    /// Reads the column descriptions and rows of a result-set reply (after its packet type). Throws
    /// SocketWireError for a malformed reply, EZSQLException for a value its column cannot hold.
    TSocketSQL_Clnt_ResultSet(WireReader &reply, const std::shared_ptr<dbc::TAbstractStatement> &statement);

    bool MoveAbsolute(int row) override;
    void Close() override;

    bool IsNull(int column) override;
    bool GetBoolean(int column) override;
    quint8 GetByte(int column) override;
    qint16 GetSmall(int column) override;
    qint32 GetInt(int column) override;
    quint64 GetULong(int column) override;
    qint64 GetLong(int column) override;
    float GetFloat(int column) override;
    double GetDouble(int column) override;
    double GetBigDecimal(int column) override;
    /// The UTF-8 form of the row set's Unicode text.
    QByteArray GetString(int column) override;
    QString GetUnicodeString(int column) override;
    QByteArray GetBytes(int column) override;
    double GetDate(int column) override;
    double GetTime(int column) override;
    double GetTimestamp(int column) override;
    dbc::IBlobPtr GetBlob(int column) override;

private:
    /// Asks the row set whether the column is null and keeps the answer as the last-was-null flag.
    bool CheckNull(int column);

    std::shared_ptr<TSocketSQL_InternalRowSet> m_rowSet;
};

/// What a query returns. Remembers which kind of row its resolver is posting, so an update request
/// can say whether the reply carries a generated value.
class TSocketSQL_CachedResultSet final : public dbc::TCachedResultSet
{
public:
    using TCachedResultSet::TCachedResultSet;

    /// The kind of the row being posted: set while this driver's resolver posts one, else the insert row
    /// (posted by `InsertRow`) counts as inserted, else the current row's kind.
    dbc::TRowUpdateType GetPostingUpdateType() const;
    void SetPostingUpdateType(std::optional<dbc::TRowUpdateType> kind) { m_postingKind = kind; }

private:
    std::optional<dbc::TRowUpdateType> m_postingKind;
};

class TSocketSQL_CachedResolver final : public dbc::TGenericCachedResolver
{
public:
    using TGenericCachedResolver::TGenericCachedResolver;

    void SetResultSet(const std::shared_ptr<TSocketSQL_CachedResultSet> &resultSet) { m_resultSet = resultSet; }

    /// New row columns take the default texts of the received column descriptions, by column name.
    void CalculateDefaults(dbc::TAbstractCachedResultSet &sender, dbc::TRowAccessor &row) override;
    /// The generic posting, with the row's kind made known to the linked result set meanwhile.
    void PostUpdates(dbc::TAbstractCachedResultSet &sender, dbc::TRowUpdateType kind, dbc::TRowAccessor &oldRow,
                     dbc::TRowAccessor &newRow) override;
    /// The last generated value of the linked result set; Null when linked to none.
    dbc::Variant GetIdentity() override;

private:
    std::weak_ptr<TSocketSQL_CachedResultSet> m_resultSet;
};

/// One request and reply over TCP. Returns the reply payload; on any failure returns nothing and sets
/// `error` to "<socket error code>: <description>" or the failure's text. Never throws.
QByteArray ProxyExchange(const SocketEndpoint &endpoint, const QByteArray &request, QString &error);
std::shared_ptr<TSocketSQL_CachedResultSet> ProxyExecuteQuery(TSocketSQL_PreparedStatement &statement);
int ProxyExecuteUpdate(TSocketSQL_PreparedStatement &statement);

} // namespace db
