/*
 * Posts inserted rows through ADO and records the identity each insert generated. There are two
 * routes. TAdoCachedResolver posts rows for the generic resolver, and MakeAdoUpdateSQL installs an
 * insert step on update objects (TUpdateSQL) so that their InsertSQL follows the same rules. Both
 * routes branch on the provider. For MS SQL Server the INSERT and "SELECT @@IDENTITY" are sent as
 * one batch, and the identity is read from the batch's result. For other providers the INSERT runs
 * alone, and the identity is asked for only when exactly one row was written. StatementScope ties
 * each statement to the sender result set for the length of one call.
 */
#include "db/adocachedresultset.h"

#include "db/adodriver.h"
#include "platform/ado/ado.h"
#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractpreparedstatement.h"
#include "platform/dbc/abstractstatement.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/rowaccessor.h"
#include "platform/dbc/sqlstrings.h"
#include "platform/dbc/updatesql.h"

using namespace Qt::Literals::StringLiterals;

namespace db {

namespace {

const QString kIdentitySql = u"SELECT @@IDENTITY"_s;
// This is appended directly after an INSERT text, so the leading semicolon separates the two
// statements.
const QString kIdentityBatchTail = u";SELECT @@IDENTITY;"_s;

// Ends a resolver statement on every exit: its result set closed, its owner result set cleared, itself closed.
class StatementScope
{
public:
    // Setting the owner lets code that holds only the statement reach the result set that receives
    // the generated value (see postUpdateObjectMsSqlInsert).
    StatementScope(std::shared_ptr<dbc::TAbstractPreparedStatement> statement, dbc::TAbstractCachedResultSet &owner)
        : m_statement(std::move(statement))
    {
        m_statement->SetOwnerResultSet(&owner);
    }
    // The query's result set is closed before the statement, and the owner link is cleared, so the
    // statement does not point at the sender after the scope ends.
    ~StatementScope()
    {
        if (m_resultSet)
            m_resultSet->Close();
        m_statement->SetOwnerResultSet(nullptr);
        m_statement->Close();
    }
    StatementScope(const StatementScope &) = delete;
    StatementScope &operator=(const StatementScope &) = delete;

