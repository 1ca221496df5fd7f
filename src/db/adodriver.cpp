/*
 * Registers one process-wide ADO driver with the dbc driver manager and implements its
 * connections. The driver builds a TAdoConnection, whose constructor opens the ado::Connection,
 * detects the provider kind from the provider name and installs a variant manager that, for Jet,
 * writes booleans as -1 or 0 and floats with the program's decimal separator. Transactions are
 * kept implicitly: while the connection is open, auto-commit is off and isolation is not tiNone,
 * one transaction is always running, because Open, Commit, Rollback and each mode change end the
 * current one and begin the next. Every provider call is logged; a failing one is logged and
 * rethrown.
 */
#include "db/adodriver.h"

#include "db/adocallable.h"
#include "db/adometadata.h"
#include "db/adostatement.h"
#include "platform/ado/ado.h"
#include "platform/dbc/abstractplaindriver.h"
#include "platform/dbc/adosqltokenizer.h"
#include "platform/dbc/consettings.h"
#include "platform/dbc/drivermanager.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace db {

namespace {

using dbc::TLoggingCategory;
using dbc::TTransactionIsolation;

// Texts logged for the transaction calls; EndTransaction binds a reference to one of them, which
// stays valid because they live for the whole program.
const QString kCommitText = u"COMMIT"_s;
const QString kRollbackText = u"ROLLBACK"_s;
const QString kBeginText = u"BEGIN TRANSACTION"_s;

// Function-local statics give one hook and one driver per process, built on first use, so no other
// translation unit depends on their initialization order.
std::function<QString()> &decimalSeparatorHook()
{
    static std::function<QString()> hook;
    return hook;
}

std::shared_ptr<TAdoDriver> &registeredDriver()
{
    static std::shared_ptr<TAdoDriver> driver;
    return driver;
}

} // namespace

void registerAdoDriver()
{
    // The driver is created on the first call and kept, so every call hands the manager the same
    // shared instance.
    std::shared_ptr<TAdoDriver> &driver = registeredDriver();
    if (!driver)
        driver = std::make_shared<TAdoDriver>();
    dbc::DriverManager().RegisterDriver(driver);
}

QString DecimalSeparator()
{
    const auto &hook = decimalSeparatorHook();
    // Without a hook the system locale is asked on every call, so a later change of locale is seen
    // by the next conversion.
    return hook ? hook() : QLocale::system().decimalPoint();
}

void SetDecimalSeparatorHook(std::function<QString()> hook)
{
    decimalSeparatorHook() = std::move(hook);
}

int ProviderKindOf(const dbc::TConSettings *settings)
{
    // A missing record or a record with no owner gives Other; so does an owner of another
    // connection class, through the failed dynamic_cast below.
    if (!settings || !settings->OwnerConnection)
        return kProviderOther;
    const auto *connection = dynamic_cast<const TAdoConnection *>(settings->OwnerConnection);
    return connection ? connection->ProviderKind() : kProviderOther;
}

int ProviderKindOf(const std::shared_ptr<dbc::TConSettings> &settings)
{
    return ProviderKindOf(settings.get());
}

// --- TAdoDriver ------------------------------------------------------------------------------------

TAdoDriver::TAdoDriver()
{
    // The plain driver is registered under protocol "ado"; Connect later finds it again by the
    // URL's protocol.
    auto plain = std::make_shared<dbc::TAbstractPlainDriver>(u"ado"_s, u"Native driver for Microsoft ADO"_s);
    // Raw texts of this platform are UTF-8, four bytes at most per character.
    plain->AddCodePage(dbc::TCodePageInfo{u"CP_ADO"_s, 0, 65001, 4});
    AddSupportedProtocol(std::move(plain));
}

std::shared_ptr<dbc::TAbstractConnection> TAdoDriver::Connect(const dbc::TURL &url)
{
    // weak_from_this().lock() is empty unless the driver is owned by a shared_ptr, which
    // registerAdoDriver ensures through make_shared. The connection opens in its constructor, so a
    // failed open throws out of Connect.
    return std::make_shared<TAdoConnection>(weak_from_this().lock(), url, GetPlainDriver(url.Protocol));
}

std::unique_ptr<dbc::TTokenizer> TAdoDriver::GetTokenizer() const
{
    return std::make_unique<dbc::TAdoSQLTokenizer>();
}

// --- TADOClientVariantManager ----------------------------------------------------------------------

