#pragma once

#include "platform/dbc/consettings.h"
#include "platform/dbc/dbctypes.h"
#include "platform/dbc/url.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace dbc {

class TAbstractCallableStatement;
class TAbstractDatabaseMetadata;
class TAbstractDriver;
class TAbstractPlainDriver;
class TAbstractPreparedStatement;
class TAbstractStatement;
class TClientVariantManager;
class TTokenizer;
struct TSQLParamsInfo;

/// Base of every driver's connection. Create connections with `std::make_shared` (the driver's `Connect`
/// does): statements keep their connection alive through `shared_from_this`.
///
/// At creation the connection is closed, auto-commit is on, read-only is off and the isolation level is
/// `tiNone`. A driver's constructor finishes its own creation (opening included) in its body.
class TAbstractConnection : public std::enable_shared_from_this<TAbstractConnection>
{
public:
    TAbstractConnection(std::shared_ptr<TAbstractDriver> driver, TURL url,
                        std::shared_ptr<TAbstractPlainDriver> plainDriver);
    virtual ~TAbstractConnection();
    TAbstractConnection(const TAbstractConnection &) = delete;
    TAbstractConnection &operator=(const TAbstractConnection &) = delete;

    /// Statement factories. The forms with a parameter record raise "Unsupported operation" unless the
    /// driver overrides them together with `AcceptsParamsInfo`. The statement reads the record (the
    /// dataset's current parameter values included) at every execution.
    virtual std::shared_ptr<TAbstractStatement> CreateRegularStatement(const QStringList &info);
    virtual std::shared_ptr<TAbstractPreparedStatement> CreatePreparedStatement(const QString &sql,
                                                                                const QStringList &info);
    virtual std::shared_ptr<TAbstractPreparedStatement> CreatePreparedStatement(
        const QString &sql, const QStringList &info, std::shared_ptr<const TSQLParamsInfo> params);
    virtual std::shared_ptr<TAbstractCallableStatement> CreateCallableStatement(const QString &sql,
                                                                                const QStringList &info);
    virtual std::shared_ptr<TAbstractCallableStatement> CreateCallableStatement(
        const QString &sql, const QStringList &info, std::shared_ptr<const TSQLParamsInfo> params);
    /// True when the record-taking factories are available; requests then carry the record.
    virtual bool AcceptsParamsInfo() const { return false; }
    /// A prepared statement with the record when the driver takes one, else without it.
    std::shared_ptr<TAbstractPreparedStatement> PrepareStatementWithParams(
        const QString &sql, const QStringList &info, std::shared_ptr<const TSQLParamsInfo> params);

    virtual void Open();
    virtual void Close();
    bool IsClosed() const { return m_closed; }

    virtual void SetAutoCommit(bool value) { m_autoCommit = value; }
    bool GetAutoCommit() const { return m_autoCommit; }
    virtual void Commit() {}
    virtual void Rollback() {}
    virtual void SetTransactionIsolation(TTransactionIsolation level) { m_isolation = level; }
    TTransactionIsolation GetTransactionIsolation() const { return m_isolation; }
    virtual void SetReadOnly(bool value) { m_readOnly = value; }
    bool IsReadOnly() const { return m_readOnly; }
    virtual void SetCatalog(const QString &catalog) { m_catalog = catalog; }
    virtual QString GetCatalog() const { return m_catalog; }

    virtual QStringList GetWarnings() const { return m_warnings; }
    virtual void ClearWarnings() { m_warnings.clear(); }

    /// "0x" and two upper-case hex digits per byte; marked for the tokenizer when auto-encoding is on.
    virtual QString GetBinaryEscapeString(const QByteArray &value) const;

    /// Sets the client character set from the plain driver's list and makes a new client variant manager.
    virtual void SetClientCodePage(const QString &name);
    virtual void SetClientCodePage(int cp);
    virtual std::shared_ptr<TClientVariantManager> GetClientVariantManager() const { return m_variantManager; }

    /// The catalogue object; null until the driver sets one.
    TAbstractDatabaseMetadata *GetMetadata() const { return m_metadata.get(); }
    const TURL &GetURL() const { return m_url; }
    const std::shared_ptr<TConSettings> &GetConSettings() const { return m_settings; }
    const std::shared_ptr<TAbstractPlainDriver> &GetPlainDriver() const { return m_plainDriver; }
    const std::shared_ptr<TAbstractDriver> &GetDriver() const { return m_driver; }
    /// The driver's tokenizer, or the generic one without a driver.
    std::unique_ptr<TTokenizer> GetTokenizer() const;

    /// Driver manager log with this connection's protocol.
    void LogMessage(TLoggingCategory category, const QString &message) const;
    void LogError(TLoggingCategory category, const QString &message, qint32 errorCode, const QString &error) const;

protected:
    void SetMetadata(std::unique_ptr<TAbstractDatabaseMetadata> metadata);
    void SetClientVariantManager(std::shared_ptr<TClientVariantManager> manager);
    void AddWarning(const QString &warning) { m_warnings.append(warning); }
    /// Marks the connection open or closed without touching the database (the base `Open`/`Close`).
    void SetClosed(bool closed) { m_closed = closed; }

private:
    std::shared_ptr<TAbstractDriver> m_driver;
    TURL m_url;
    std::shared_ptr<TAbstractPlainDriver> m_plainDriver;
    std::shared_ptr<TConSettings> m_settings;
    std::shared_ptr<TClientVariantManager> m_variantManager;
    std::unique_ptr<TAbstractDatabaseMetadata> m_metadata;
    QStringList m_warnings;
    QString m_catalog;
    bool m_autoCommit = true;
    bool m_readOnly = false;
    bool m_closed = true;
    TTransactionIsolation m_isolation = TTransactionIsolation::tiNone;
};

} // namespace dbc
