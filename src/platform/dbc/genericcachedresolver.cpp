/*
 * Turns one changed row of a cached result set into an INSERT, UPDATE or DELETE against the
 * result's base table. It prepares that statement on the connection, binds values from the old or
 * new row, and checks that one row was touched. PostUpdates drives the rest. The Form methods call
 * DefineTableName first, which sets the table and schema that BelongsToTable and the key lookup
 * then read. Rows are found by explicit key columns, else by a complete primary key, else by every
 * non-stream column of the table.
 */
#include "platform/dbc/genericcachedresolver.h"

#include "platform/dbc/abstractcachedresultset.h"
#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractpreparedstatement.h"
#include "platform/dbc/databasemetadata.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/identifierconvertor.h"
#include "platform/dbc/resultsetmetadata.h"
#include "platform/dbc/rowaccessor.h"
#include "platform/dbc/sqlparamsinfo.h"
#include "platform/dbc/virtualresultset.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace dbc {

namespace {
// Stream columns are left out of the fallback row search.
bool isStream(TSQLType t)
{
    return t == TSQLType::stAsciiStream || t == TSQLType::stUnicodeStream || t == TSQLType::stBinaryStream;
}

// Clears the statement's owner result set on every exit.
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
} // namespace

TGenericCachedResolver::TGenericCachedResolver(const std::shared_ptr<TAbstractStatement> &statement,
                                               std::shared_ptr<TAbstractResultSetMetadata> metadata)
    : m_metadata(std::move(metadata))
{
    Q_ASSERT(statement);
    m_connection = statement->GetConnection();
    m_info = statement->GetParameters();
    // These are statement parameters. defaults (on unless set) fills new rows with column
    // defaults, and ValidateUpdateCount (on unless set) requires one affected row. WhereMode and
    // UpdateMode take effect only when equal to ALL in any letter case.
    m_calcDefaults = statement->DefineBoolParameter(u"defaults"_s, true);
    m_validateUpdateCount = statement->DefineBoolParameter(u"ValidateUpdateCount"_s, true);
    m_whereAll = statement->DefineStatementParameter(u"WhereMode"_s, {}).compare(u"ALL"_s, Qt::CaseInsensitive) == 0;
    m_updateAll = statement->DefineStatementParameter(u"UpdateMode"_s, {}).compare(u"ALL"_s, Qt::CaseInsensitive) == 0;
}

TGenericCachedResolver::~TGenericCachedResolver() = default;

void TGenericCachedResolver::AddKeyColumn(int column)
{
    // Duplicates are dropped and the first order is kept; that order becomes the order of the
    // WHERE terms.
    if (std::find(m_keyColumns.begin(), m_keyColumns.end(), column) == m_keyColumns.end())
        m_keyColumns.push_back(column);
}

QString TGenericCachedResolver::QuoteName(const QString &name) const
{
    if (auto *md = m_connection->GetMetadata())
        return md->GetIdentifierConvertor().Quote(name);
    // Without connection metadata, the default convertor quotes the name.
    return TIdentifierConvertor().Quote(name);
}

QString TGenericCachedResolver::DefineTableName()
{
    // The table is searched once and then kept. Its schema comes from the same column, and no
    // catalog is used.
    if (m_table.isEmpty()) {
        for (int i = 1; i <= m_metadata->GetColumnCount(); ++i) {
            const QString t = m_metadata->GetTableName(i);
            if (!t.isEmpty()) {
                m_table = t;
                m_schema = m_metadata->GetSchemaName(i);
                break;
            }
        }
    }
    if (m_table.isEmpty())
        throw EZSQLException(u"Cannot update this query type"_s);
    // Example: schema s and table t give the quoted s and the quoted t joined by a dot.
    return m_schema.isEmpty() ? QuoteName(m_table) : QuoteName(m_schema) + u'.' + QuoteName(m_table);
}

bool TGenericCachedResolver::BelongsToTable(int column)
{
    // Reads m_table, so DefineTableName must run first; each Form method calls it before anything
    // else.
    return m_metadata->GetTableName(column).compare(m_table, Qt::CaseInsensitive) == 0;
}

bool TGenericCachedResolver::IsUpdatable(int column)
{
    return BelongsToTable(column) && m_metadata->IsWritable(column) && !m_metadata->IsReadOnly(column);
}