dbc::Variant TADOClientVariantManager::Convert(const dbc::Variant &value, dbc::TVariantType target) const
{
    using VT = dbc::TVariantType;
    // Only conversions to Unicode text on a Jet connection differ; every other target, and every
    // other provider, goes to the base unchanged.
    if (target != VT::vtUnicodeString || ProviderKindOf(GetConSettings()) != kProviderJet)
        return TClientVariantManager::Convert(value, target);
    if (value.type() == VT::vtBoolean)
        return TClientVariantManager::Convert(dbc::Variant::fromInt(value.boolean() ? -1 : 0), target);
    dbc::Variant result = TClientVariantManager::Convert(value, target);
    if (value.type() == VT::vtDouble || value.type() == VT::vtBigDecimal) {
        QString text = result.unicodeString();
        // Only the first '.' is replaced; e.g. 3.5 with a ',' separator gives "3,5". Values that
        // are neither double nor big decimal keep the base's text.
        const qsizetype dot = text.indexOf(u'.');
        if (dot >= 0)
            text.replace(dot, 1, DecimalSeparator());
        return dbc::Variant::fromUnicodeString(text);
    }
    return result;
}

// --- TAdoConnection --------------------------------------------------------------------------------

TAdoConnection::TAdoConnection(std::shared_ptr<dbc::TAbstractDriver> driver, const dbc::TURL &url,
                               std::shared_ptr<dbc::TAbstractPlainDriver> plainDriver)
    : TAbstractConnection(std::move(driver), url, std::move(plainDriver)), m_adoConnection(ado::Connection::create())
{
    // The metadata object is set before Open, so it exists even when Open throws; a constructed
    // connection is open and, in transaction mode, already inside a transaction.
    SetMetadata(std::make_unique<TAdoDatabaseMetadata>(*this, url));
    Open();
}

TAdoConnection::~TAdoConnection()
{
    try {
        Close();
    } catch (const dbc::DbError &) {
        // Close has logged the error; a destructor has nobody to hand it to.
    }
}

std::shared_ptr<dbc::TAbstractStatement> TAdoConnection::CreateRegularStatement(const QStringList &info)
{
    // A closed connection is reopened before any statement is built, so statements start on an
    // open connection; a failing reopen throws here and no statement is made.
    if (IsClosed())
        Open();
    return std::make_shared<TAdoStatement>(std::static_pointer_cast<TAdoConnection>(shared_from_this()), info);
}

std::shared_ptr<dbc::TAbstractPreparedStatement> TAdoConnection::CreatePreparedStatement(const QString &sql,
                                                                                         const QStringList &info)
{
    // Forwards with no parameter record, so both overloads share one construction path.
    return CreatePreparedStatement(sql, info, nullptr);
}

std::shared_ptr<dbc::TAbstractPreparedStatement> TAdoConnection::CreatePreparedStatement(
    const QString &sql, const QStringList &info, std::shared_ptr<const dbc::TSQLParamsInfo> params)
{
    if (IsClosed())
        Open();
    return std::make_shared<TAdoPreparedStatement>(std::static_pointer_cast<TAdoConnection>(shared_from_this()), sql,
                                                   info, std::move(params));
}

std::shared_ptr<dbc::TAbstractCallableStatement> TAdoConnection::CreateCallableStatement(const QString &sql,
                                                                                         const QStringList &info)
{
    if (IsClosed())
        Open();
    return std::make_shared<TAdoCallableStatement>(std::static_pointer_cast<TAdoConnection>(shared_from_this()), sql,
                                                   info);
}

std::shared_ptr<dbc::TAbstractCallableStatement> TAdoConnection::CreateCallableStatement(
    const QString &sql, const QStringList &info, std::shared_ptr<const dbc::TSQLParamsInfo>)
{
    // A procedure's parameters are numbered by the call itself; the record plays no part.
    return CreateCallableStatement(sql, info);
}

