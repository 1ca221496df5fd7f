/*
 * Base statement that ties a statement to its connection, taking settings and the variant manager
 * from it at construction. It keeps the SQL in both UTF-16 and UTF-8 forms, tracks an open and a
 * last result set, and reads statement parameters with a fallback to the connection URL's
 * properties. The plain executions only throw, so a driver must override them; the raw form
 * decodes its bytes and calls the virtual ExecuteQuery.
 */
#include "platform/dbc/abstractstatement.h"

#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractresultset.h"
#include "platform/dbc/dbcutils.h"
#include "platform/dbc/ezsqlexception.h"

namespace dbc {

TAbstractStatement::TAbstractStatement(std::shared_ptr<TAbstractConnection> connection, QStringList info)
    : m_connection(std::move(connection)), m_info(std::move(info))
{
    // A connection is required; the settings and manager are read from it right away.
    Q_ASSERT(m_connection);
    m_settings = m_connection->GetConSettings();
    m_variantManager = m_connection->GetClientVariantManager();
}

// A result set still held elsewhere stays usable after its statement is gone.
TAbstractStatement::~TAbstractStatement() = default;

std::shared_ptr<TAbstractResultSet> TAbstractStatement::ExecuteQuery(const QString &)
{
    throw EZSQLException(unsupportedOperationText());
}

int TAbstractStatement::ExecuteUpdate(const QString &)
{
    throw EZSQLException(unsupportedOperationText());
}

bool TAbstractStatement::Execute(const QString &)
{
    throw EZSQLException(unsupportedOperationText());
}

std::shared_ptr<TAbstractResultSet> TAbstractStatement::ExecuteQueryRaw(const QByteArray &sql)
{
    // Re-decodes only when the bytes changed, then runs the virtual ExecuteQuery on the UTF-16
    // text.
    if (sql != m_asql)
        SetASQL(sql);
    return ExecuteQuery(m_wsql);
}
bool TAbstractStatement::GetMoreResults()
{
    return false;
}

bool TAbstractStatement::GetMoreResults(std::shared_ptr<TAbstractResultSet> &)
{
    return false;
}

void TAbstractStatement::Close()
{
    // The open result set is closed and released first, then the last one is closed and released,
    // before the statement is marked closed.
    CloseOpenResultSet();
    if (m_lastResultSet)
        m_lastResultSet->Close();
    ReleaseLastResultSet();
    m_closed = true;
}

void TAbstractStatement::SetSQL(const QString &sql)
{
    m_wsql = sql;
    m_asql = sql.toUtf8();
}

void TAbstractStatement::SetASQL(const QByteArray &sql)
{
    m_asql = sql;
    m_wsql = QString::fromUtf8(sql);
}

QString TAbstractStatement::DefineStatementParameter(const QString &name, const QString &defaultValue) const
{
    QString value = utils::PropertyValue(m_info, name);
    // An empty value counts as unset: the statement info is tried, then the URL properties, then
    // the default.
    if (value.isEmpty())
        value = utils::PropertyValue(m_connection->GetURL().Properties, name);
    return value.isEmpty() ? defaultValue : value;
}

bool TAbstractStatement::DefineBoolParameter(const QString &name, bool defaultValue) const
{
    // The default goes in as text, so it passes through the same StrToBoolEx parsing as a value
    // that is set.
    return utils::StrToBoolEx(
        DefineStatementParameter(name, defaultValue ? QStringLiteral("True") : QStringLiteral("False")));
}

void TAbstractStatement::ReleaseLastResultSet()
{
    m_lastResultSet.reset();
}

void TAbstractStatement::CloseOpenResultSet()
{
    if (m_openResultSet) {
        m_openResultSet->Close();
        m_openResultSet.reset();
    }
}

void TAbstractStatement::LogMessage(TLoggingCategory category, const QString &message) const
{
    m_connection->LogMessage(category, message);
}

void TAbstractStatement::LogError(TLoggingCategory category, const QString &message, qint32 errorCode,
                                  const QString &error) const
{
    m_connection->LogError(category, message, errorCode, error);
}

} // namespace dbc
