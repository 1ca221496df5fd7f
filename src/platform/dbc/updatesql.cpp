/*
 * Posts changes to cached rows by running user-written SQL texts. PostUpdates sends inserts
 * through PostInsert, which runs an installed step or falls back to PostStatements, and sends
 * modifications and deletions straight to PostStatements. PostStatements parses the text for the
 * kind, then prepares, binds through FillStatement and executes each statement in order before
 * calling RefreshRow. Defaults, identities and auto-increment writes go to the sender's native
 * resolver whenever one exists and is not this object, which keeps the delegation from looping
 * back here.
 */
#include "platform/dbc/updatesql.h"

#include "platform/dbc/abstractcachedresultset.h"
#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractpreparedstatement.h"
#include "platform/dbc/abstractstatement.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/genericcachedresolver.h"
#include "platform/dbc/rowaccessor.h"
#include "platform/dbc/sqlstrings.h"

using namespace Qt::Literals::StringLiterals;

namespace dbc {

namespace {
// Sets the result set as the statement's owner during binding and execution, and clears it on
// scope exit, including when an exception leaves the block.
class OwnerScope
{
public:
    OwnerScope(TAbstractPreparedStatement &st, TAbstractCachedResultSet &rs) : m_st(st) { m_st.SetOwnerResultSet(&rs); }
    ~OwnerScope() { m_st.SetOwnerResultSet(nullptr); }
    OwnerScope(const OwnerScope &) = delete;
    OwnerScope &operator=(const OwnerScope &) = delete;

private:
    TAbstractPreparedStatement &m_st;
};

std::shared_ptr<TAbstractConnection> connectionOf(TAbstractCachedResultSet &sender)
{
    auto connection = sender.GetConnection();
    if (!connection)
        throw EZSQLException(u"The result set has no connection to post through"_s);
    return connection;
}

QStringList statementInfo(TAbstractCachedResultSet &sender)
{
    const auto statement = sender.GetStatement();
    return statement ? statement->GetParameters() : QStringList();
}

// Returns true when the sender has no statement or the setting is absent, since true is passed as
// the default.
bool boolSetting(TAbstractCachedResultSet &sender, const QString &name)
{
    const auto statement = sender.GetStatement();
    return statement ? statement->DefineBoolParameter(name, true) : true;
}

// Column indices are 1-based; 0 means no label matched, which lets callers test the result
// directly.
int findRowColumn(const TRowAccessor &row, const QString &name)
{
    for (int i = 1; i <= row.GetColumnCount(); ++i) {
        if (row.GetColumnInfo(i).ColumnLabel.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}
} // namespace

TUpdateSQL::~TUpdateSQL() = default;

const QString &TUpdateSQL::GetSQL(TRowUpdateType kind) const
{
    // utUnmodified has no text; a static empty string lets the method still return a reference.
    static const QString none;
    switch (kind) {
    case TRowUpdateType::utInserted: return InsertSQL;
    case TRowUpdateType::utModified: return ModifySQL;
    case TRowUpdateType::utDeleted: return DeleteSQL;
    case TRowUpdateType::utUnmodified: break;
    }
    return none;
}

void TUpdateSQL::CalculateDefaults(TAbstractCachedResultSet &sender, TRowAccessor &row)
{
    if (const auto native = sender.GetNativeResolver(); native && native.get() != this)
        native->CalculateDefaults(sender, row);
}

void TUpdateSQL::PostUpdates(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &oldRow,
                             TRowAccessor &newRow)
{
    if (kind == TRowUpdateType::utInserted)
        PostInsert(sender, oldRow, newRow);
    else if (kind != TRowUpdateType::utUnmodified)
        PostStatements(sender, kind, oldRow, newRow);
}

void TUpdateSQL::PostInsert(TAbstractCachedResultSet &sender, TRowAccessor &oldRow, TRowAccessor &newRow)
{
    if (m_insertStep)
        m_insertStep(*this, sender, oldRow, newRow);
    else
        PostStatements(sender, TRowUpdateType::utInserted, oldRow, newRow);
}

void TUpdateSQL::FillStatement(TAbstractPreparedStatement &statement, const TSQLStatement &sql, TRowUpdateType kind,
                               TRowAccessor &oldRow, TRowAccessor &newRow) const
{
    // Markers are bound in text order by 1-based position, so a name used twice is bound twice. A
    // NEW_ or OLD_ prefix picks the row and is stripped: ":OLD_ID" reads column ID of oldRow, and
    // an unprefixed ":NAME" reads oldRow for a delete and newRow otherwise.
    for (qsizetype i = 0; i < sql.MarkerNames.size(); ++i) {
        const QString &name = sql.MarkerNames[i];
        const TRowAccessor *row = kind == TRowUpdateType::utDeleted ? &oldRow : &newRow;
        QString column = name;
        if (name.startsWith(u"NEW_"_s, Qt::CaseInsensitive)) {
            row = &newRow;
            column = name.mid(4);
        } else if (name.startsWith(u"OLD_"_s, Qt::CaseInsensitive)) {
            row = &oldRow;
            column = name.mid(4);
        }
        const int index = int(i) + 1;
        if (const int c = findRowColumn(*row, column)) {
            statement.SetValue(index, row->GetValue(c), row->GetColumnInfo(c).ColumnType);
            continue;
        }
        // With no matching column, Params is searched by the full marker name, prefix included,
        // and the first match wins. No match, or an IsNull entry, binds Null without a column
        // type.
        Variant value;
        for (const auto &p : Params) {
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0) {
                value = p.IsNull ? Variant() : p.Value;
                break;
            }
        }
        statement.SetValue(index, value);
    }
}

void TUpdateSQL::PostStatements(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &oldRow,
                                TRowAccessor &newRow)
{
    // The modify events are the default and are replaced only for inserts and deletions.
    const Event *before = &BeforeModifySQL;
    const Event *after = &AfterModifySQL;
    const StatementEvent *beforeStatement = &BeforeModifySQLStatement;
    const StatementEvent *afterStatement = &AfterModifySQLStatement;
    if (kind == TRowUpdateType::utInserted) {
        before = &BeforeInsertSQL;
        after = &AfterInsertSQL;
        beforeStatement = &BeforeInsertSQLStatement;
        afterStatement = &AfterInsertSQLStatement;
    } else if (kind == TRowUpdateType::utDeleted) {
        before = &BeforeDeleteSQL;
        after = &AfterDeleteSQL;
        beforeStatement = &BeforeDeleteSQLStatement;
        afterStatement = &AfterDeleteSQLStatement;
    }
    // Fires before the connection is looked up, so it runs even when the sender has no connection.
    if (*before)
        (*before)(*this);

    const auto connection = connectionOf(sender);
    const QStringList info = statementInfo(sender);
    const bool calcDefaults = boolSetting(sender, u"defaults"_s);
    const bool validateCount = boolSetting(sender, u"ValidateUpdateCount"_s);
    // The connection's tokenizer keeps driver-specific quoting intact; if it gives none,
    // TSQLStrings uses the generic tokenizer.
    TSQLStrings texts(connection->GetTokenizer());
    texts.SetText(GetSQL(kind));
    for (int i = 0; i < texts.GetStatementCount(); ++i) {
        const TSQLStatement &sql = texts.GetStatement(i);
        const auto statement = connection->PrepareStatementWithParams(sql.SQL, info, sql.ParamsInfo);
        {
            const OwnerScope owner(*statement, sender);
            FillStatement(*statement, sql, kind, oldRow, newRow);
            // The before-statement event may clear execute to skip this statement entirely, with
            // no count check, no identity and no after event.
            bool execute = true;
            if (*beforeStatement)
                (*beforeStatement)(*this, i, execute);
            if (execute) {
                const int count = statement->ExecuteUpdatePrepared();
                if (validateCount)
                    TGenericCachedResolver::CheckUpdateCount(count);
                if (kind == TRowUpdateType::utInserted) {
                    // Only a native resolver other than this one is asked, because this object's
                    // GetIdentity throws.
                    if (const auto native = sender.GetNativeResolver(); native && native.get() != this)
                        sender.SetLastGeneratedValue(native->GetIdentity());
                }
                bool flag = true;
                if (*afterStatement)
                    (*afterStatement)(*this, i, flag);
                // The auto-increment write needs all three conditions: an insert, the "defaults"
                // setting, and a flag left true by the after event.
                if (kind == TRowUpdateType::utInserted && calcDefaults && flag)
                    UpdateAutoIncrementFields(sender, kind, oldRow, newRow, *this);
            }
        }
        // Each statement is closed before the next one is prepared.
        statement->Close();
    }
    // The refresh runs once, after every statement of the text.
    if (kind != TRowUpdateType::utDeleted)
        RefreshRow(sender, oldRow, newRow);
    if (*after)
        (*after)(*this);
}

void TUpdateSQL::RefreshRow(TAbstractCachedResultSet &sender, TRowAccessor &oldRow, TRowAccessor &newRow)
{
    if (RefreshSQL.trimmed().isEmpty())
        return;
    const auto connection = connectionOf(sender);
    TSQLStrings texts(connection->GetTokenizer());
    texts.SetText(RefreshSQL);
    // A text that splits into zero or several statements skips the refresh without error.
    if (texts.GetStatementCount() != 1)
        return;
    const TSQLStatement &sql = texts.GetStatement(0);
    const auto statement = connection->PrepareStatementWithParams(sql.SQL, statementInfo(sender), sql.ParamsInfo);
    // Bound as a modification, so unprefixed names read newRow.
    FillStatement(*statement, sql, TRowUpdateType::utModified, oldRow, newRow);
    const auto rs = statement->ExecuteQueryPrepared();
    if (rs && rs->Next()) {
        for (int i = 1; i <= rs->GetColumnCount(); ++i) {
            // Column info is 0-based while GetValue is 1-based. Only the first result row is read,
            // and columns not found in newRow are ignored.
            if (const int c = findRowColumn(newRow, rs->GetColumnsInfo()[size_t(i - 1)].ColumnLabel))
                newRow.SetValue(c, rs->GetValue(i));
        }
    }
    if (rs)
        rs->Close();
    statement->Close();
}

void TUpdateSQL::UpdateAutoIncrementFields(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &oldRow,
                                           TRowAccessor &newRow, ICachedResolver &)
{
    // Passes this object as the resolver; without a native resolver, the generic generated-value
    // write is used.
    if (const auto native = sender.GetNativeResolver(); native && native.get() != this)
        native->UpdateAutoIncrementFields(sender, kind, oldRow, newRow, *this);
    else
        TGenericCachedResolver::WriteGeneratedValue(sender, kind, newRow);
}

void TUpdateSQL::RefreshCurrentRow(TAbstractCachedResultSet &sender, TRowAccessor &row)
{
    // The same row serves as both old and new, so OLD_ markers also read the current values.
    RefreshRow(sender, row, row);
}

Variant TUpdateSQL::GetIdentity()
{
    throw EZSQLException(unsupportedOperationText());
}

} // namespace dbc
