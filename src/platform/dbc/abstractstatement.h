#pragma once

#include "platform/dbc/dbctypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace dbc {

class TAbstractConnection;
class TAbstractResultSet;
class TClientVariantManager;
struct TConSettings;

/// Base of every statement. A statement keeps its connection alive; its result sets refer back to it
/// without owning it, so the statement and its last result set never keep each other alive.
///
/// Settings are read by `DefineStatementParameter`: the statement's settings list, else the connection's
/// URL properties, else the default.
class TAbstractStatement : public std::enable_shared_from_this<TAbstractStatement>
{
public:
    TAbstractStatement(std::shared_ptr<TAbstractConnection> connection, QStringList info);
    virtual ~TAbstractStatement();
    TAbstractStatement(const TAbstractStatement &) = delete;
    TAbstractStatement &operator=(const TAbstractStatement &) = delete;

    /// Text executions; the base raises "Unsupported operation". The raw (UTF-8) forms store the text and
    /// run the Unicode form.
    virtual std::shared_ptr<TAbstractResultSet> ExecuteQuery(const QString &sql);
    virtual int ExecuteUpdate(const QString &sql);
    virtual bool Execute(const QString &sql);
    virtual std::shared_ptr<TAbstractResultSet> ExecuteQueryRaw(const QByteArray &sql);

    /// Moves to the next result; false when there is none (the base has none).
    virtual bool GetMoreResults();
    /// The same, handing the next result set to the caller without making it the last result set.
    virtual bool GetMoreResults(std::shared_ptr<TAbstractResultSet> &resultSet);

    std::shared_ptr<TAbstractResultSet> GetResultSet() const { return m_lastResultSet; }
    int GetUpdateCount() const { return m_lastUpdateCount; }
    /// Closes the open and the last result set.
    virtual void Close();
    bool IsClosed() const { return m_closed; }

    const QString &GetSQL() const { return m_wsql; }
    const QByteArray &GetASQL() const { return m_asql; }
    void SetSQL(const QString &sql);
    void SetASQL(const QByteArray &sql);

    int GetMaxRows() const { return m_maxRows; }
    void SetMaxRows(int value) { m_maxRows = value; }
    /// The only columns of a result the caller reads (a driver may leave the others unread, as Null); empty:
    /// every column.
    const QStringList &GetReadColumns() const { return m_readColumns; }
    void SetReadColumns(QStringList columns) { m_readColumns = std::move(columns); }
    /// > 0: a result reads that many rows at once and the rest when asked (`ReadMoreStoredRows`), where the
    /// driver can; 0: every row at once.
    int GetFirstRows() const { return m_firstRows; }
    void SetFirstRows(int rows) { m_firstRows = rows; }
    TResultSetConcurrency GetResultSetConcurrency() const { return m_concurrency; }
    TResultSetType GetResultSetType() const { return m_type; }

    const QStringList &GetParameters() const { return m_info; }
    /// The setting rule: statement settings, else connection properties, else `defaultValue`.
    QString DefineStatementParameter(const QString &name, const QString &defaultValue) const;
    /// The same read as a boolean (T, TRUE, Y, YES in any case with trailing blanks, or a non-zero integer).
    bool DefineBoolParameter(const QString &name, bool defaultValue) const;

    const std::shared_ptr<TAbstractConnection> &GetConnection() const { return m_connection; }
    const std::shared_ptr<TConSettings> &GetConSettings() const { return m_settings; }
    const std::shared_ptr<TClientVariantManager> &GetClientVariantManager() const { return m_variantManager; }

    QStringList GetWarnings() const { return m_warnings; }
    void ClearWarnings() { m_warnings.clear(); }

protected:
    void SetLastResultSet(std::shared_ptr<TAbstractResultSet> rs) { m_lastResultSet = std::move(rs); }
    /// Forgets the last result set (a caller holding it keeps it open).
    void ReleaseLastResultSet();
    const std::shared_ptr<TAbstractResultSet> &GetOpenResultSet() const { return m_openResultSet; }
    void SetOpenResultSet(std::shared_ptr<TAbstractResultSet> rs) { m_openResultSet = std::move(rs); }
    /// Closes and forgets the open result set.
    void CloseOpenResultSet();
    void SetLastUpdateCount(int count) { m_lastUpdateCount = count; }
    void AddWarning(const QString &w) { m_warnings.append(w); }

    void LogMessage(TLoggingCategory category, const QString &message) const;
    void LogError(TLoggingCategory category, const QString &message, qint32 errorCode, const QString &error) const;

private:
    std::shared_ptr<TAbstractConnection> m_connection;
    std::shared_ptr<TConSettings> m_settings;
    std::shared_ptr<TClientVariantManager> m_variantManager;
    QStringList m_info;
    QString m_wsql;
    QByteArray m_asql;
    std::shared_ptr<TAbstractResultSet> m_lastResultSet;
    std::shared_ptr<TAbstractResultSet> m_openResultSet;
    QStringList m_warnings;
    int m_maxRows = 0;
    QStringList m_readColumns;
    int m_firstRows = 0;
    int m_lastUpdateCount = -1;
    TResultSetConcurrency m_concurrency = TResultSetConcurrency::rcReadOnly;
    TResultSetType m_type = TResultSetType::rtForwardOnly;
    bool m_closed = false;
};

} // namespace dbc