std::vector<int> TGenericCachedResolver::DefineKeyColumns()
{
    // WhereMode ALL ignores both the explicit keys and the primary key.
    if (!m_whereAll && !m_keyColumns.empty())
        return m_keyColumns;
    std::vector<int> result;
    if (!m_whereAll) {
        if (auto *md = m_connection->GetMetadata()) {
            const auto keys = md->GetPrimaryKeys(QString(), m_schema, m_table);
            bool complete = true;
            while (keys->Next()) {
                // FindColumn gives 0 for a key column that is not in the result, which marks the
                // key as incomplete. For example, a key (id, ver) with only id selected falls back
                // to all columns.
                const int col = m_metadata->FindColumn(keys->GetUnicodeStringByName(u"COLUMN_NAME"_s));
                if (col == 0)
                    complete = false;
                else
                    result.push_back(col);
            }
            if (complete && !result.empty())
                return result;
            result.clear();
        }
    }
    // No usable key: every comparable column of the table finds the row.
    for (int i = 1; i <= m_metadata->GetColumnCount(); ++i) {
        if (BelongsToTable(i) && !isStream(m_metadata->GetColumnType(i)))
            result.push_back(i);
    }
    return result;
}

QString TGenericCachedResolver::FormWhereClause(TRowAccessor &oldRow, std::vector<TResolverParameter> &params)
{
    QStringList conditions;
    for (const int col : DefineKeyColumns()) {
        const QString name = m_metadata->GetColumnName(col);
        // A null old value gets IS NULL and no parameter, since =? with a null matches no row in
        // SQL.
        if (oldRow.IsNull(col)) {
            conditions.append(QuoteName(name) + u" IS NULL"_s);
        } else {
            conditions.append(QuoteName(name) + u"=?"_s);
            // Key parameters come after any SET parameters, matching the order of the markers.
            params.push_back({col, name, m_metadata->GetColumnType(col), false});
        }
    }
    if (conditions.isEmpty())
        throw EZSQLException(u"Cannot update this query type"_s);
    return u" WHERE "_s + conditions.join(u" AND "_s);
}

QString TGenericCachedResolver::FormInsertStatement(TRowAccessor &newRow, std::vector<TResolverParameter> &params)
{
    const QString table = DefineTableName();
    QStringList names;
    for (int i = 1; i <= m_metadata->GetColumnCount(); ++i) {
        if (!IsUpdatable(i))
            continue;
        // A Null with a default or an auto-increment leaves the value to the database.
        if (newRow.IsNull(i) && (m_metadata->IsAutoIncrement(i) || !m_metadata->GetDefaultValue(i).isEmpty()))
            continue;
        const QString name = m_metadata->GetColumnName(i);
        names.append(QuoteName(name));
        params.push_back({i, name, m_metadata->GetColumnType(i), true});
    }
    // When no column can be inserted, the result is empty text, which PostUpdates takes as nothing
    // to do.
    if (names.isEmpty())
        return {};
    QStringList markers;
    for (qsizetype i = 0; i < names.size(); ++i)
        markers.append(u"?"_s);
    return u"INSERT INTO "_s + table + u" ("_s + names.join(u',') + u") VALUES ("_s + markers.join(u',') + u')';
}

QString TGenericCachedResolver::FormUpdateStatement(TRowAccessor &oldRow, TRowAccessor &newRow,
                                                    std::vector<TResolverParameter> &params)
{
    const QString table = DefineTableName();
    QStringList sets;
    for (int i = 1; i <= m_metadata->GetColumnCount(); ++i) {
        if (!IsUpdatable(i))
            continue;
        // Unless UpdateMode is ALL, only changed columns are set. If none changed, nothing is
        // executed and no count is checked.
        if (!m_updateAll && oldRow.GetValue(i) == newRow.GetValue(i))
            continue;
        const QString name = m_metadata->GetColumnName(i);
        sets.append(QuoteName(name) + u"=?"_s);
        params.push_back({i, name, m_metadata->GetColumnType(i), true});
    }
    if (sets.isEmpty())
        return {};
    return u"UPDATE "_s + table + u" SET "_s + sets.join(u',') + FormWhereClause(oldRow, params);
}

QString TGenericCachedResolver::FormDeleteStatement(TRowAccessor &oldRow, std::vector<TResolverParameter> &params)
{
    const QString table = DefineTableName();
    return u"DELETE FROM "_s + table + FormWhereClause(oldRow, params);
}

std::shared_ptr<TAbstractPreparedStatement> TGenericCachedResolver::CreateResolverStatement(
    const QString &sql, const std::vector<TResolverParameter> &params)
{
    auto info = std::make_shared<TSQLParamsInfo>();
    for (const auto &p : params) {
        // Example: UPDATE t SET a=? WHERE a=? gives the names NEW_a and OLD_a with indices 0 and
        // 1; a repeated name reuses its index.
        const QString name = (p.NewValue ? u"NEW_"_s : u"OLD_"_s) + p.ColumnName;
        auto index = info->ParamNames.indexOf(name);
        if (index < 0) {
            index = info->ParamNames.size();
            info->ParamNames.append(name);
        }
        info->ParamIndices.push_back(qint32(index));
    }
    return m_connection->PrepareStatementWithParams(sql, m_info, info);
}

