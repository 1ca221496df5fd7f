#pragma once

#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractdriver.h"
#include "platform/dbc/clientvariantmanager.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ado {
class Connection;
} // namespace ado

namespace dbc {
struct TConSettings;
} // namespace dbc

/// The ADO driver of the dbc layer: protocol "ado", connections over `ado::Connection`.
namespace db {

/// Provider kinds of an ADO connection.
inline constexpr int kProviderOther = 0;
inline constexpr int kProviderJet = 1;
inline constexpr int kProviderMsSql = 2;

/// Registers the ADO driver with the dbc driver manager; later calls do nothing.
void registerAdoDriver();

/// The program's decimal separator, used when a Jet connection turns a float into text. Without a
/// hook it is the system locale's.
QString DecimalSeparator();
/// Replaces the source of the decimal separator (an empty function restores the system locale's).
void SetDecimalSeparatorHook(std::function<QString()> hook);

/// The provider kind of the connection that owns the settings record: 0 when the record has no owner
/// or the owner is not an ADO connection.
int ProviderKindOf(const dbc::TConSettings *settings);
int ProviderKindOf(const std::shared_ptr<dbc::TConSettings> &settings);

/// The driver registered under "ado".
class TAdoDriver final : public dbc::TAbstractDriver, public std::enable_shared_from_this<TAdoDriver>
{
public:
    TAdoDriver();

    /// Creates and opens a connection; a failed open throws the provider's error.
    std::shared_ptr<dbc::TAbstractConnection> Connect(const dbc::TURL &url) override;
    int GetMajorVersion() const override { return 1; }
    int GetMinorVersion() const override { return 0; }
    /// A new ADO tokenizer ([identifiers], "double" quotes as literals) on every call.
    std::unique_ptr<dbc::TTokenizer> GetTokenizer() const override;
};

/// What the statements, result sets and metadata need of an ADO connection beyond the dbc interface.
class IAdoConnection
{
public:
    virtual ~IAdoConnection() = default;
    /// The ADO connection object; never null while the connection lives.
    virtual std::shared_ptr<ado::Connection> GetAdoConnection() const = 0;
    /// Runs a text without records; logs it. Throws the provider's error (after logging it).
    virtual void InternalExecuteStatement(const QString &sql) = 0;
    virtual void CheckAdoError() = 0;
};

/// Converts values for the provider: for Jet, a boolean as Unicode text is "-1"/"0" and a float's
/// "." becomes the program's decimal separator.
class TADOClientVariantManager final : public dbc::TClientVariantManager
{
public:
    using TClientVariantManager::TClientVariantManager;
    dbc::Variant Convert(const dbc::Variant &value, dbc::TVariantType target) const override;
};

/// A connection over one `ado::Connection`. Created open by `TAdoDriver::Connect`; with auto-commit
/// off and isolation `tiNone` it never begins a transaction.
class TAdoConnection final : public dbc::TAbstractConnection, public IAdoConnection
{
public:
    /// Opens the connection; throws the provider's error when it cannot.
    TAdoConnection(std::shared_ptr<dbc::TAbstractDriver> driver, const dbc::TURL &url,
                   std::shared_ptr<dbc::TAbstractPlainDriver> plainDriver);
    ~TAdoConnection() override;

    using TAbstractConnection::CreateCallableStatement;
    using TAbstractConnection::CreatePreparedStatement;
    std::shared_ptr<dbc::TAbstractStatement> CreateRegularStatement(const QStringList &info) override;
    std::shared_ptr<dbc::TAbstractPreparedStatement> CreatePreparedStatement(const QString &sql,
                                                                             const QStringList &info) override;
    std::shared_ptr<dbc::TAbstractPreparedStatement> CreatePreparedStatement(
        const QString &sql, const QStringList &info, std::shared_ptr<const dbc::TSQLParamsInfo> params) override;
    std::shared_ptr<dbc::TAbstractCallableStatement> CreateCallableStatement(const QString &sql,
                                                                             const QStringList &info) override;
    std::shared_ptr<dbc::TAbstractCallableStatement> CreateCallableStatement(
        const QString &sql, const QStringList &info, std::shared_ptr<const dbc::TSQLParamsInfo> params) override;
    bool AcceptsParamsInfo() const override { return true; }

    /// Opens the ADO connection (nothing when open); the provider's error propagates after logging.
    void Open() override;
    /// Commits a running transaction and closes (nothing when closed).
    void Close() override;

    void SetAutoCommit(bool value) override;
    void Commit() override;
    void Rollback() override;
    void SetTransactionIsolation(dbc::TTransactionIsolation level) override;
    void SetCatalog(const QString &catalog) override;
    QString GetCatalog() const override;
    QStringList GetWarnings() const override { return {}; }
    void ClearWarnings() override {}

    void SetClientCodePage(const QString &name) override;
    void SetClientCodePage(int cp) override;

    /// 0 other provider, 1 Jet, 2 MS SQL Server; detected at each open.
    int ProviderKind() const { return m_providerKind; }
    void DetectProviderKind();

    std::shared_ptr<ado::Connection> GetAdoConnection() const override { return m_adoConnection; }
    void InternalExecuteStatement(const QString &sql) override;
    void CheckAdoError() override {}

    /// The provider kind a provider name stands for.
    static int ProviderKindOfName(const QString &providerName);
    /// The ADO isolation level of a dbc level.
    static int AdoIsolationLevel(dbc::TTransactionIsolation level);

private:
    /// The connection string without its password entries.
    QString SafeConnectionString() const;
    bool InTransactionMode() const;
    void StartTransaction();
    void EndTransaction(bool commit);
    void InstallVariantManager();

    std::shared_ptr<ado::Connection> m_adoConnection;
    int m_providerKind = kProviderOther;
};

} // namespace db
