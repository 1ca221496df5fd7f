/*
 * Implements the Connection object. It parses the connection string, finds a registered provider
 * by its Provider entry, and keeps the Session that provider opens. Every operation except open,
 * close and setMode goes through session(), which raises kAdErrObjectClosed when no session is
 * held, so those calls need open() first. The connection counts its own transaction nesting and
 * checks that count before a commit or rollback. Schema requests are checked against the list the
 * session offers, and the recordsets returned share ownership of this connection.
 */
#include "platform/ado/ado.h"

#include "platform/ado/adoerrors.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace ado {

namespace {

const QString kSource = u"ADODB.Connection"_s;

bool isMissing(const OleVariant &v)
{
    return v.type() == vtError && v.intValue() == OleVariant::kParamNotFound;
}

bool noRecords(int options)
{
    return options != adOptionUnspecified && (options & adExecuteNoRecords);
}

} // namespace

std::shared_ptr<Connection> Connection::create()
{
    // Construction goes through a shared_ptr because execute() and openSchema() call
    // shared_from_this().
    return std::shared_ptr<Connection>(new Connection());
}

// An open transaction goes with the session: the provider discards what was not committed.
Connection::~Connection() = default;

void Connection::open(const QString &connectionString, const QString &user, const QString &password, int /*options*/)
{
    // Holding a session is what "open" means here; opening twice raises kAdErrObjectOpen instead
    // of replacing the session.
    if (m_session)
        detail::raise(kAdErrObjectOpen, kSource);
    // The string is stored before the provider lookup, so it is kept even when open() then fails.
    m_connectionString = connectionString;
    const ConnectionString parsed = ConnectionString::parse(connectionString);
    const QString name = parsed.value(u"Provider"_s);
    // An empty Provider entry skips the lookup and raises kAdErrProviderNotFound, just as an
    // unknown name does.
    const std::shared_ptr<Provider> provider = name.isEmpty() ? nullptr : findProvider(name);
    if (!provider)
        detail::raise(kAdErrProviderNotFound, kSource);
    // The arguments win over the entries of the string, as with ADO.
    const QString userId = user.isEmpty() ? parsed.value(u"User ID"_s) : user;
    const QString secret = password.isEmpty() ? parsed.value(u"Password"_s) : password;
    std::unique_ptr<Session> session = provider->open(parsed, userId, secret, m_mode);
    Q_ASSERT(session);
    m_session = std::move(session);
    m_transactionLevel = 0;
}

void Connection::close()
{
    if (!m_session)
        detail::raise(kAdErrObjectClosed, kSource);
    // Destroying the session ends it, and the nesting count returns to zero because no transaction
    // survives it.
    m_session.reset();
    m_transactionLevel = 0;
}

QString Connection::provider() const
{
    return session().providerName();
}

QString Connection::version() const
{
    return session().dbmsVersion();
}

void Connection::setMode(int mode)
{
    // m_mode is read only in open(), so it may change only while the connection is closed.
    if (m_session)
        detail::raise(kAdErrObjectOpen, kSource);
    m_mode = mode;
}

QString Connection::defaultDatabase() const
{
    return session().defaultDatabase();
}

void Connection::setDefaultDatabase(const QString &name)
{
    session().setDefaultDatabase(name);
}

int Connection::beginTrans()
{
    // The session call comes first, so a failing begin leaves the level unchanged; the first begin
    // returns 1.
    session().beginTransaction(m_isolation);
    return ++m_transactionLevel;
}

void Connection::commitTrans()
{
    Session &s = session();
    // session() is fetched first, so a closed connection reports kAdErrObjectClosed before the
    // no-transaction check runs.
    if (m_transactionLevel == 0)
        detail::raise(kXactNoTransaction, kSource);
    s.commit();
    --m_transactionLevel;
}

void Connection::rollbackTrans()
{
    Session &s = session();
    if (m_transactionLevel == 0)
        detail::raise(kXactNoTransaction, kSource);
    s.rollback();
    --m_transactionLevel;
}

std::shared_ptr<Recordset> Connection::execute(const QString &text, qint64 *rowsAffected, int options)
{
    Session &s = session();
    std::vector<ParamValue> noParams;
    // Plain text execution passes no parameters and default read options, so no row limit applies.
    std::vector<StatementResult> results = s.execute(text, noParams, {});
    if (rowsAffected)
        *rowsAffected = results.empty() ? -1 : results.front().rowsAffected;
    if (noRecords(options))
        return nullptr;
    std::shared_ptr<Recordset> rs = Recordset::create();
    rs->attach(std::move(results), shared_from_this());
    return rs;
}

std::vector<SchemaInfo> Connection::supportedSchemas() const
{
    return session().supportedSchemas();
}

std::shared_ptr<Recordset> Connection::openSchema(int schema, const OleVariant &restrictions)
{
    Session &s = session();
    // A number that maps to a null GUID, or a schema the session does not list, raises
    // kAdErrFeatureNotAvailable before the provider is asked.
    const QUuid guid = schemaGuid(Schema(schema));
    const std::vector<SchemaInfo> offered = s.supportedSchemas();
    const bool isOffered = !guid.isNull() && std::any_of(offered.begin(), offered.end(), [&](const SchemaInfo &i) {
        return i.guid == guid;
    });
    if (!isOffered)
        detail::raise(kAdErrFeatureNotAvailable, kSource);

    std::vector<OleVariant> values;
    // Missing entries in an array become Empty, meaning no restriction at that position; a single
    // non-array value that is not Empty, Null or missing is rejected.
    if (restrictions.isArray()) {
        for (const OleVariant &v : restrictions.arrayValue())
            values.push_back(isMissing(v) ? OleVariant() : v);
    } else if (!restrictions.isEmptyOrNull() && !isMissing(restrictions)) {
        detail::raise(kAdErrInvalidArgument, kSource);
    }

    std::vector<StatementResult> results;
    // The schema rowset is wrapped as a single result with -1 rows affected.
    results.push_back({s.openSchema(guid, values), -1});
    std::shared_ptr<Recordset> rs = Recordset::create();
    rs->attach(std::move(results), shared_from_this());
    return rs;
}

Session &Connection::session() const
{
    if (!m_session)
        detail::raise(kAdErrObjectClosed, kSource);
    return *m_session;
}

} // namespace ado