void TAdoConnection::Open()
{
    if (!IsClosed())
        return;
    // The log text uses the connection string with its passwords removed and is built before the
    // try, so the success and the failure log carry the same text.
    const QString logText = u"CONNECT TO \""_s + SafeConnectionString() + u"\" AS USER \""_s + GetURL().UserName + u'"';
    try {
        // The mode must be set before open; a read-only connection opens in read mode, any other
        // in the unknown mode.
        m_adoConnection->setMode(IsReadOnly() ? ado::adModeRead : ado::adModeUnknown);
        // The URL's Database field carries the whole ADO connection string; user name and password
        // come from the URL as well.
        m_adoConnection->open(GetURL().Database, GetURL().UserName, GetURL().Password, -1);
        // The provider kind is detected before the variant manager is installed below, since the
        // manager's Jet rules ask the connection for that kind.
        DetectProviderKind();
        m_adoConnection->setCursorLocation(ado::adUseClient);
        LogMessage(TLoggingCategory::lcConnect, logText);
        // Every open turns AutoEncode on and selects the CP_ADO code page the driver constructor
        // registered; SetClientCodePage also installs a fresh variant manager.
        GetConSettings()->AutoEncode = true;
        SetClientCodePage(u"CP_ADO"_s);
    } catch (const dbc::DbError &e) {
        LogError(TLoggingCategory::lcConnect, logText, 0, e.message());
        // A half-done open must not block the next attempt with "object is open".
        if (m_adoConnection->state() == ado::adStateOpen)
            m_adoConnection->close();
        throw;
    }
    // The base is marked open only after the ADO open succeeded; then the isolation level is
    // applied and, outside auto-commit, the first transaction begins.
    TAbstractConnection::Open();
    m_adoConnection->setIsolationLevel(AdoIsolationLevel(GetTransactionIsolation()));
    StartTransaction();
}

void TAdoConnection::Close()
{
    if (IsClosed() || !GetPlainDriver())
        return;
    // Switching auto-commit on first commits a running transaction, so closing keeps pending work
    // rather than dropping it.
    SetAutoCommit(true);
    const QString logText = u"CLOSE CONNECTION TO \""_s + SafeConnectionString() + u'"';
    try {
        // The ADO close is skipped when the object is not open, so closing a connection whose ADO
        // object is already closed raises nothing.
        if (m_adoConnection->state() == ado::adStateOpen)
            m_adoConnection->close();
        LogMessage(TLoggingCategory::lcExecute, logText);
    } catch (const dbc::DbError &e) {
        LogError(TLoggingCategory::lcExecute, logText, 0, e.message());
        throw;
    }
    // The base is marked closed only after a successful ADO close; when it fails the error
    // propagates and the connection stays open.
    TAbstractConnection::Close();
}

void TAdoConnection::SetAutoCommit(bool value)
{
    if (value == GetAutoCommit())
        return;
    // Turning auto-commit on commits the running transaction; turning it off commits nothing.
    // StartTransaction afterwards begins one only if the new mode is transaction mode.
    if (!IsClosed() && value && m_adoConnection->state() == ado::adStateOpen
        && GetTransactionIsolation() != TTransactionIsolation::tiNone)
        EndTransaction(true);
    TAbstractConnection::SetAutoCommit(value);
    StartTransaction();
}

void TAdoConnection::SetTransactionIsolation(dbc::TTransactionIsolation level)
{
    if (level == GetTransactionIsolation())
        return;
    // A change of level commits the current transaction first and the next one begins after the
    // new level is set, so the new level governs it.
    if (!IsClosed() && !GetAutoCommit() && GetTransactionIsolation() != TTransactionIsolation::tiNone)
        EndTransaction(true);
    TAbstractConnection::SetTransactionIsolation(level);
    if (!IsClosed())
        m_adoConnection->setIsolationLevel(AdoIsolationLevel(level));
    StartTransaction();
}

void TAdoConnection::Commit()
{
    // In auto-commit or with isolation tiNone no transaction was begun, so there is nothing to
    // commit.
    if (GetAutoCommit() || GetTransactionIsolation() == TTransactionIsolation::tiNone)
        return;
    // Commit ends the transaction and at once begins the next, keeping one running while in
    // transaction mode; Rollback does the same.
    EndTransaction(true);
    StartTransaction();
}

void TAdoConnection::Rollback()
{
    if (GetAutoCommit() || GetTransactionIsolation() == TTransactionIsolation::tiNone)
        return;
    EndTransaction(false);
    StartTransaction();
}

void TAdoConnection::SetCatalog(const QString &catalog)
{
    if (IsClosed())
        return;
    const QString logText = u"SET CATALOG "_s + catalog;
    try {
        // An empty catalog changes nothing on the provider but is still logged as SET CATALOG.
        if (!catalog.isEmpty())
            m_adoConnection->setDefaultDatabase(catalog);
        LogMessage(TLoggingCategory::lcExecute, logText);
    } catch (const dbc::DbError &e) {
        LogError(TLoggingCategory::lcExecute, logText, 0, e.message());
        throw;
    }
}

