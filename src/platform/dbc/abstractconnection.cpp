/*
 * Provides the shared base of driver connections. The constructor builds the settings record,
 * takes the plain driver's first code page and makes a variant manager over that record. Statement
 * factories refuse by default, and code-page changes rebuild the variant manager. Logging goes
 * through the driver manager under the URL's protocol. Variant managers share the settings record,
 * so the record points back to its connection only while the connection lives.
 */
#include "platform/dbc/abstractconnection.h"

#include "platform/dbc/abstractcallablestatement.h"
#include "platform/dbc/abstractdriver.h"
#include "platform/dbc/abstractplaindriver.h"
#include "platform/dbc/abstractpreparedstatement.h"
#include "platform/dbc/clientvariantmanager.h"
#include "platform/dbc/databasemetadata.h"
#include "platform/dbc/drivermanager.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/tokenizer.h"

using namespace Qt::Literals::StringLiterals;

namespace dbc {

TAbstractConnection::TAbstractConnection(std::shared_ptr<TAbstractDriver> driver, TURL url,
                                         std::shared_ptr<TAbstractPlainDriver> plainDriver)
    : m_driver(std::move(driver)), m_url(std::move(url)), m_plainDriver(std::move(plainDriver)),
      m_settings(std::make_shared<TConSettings>())
{
    m_settings->OwnerConnection = this;
    // Without a plain driver, or with an empty code-page list, the record keeps its default client
    // code page.
    if (m_plainDriver && !m_plainDriver->GetCodePages().empty())
        m_settings->ClientCodePage = m_plainDriver->GetCodePages().front();
    // The manager is built after the code page is chosen; a later code-page change replaces it
    // with a new one.
    m_variantManager = std::make_shared<TClientVariantManager>(m_settings);
}

TAbstractConnection::~TAbstractConnection()
{
    // Variant managers and metadata may keep the record longer than the connection lives.
    m_settings->OwnerConnection = nullptr;
}

// The base factories raise the unsupported-operation error; drivers override the forms they
// support.
std::shared_ptr<TAbstractStatement> TAbstractConnection::CreateRegularStatement(const QStringList &)
{
    throw EZSQLException(unsupportedOperationText());
}

std::shared_ptr<TAbstractPreparedStatement> TAbstractConnection::CreatePreparedStatement(const QString &,
                                                                                         const QStringList &)
{
    throw EZSQLException(unsupportedOperationText());
}

std::shared_ptr<TAbstractPreparedStatement> TAbstractConnection::CreatePreparedStatement(
    const QString &, const QStringList &, std::shared_ptr<const TSQLParamsInfo>)
{
    throw EZSQLException(unsupportedOperationText());
}

std::shared_ptr<TAbstractCallableStatement> TAbstractConnection::CreateCallableStatement(const QString &,
                                                                                         const QStringList &)
{
    throw EZSQLException(unsupportedOperationText());
}

std::shared_ptr<TAbstractCallableStatement> TAbstractConnection::CreateCallableStatement(
    const QString &, const QStringList &, std::shared_ptr<const TSQLParamsInfo>)
{
    throw EZSQLException(unsupportedOperationText());
}

std::shared_ptr<TAbstractPreparedStatement> TAbstractConnection::PrepareStatementWithParams(
    const QString &sql, const QStringList &info, std::shared_ptr<const TSQLParamsInfo> params)
{
    // The record is passed only when it is given and the driver declares AcceptsParamsInfo;
    // otherwise it is dropped and the two-argument factory runs.
    if (params && AcceptsParamsInfo())
        return CreatePreparedStatement(sql, info, std::move(params));
    return CreatePreparedStatement(sql, info);
}

// Open and Close only flip the closed flag; drivers that talk to a database override them.
void TAbstractConnection::Open()
{
    m_closed = false;
}

void TAbstractConnection::Close()
{
    m_closed = true;
}

QString TAbstractConnection::GetBinaryEscapeString(const QByteArray &value) const
{
    // Bytes {0x0a, 0xff} give "0x0AFF".
    const QString text = u"0x"_s + QString::fromLatin1(value.toHex().toUpper());
    return m_settings->AutoEncode ? TTokenizer::GetEscapeString(text) : text;
}

void TAbstractConnection::SetClientCodePage(const QString &name)
{
    if (m_plainDriver) {
        // An unknown name keeps the current code page, yet a new variant manager is still made
        // over the same record.
        if (const auto cp = m_plainDriver->GetClientCodePageInformation(name))
            m_settings->ClientCodePage = *cp;
    }
    m_variantManager = std::make_shared<TClientVariantManager>(m_settings);
}

void TAbstractConnection::SetClientCodePage(int cp)
{
    if (m_plainDriver) {
        if (const auto info = m_plainDriver->GetClientCodePageInformation(cp))
            m_settings->ClientCodePage = *info;
    }
    m_variantManager = std::make_shared<TClientVariantManager>(m_settings);
}

std::unique_ptr<TTokenizer> TAbstractConnection::GetTokenizer() const
{
    // Each call yields a fresh tokenizer owned by the caller.
    return m_driver ? m_driver->GetTokenizer() : std::make_unique<TTokenizer>();
}

void TAbstractConnection::LogMessage(TLoggingCategory category, const QString &message) const
{
    // The URL's protocol tags each entry.
    DriverManager().LogMessage(category, m_url.Protocol, message);
}

void TAbstractConnection::LogError(TLoggingCategory category, const QString &message, qint32 errorCode,
                                   const QString &error) const
{
    DriverManager().LogError(category, m_url.Protocol, message, errorCode, error);
}

void TAbstractConnection::SetMetadata(std::unique_ptr<TAbstractDatabaseMetadata> metadata)
{
    m_metadata = std::move(metadata);
}

void TAbstractConnection::SetClientVariantManager(std::shared_ptr<TClientVariantManager> manager)
{
    // Replaces the manager made by the constructor or by the last code-page change, until the next
    // code-page change replaces it again.
    m_variantManager = std::move(manager);
}

} // namespace dbc