    dbc::TAbstractPreparedStatement &statement() const { return *m_statement; }
    /// Runs the statement as a query and keeps its result set for the clean-up.
    dbc::TAbstractResultSet *query()
    {
        // Keeping the shared pointer here is what lets the destructor close this result set.
        m_resultSet = m_statement->ExecuteQueryPrepared();
        return m_resultSet.get();
    }

private:
    std::shared_ptr<dbc::TAbstractPreparedStatement> m_statement;
    std::shared_ptr<dbc::TAbstractResultSet> m_resultSet;
};

bool boolSetting(dbc::TAbstractCachedResultSet &sender, const QString &name)
{
    // With no statement the setting counts as on; otherwise the statement's parameter decides,
    // defaulting to true.
    const auto statement = sender.GetStatement();
    return statement ? statement->DefineBoolParameter(name, true) : true;
}

std::shared_ptr<dbc::TAbstractConnection> connectionOf(dbc::TAbstractCachedResultSet &sender)
{
    auto connection = sender.GetConnection();
    if (!connection)
        throw dbc::EZSQLException(u"The result set has no connection to post through"_s);
    return connection;
}

// The identity column of the batch's result: a real identity, else Null (a batch whose INSERT wrote
// nothing must not hand out the connection's previous identity as this row's key).
dbc::Variant identityOfBatch(dbc::TAbstractResultSet *rs)
{
    // Reads the first column of the batch's first row; a missing result set or an empty one gives
    // Null.
    if (!rs || !rs->Next())
        return {};
    const qint64 id = rs->GetLong(1);
    return rs->WasNull() ? dbc::Variant() : dbc::Variant::fromInt(id);
}

// The identity after one insert statement: asked only when the statement wrote exactly one row.
dbc::Variant identityAfter(int updateCount, dbc::ICachedResolver &native)
{
    // For example, a count of 0 or 2 gives Null, so SetLastGeneratedValue clears the value instead
    // of taking an identity left by an earlier insert.
    return updateCount == 1 ? native.GetIdentity() : dbc::Variant();
}

// The update object's inserts for providers other than MS SQL Server: its ordinary posting, except that
// the identity is fetched only after a statement that wrote one row.
void postUpdateObjectInserts(dbc::TUpdateSQL &self, dbc::TAbstractCachedResultSet &sender, dbc::TRowAccessor &oldRow,
                             dbc::TRowAccessor &newRow)
{
    if (self.BeforeInsertSQL)
        self.BeforeInsertSQL(self);
    const auto connection = connectionOf(sender);
    const auto senderStatement = sender.GetStatement();
    const QStringList info = senderStatement ? senderStatement->GetParameters() : QStringList();
    const bool calcDefaults = boolSetting(sender, u"defaults"_s);
    const bool validateCount = boolSetting(sender, u"ValidateUpdateCount"_s);
    const auto native = sender.GetNativeResolver();
    dbc::TSQLStrings texts(connection->GetTokenizer());
    texts.SetText(self.InsertSQL);
    // Each statement of InsertSQL is prepared, filled from the rows and run in turn. The
    // BeforeInsertSQLStatement hook can veto one by clearing execute, which also skips that
    // statement's count check, identity and auto-increment update.
    for (int i = 0; i < texts.GetStatementCount(); ++i) {
        const dbc::TSQLStatement &sql = texts.GetStatement(i);
        StatementScope scope(connection->PrepareStatementWithParams(sql.SQL, info, sql.ParamsInfo), sender);
        self.FillStatement(scope.statement(), sql, dbc::TRowUpdateType::utInserted, oldRow, newRow);
        bool execute = true;
        if (self.BeforeInsertSQLStatement)
            self.BeforeInsertSQLStatement(self, i, execute);
        if (!execute)
            continue;
        const int count = scope.statement().ExecuteUpdatePrepared();
        if (validateCount)
            dbc::TGenericCachedResolver::CheckUpdateCount(count);
        // The identity is asked for only when a native resolver exists and is a different object
        // from this update object; otherwise the last generated value is left as it was.
        if (native && native.get() != &self)
            sender.SetLastGeneratedValue(identityAfter(count, *native));
        bool flag = true;
        if (self.AfterInsertSQLStatement)
            self.AfterInsertSQLStatement(self, i, flag);
        // Auto-increment fields are refreshed only when the "defaults" setting is on and the
        // after-statement hook left flag set.
        if (calcDefaults && flag)
            self.UpdateAutoIncrementFields(sender, dbc::TRowUpdateType::utInserted, oldRow, newRow, self);
    }
    // The row is refreshed once after all statements, even when every statement was vetoed.
    self.RefreshRow(sender, oldRow, newRow);
    if (self.AfterInsertSQL)
        self.AfterInsertSQL(self);
}

// MS SQL Server: the update object's one insert statement and the identity query in one batch.
void postUpdateObjectMsSqlInsert(dbc::TUpdateSQL &self, dbc::TAbstractCachedResultSet &sender,
                                 dbc::TRowAccessor &oldRow, dbc::TRowAccessor &newRow)
{
    const auto connection = connectionOf(sender);
    dbc::TSQLStrings texts(connection->GetTokenizer());
    texts.SetText(self.InsertSQL);
    // The identity tail can follow only a single statement, so a multi-statement InsertSQL is
    // refused before any hook runs.
    if (texts.GetStatementCount() > 1)
        throw dbc::DbError(u"Insert multi statement not supported with work on MS SQL server over ADO."_s);
    if (self.BeforeInsertSQL)
        self.BeforeInsertSQL(self);
    // With an empty InsertSQL nothing is prepared, and only the AfterInsertSQL hook runs.
    if (texts.GetStatementCount() == 1) {
        const bool calcDefaults = boolSetting(sender, u"defaults"_s);
        const dbc::TSQLStatement &sql = texts.GetStatement(0);
        StatementScope scope(connection->PrepareStatementWithParams(sql.SQL + kIdentityBatchTail, {}, sql.ParamsInfo),
                             sender);
        self.FillStatement(scope.statement(), sql, dbc::TRowUpdateType::utInserted, oldRow, newRow);
        bool execute = true;
        if (self.BeforeInsertSQLStatement)
            self.BeforeInsertSQLStatement(self, 0, execute);
        if (execute) {
            // query() runs the whole batch, and its result is the identity row, so no update count
            // is read or checked on this route.
            const dbc::Variant identity = identityOfBatch(scope.query());
            // The owner is the sender that StatementScope set, so the identity lands on the result
            // set being posted.
            if (auto *owner = scope.statement().GetOwnerResultSet())
                owner->SetLastGeneratedValue(identity);
            bool flag = true;
            if (self.AfterInsertSQLStatement)
                self.AfterInsertSQLStatement(self, 0, flag);
            if (calcDefaults && flag)
                self.UpdateAutoIncrementFields(sender, dbc::TRowUpdateType::utInserted, oldRow, newRow, self);
        }
        self.RefreshRow(sender, oldRow, newRow);
    }
    if (self.AfterInsertSQL)
        self.AfterInsertSQL(self);
}

} // namespace

TADOCachedResultSet::TADOCachedResultSet(std::shared_ptr<dbc::TAbstractResultSet> resultSet, const QString &sql,
                                         std::shared_ptr<dbc::ICachedResolver> resolver,
                                         std::shared_ptr<dbc::TConSettings> settings)
    : TCachedResultSet(std::move(resultSet), sql, std::move(resolver), std::move(settings))
{}

void TADOCachedResultSet::SetResolver(std::shared_ptr<dbc::ICachedResolver> resolver)
{
    // Only update objects are changed; any other resolver is passed to the base setter as it is.
    if (auto *updateSql = dynamic_cast<dbc::TUpdateSQL *>(resolver.get()))
        MakeAdoUpdateSQL(*updateSql);
    TCachedResultSet::SetResolver(std::move(resolver));
}

void MakeAdoUpdateSQL(dbc::TUpdateSQL &updateSql)
{
    // An existing insert step is kept, so a second call, or a call on an object that has its own
    // step, changes nothing.
    if (updateSql.HasInsertStep())
        return;
    updateSql.SetInsertStep([](dbc::TUpdateSQL &self, dbc::TAbstractCachedResultSet &sender, dbc::TRowAccessor &oldRow,
                               dbc::TRowAccessor &newRow) {
        // The provider is checked on every insert, not when the step is installed, so the step
        // follows the sender's current settings.
        if (ProviderKindOf(sender.GetConSettings()) == kProviderMsSql)
            postUpdateObjectMsSqlInsert(self, sender, oldRow, newRow);
        else
            postUpdateObjectInserts(self, sender, oldRow, newRow);
    });
}

TAdoCachedResolver::TAdoCachedResolver(std::shared_ptr<ado::Connection> adoConnection,
                                       const std::shared_ptr<dbc::TAbstractStatement> &statement,
                                       std::shared_ptr<dbc::TAbstractResultSetMetadata> metadata)
    : TGenericCachedResolver(statement, std::move(metadata)), m_identityCommand(ado::Command::create())
{
    // @@IDENTITY is scoped to its connection, so this command gives a useful answer only for
    // inserts run on adoConnection.
    m_identityCommand->setActiveConnection(std::move(adoConnection));
    m_identityCommand->setCommandType(ado::adCmdText);
    m_identityCommand->setCommandText(kIdentitySql);
    // The count-validation setting is read once here and used for every later insert.
    m_validateUpdateCount = statement->DefineBoolParameter(u"ValidateUpdateCount"_s, true);
}

TAdoCachedResolver::~TAdoCachedResolver() = default;

void TAdoCachedResolver::PostUpdates(dbc::TAbstractCachedResultSet &sender, dbc::TRowUpdateType kind,
                                     dbc::TRowAccessor &oldRow, dbc::TRowAccessor &newRow)
{
    // Only inserts take the ADO-specific path; updates and deletes go through the generic resolver
    // unchanged.
    if (kind != dbc::TRowUpdateType::utInserted) {
        TGenericCachedResolver::PostUpdates(sender, kind, oldRow, newRow);
        return;
    }
    if (ProviderKindOf(sender.GetConSettings()) == kProviderMsSql)
        PostMsSqlInsert(sender, oldRow, newRow);
    else
        PostInsert(sender, oldRow, newRow);
}

void TAdoCachedResolver::PostInsert(dbc::TAbstractCachedResultSet &sender, dbc::TRowAccessor &oldRow,
                                    dbc::TRowAccessor &newRow)
{
    std::vector<dbc::TResolverParameter> params;
    const QString sql = FormInsertStatement(newRow, params);
    // An empty text from FormInsertStatement means there is nothing to insert; the row is left
    // alone and no identity is set.
    if (sql.isEmpty())
        return;
    int count = 0;
    {
        // The inner block closes the statement before the count check, so a failing check throws
        // after the statement has been released.
        StatementScope scope(CreateResolverStatement(sql, params), sender);
        FillStatement(scope.statement(), params, oldRow, newRow);
        count = scope.statement().ExecuteUpdatePrepared();
        const auto native = sender.GetNativeResolver();
        // The sender's native resolver answers the identity if it has one; otherwise this
        // resolver's own @@IDENTITY command does.
        sender.SetLastGeneratedValue(
            identityAfter(count, native ? *native : static_cast<dbc::ICachedResolver &>(*this)));
        UpdateAutoIncrementFields(sender, dbc::TRowUpdateType::utInserted, oldRow, newRow, *this);
    }
    if (m_validateUpdateCount)
        CheckUpdateCount(count);
}

void TAdoCachedResolver::PostMsSqlInsert(dbc::TAbstractCachedResultSet &sender, dbc::TRowAccessor &oldRow,
                                         dbc::TRowAccessor &newRow)
{
    std::vector<dbc::TResolverParameter> params;
    const QString sql = FormInsertStatement(newRow, params);
    if (sql.isEmpty())
        return;
    // This route has no update-count check, because the batch runs as a query and yields the
    // identity row.
    StatementScope scope(CreateResolverStatement(sql + kIdentityBatchTail, params), sender);
    FillStatement(scope.statement(), params, oldRow, newRow);
    sender.SetLastGeneratedValue(identityOfBatch(scope.query()));
    const auto native = sender.GetNativeResolver();
    UpdateAutoIncrementFields(sender, dbc::TRowUpdateType::utInserted, oldRow, newRow,
                              native ? *native : static_cast<dbc::ICachedResolver &>(*this));
}

dbc::Variant TAdoCachedResolver::GetIdentity()
{
    const auto rs = m_identityCommand->execute(nullptr, {}, 0);
    // A missing result, a closed one or a record count of zero or less gives Null, as does an
    // Empty or Null field below.
    if (!rs || rs->state() == ado::adStateClosed || rs->recordCount() <= 0)
        return {};
    const OleVariant &value = rs->fields().item(0).value();
    if (value.isEmptyOrNull())
        return {};
    // Integer variants are read directly; anything else is converted to a 64-bit integer.
    return dbc::Variant::fromInt(value.isInteger() ? value.intValue() : value.toInt64());
}

} // namespace db