QString TAdoConnection::GetCatalog() const
{
    return m_adoConnection->defaultDatabase();
}

void TAdoConnection::SetClientCodePage(const QString &name)
{
    // Each code-page change replaces the variant manager with one bound to the current settings
    // record.
    TAbstractConnection::SetClientCodePage(name);
    InstallVariantManager();
}

void TAdoConnection::SetClientCodePage(int cp)
{
    TAbstractConnection::SetClientCodePage(cp);
    InstallVariantManager();
}

void TAdoConnection::DetectProviderKind()
{
    // Reset first, so when reading the provider name throws, the kind is Other rather than the
    // kind of an earlier open.
    m_providerKind = kProviderOther;
    m_providerKind = ProviderKindOfName(m_adoConnection->provider());
}

void TAdoConnection::InternalExecuteStatement(const QString &sql)
{
    try {
        qint64 rows = 0;
        // Runs the text without building a recordset; the affected-row count is written into rows.
        m_adoConnection->execute(sql, &rows, ado::adExecuteNoRecords);
        LogMessage(TLoggingCategory::lcExecute, sql);
    } catch (const dbc::DbError &e) {
        LogError(TLoggingCategory::lcExecute, sql, 0, e.message());
        throw;
    }
}

int TAdoConnection::ProviderKindOfName(const QString &providerName)
{
    // Matching is case-insensitive; Jet needs the exact 4.0 provider name, while any name
    // beginning with sqloledb counts as MS SQL, e.g. "SQLOLEDB.1" gives 2.
    const QString name = providerName.toLower();
    if (name == u"microsoft.jet.oledb.4.0"_s)
        return kProviderJet;
    if (name.startsWith(u"sqloledb"_s))
        return kProviderMsSql;
    return kProviderOther;
}

int TAdoConnection::AdoIsolationLevel(dbc::TTransactionIsolation level)
{
    // Each dbc level has its ADO counterpart; tiNone maps to chaos, as does any value outside the
    // enum.
    switch (level) {
    case TTransactionIsolation::tiNone: return ado::adXactChaos;
    case TTransactionIsolation::tiReadUncommitted: return ado::adXactReadUncommitted;
    case TTransactionIsolation::tiReadCommitted: return ado::adXactReadCommitted;
    case TTransactionIsolation::tiRepeatableRead: return ado::adXactRepeatableRead;
    case TTransactionIsolation::tiSerializable: return ado::adXactSerializable;
    }
    return ado::adXactChaos;
}

QString TAdoConnection::SafeConnectionString() const
{
    try {
        // Every connect and close log goes through this, so passwords in the connection string
        // never reach a log line.
        return ado::ConnectionString::parse(GetURL().Database).withoutPasswords();
    } catch (const dbc::DbError &) {
        // A text that does not parse cannot be cleaned of its password, so none of it is shown;
        // the open reports the parse error itself.
        return {};
    }
}

bool TAdoConnection::InTransactionMode() const
{
    // Transaction mode: open, auto-commit off and isolation other than tiNone. Every begin is
    // gated on it.
    return !IsClosed() && !GetAutoCommit() && GetTransactionIsolation() != TTransactionIsolation::tiNone;
}

void TAdoConnection::StartTransaction()
{
    if (!InTransactionMode())
        return;
    try {
        // Each begin is logged as BEGIN TRANSACTION; a failing begin is logged and rethrown to the
        // caller.
        m_adoConnection->beginTrans();
        LogMessage(TLoggingCategory::lcExecute, kBeginText);
    } catch (const dbc::DbError &e) {
        LogError(TLoggingCategory::lcExecute, kBeginText, 0, e.message());
        throw;
    }
}

void TAdoConnection::EndTransaction(bool commit)
{
    // A reference to the file-level texts, so no copy is made and it stays valid through the
    // logging below.
    const QString &text = commit ? kCommitText : kRollbackText;
    try {
        if (commit)
            m_adoConnection->commitTrans();
        else
            m_adoConnection->rollbackTrans();
        LogMessage(TLoggingCategory::lcExecute, text);
    } catch (const dbc::DbError &e) {
        LogError(TLoggingCategory::lcExecute, text, 0, e.message());
        throw;
    }
}

void TAdoConnection::InstallVariantManager()
{
    // The manager gets the settings record, through which ProviderKindOf finds this connection
    // again when it converts a value.
    SetClientVariantManager(std::make_shared<TADOClientVariantManager>(GetConSettings()));
}

} // namespace db