void TGenericCachedResolver::FillStatement(TAbstractPreparedStatement &statement,
                                           const std::vector<TResolverParameter> &params, TRowAccessor &oldRow,
                                           TRowAccessor &newRow)
{
    for (size_t i = 0; i < params.size(); ++i) {
        const auto &p = params[i];
        const TRowAccessor &row = p.NewValue ? newRow : oldRow;
        // Parameter i binds to marker i+1. Its value is read from the new or old row as flagged
        // and bound with the column's SQL type.
        statement.SetValue(int(i) + 1, row.GetValue(p.ColumnIndex), p.ColumnType);
    }
}

void TGenericCachedResolver::CheckUpdateCount(int count)
{
    // Example: a WHERE clause that matches no row gives 0 and this error.
    if (count != 1)
        throw EZSQLException(u"%1 record(s) updated. Only one record should have been updated."_s.arg(count));
}

void TGenericCachedResolver::PostUpdates(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &oldRow,
                                         TRowAccessor &newRow)
{
    std::vector<TResolverParameter> params;
    QString sql;
    switch (kind) {
    case TRowUpdateType::utInserted: sql = FormInsertStatement(newRow, params); break;
    case TRowUpdateType::utModified: sql = FormUpdateStatement(oldRow, newRow, params); break;
    case TRowUpdateType::utDeleted: sql = FormDeleteStatement(oldRow, params); break;
    case TRowUpdateType::utUnmodified: return;
    }
    if (sql.isEmpty())
        return;
    const auto statement = CreateResolverStatement(sql, params);
    int count = 0;
    {
        // The statement treats the sender as its owner only while binding, executing and reading
        // the identity. The scope clears the owner on every exit, exceptions included.
        const OwnerScope owner(*statement, sender);
        FillStatement(*statement, params, oldRow, newRow);
        count = statement->ExecuteUpdatePrepared();
        if (kind == TRowUpdateType::utInserted) {
            const auto native = sender.GetNativeResolver();
            // The sender's native resolver supplies the identity when it has one. Otherwise this
            // resolver's GetIdentity is used, which in this class throws.
            sender.SetLastGeneratedValue((native ? *native : static_cast<ICachedResolver &>(*this)).GetIdentity());
            UpdateAutoIncrementFields(sender, kind, oldRow, newRow, *this);
        }
    }
    // The statement is closed before the count check, so a count error is raised after closing.
    statement->Close();
    if (m_validateUpdateCount)
        CheckUpdateCount(count);
}

void TGenericCachedResolver::WriteGeneratedValue(TAbstractCachedResultSet &sender, TRowUpdateType kind,
                                                 TRowAccessor &newRow)
{
    // Only inserts that have a generated value are written. The value goes to the first
    // auto-increment column and is then cleared, so a later insert cannot reuse it.
    if (kind != TRowUpdateType::utInserted || sender.GetLastGeneratedValue().isNull())
        return;
    const auto &columns = sender.GetColumnsInfo();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].AutoIncrement) {
            newRow.SetValue(int(i) + 1, sender.GetLastGeneratedValue());
            sender.SetLastGeneratedValue(Variant());
            return;
        }
    }
}

void TGenericCachedResolver::UpdateAutoIncrementFields(TAbstractCachedResultSet &sender, TRowUpdateType kind,
                                                       TRowAccessor &, TRowAccessor &newRow, ICachedResolver &)
{
    // The base form just copies the generated value into the new row.
    WriteGeneratedValue(sender, kind, newRow);
}

void TGenericCachedResolver::CalculateDefaults(TAbstractCachedResultSet &sender, TRowAccessor &row)
{
    if (!m_calcDefaults)
        return;
    for (int c = 1; c <= row.GetColumnCount(); ++c) {
        // Row columns are matched to the sender by label, and the sender's column number then
        // indexes the metadata. Columns that are not found are skipped.
        const int p = sender.FindColumn(row.GetColumnInfo(c).ColumnLabel);
        if (p == 0)
            continue;
        const QString text = m_metadata->GetDefaultValue(p);
        if (!text.isEmpty())
            row.SetString(c, text);
    }
}

void TGenericCachedResolver::RefreshCurrentRow(TAbstractCachedResultSet &, TRowAccessor &)
{
    // Refreshing needs an update object, so this resolver always refuses.
    throw EZSQLException(u"The refreshrow method is only supported with an update object"_s);
}

Variant TGenericCachedResolver::GetIdentity()
{
    throw EZSQLException(unsupportedOperationText());
}

} // namespace dbc
