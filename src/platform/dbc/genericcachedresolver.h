#pragma once

#include "platform/dbc/dbctypes.h"
#include "platform/dbc/icachedresolver.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace dbc {

class TAbstractConnection;
class TAbstractPreparedStatement;
class TAbstractResultSetMetadata;
class TAbstractStatement;
class TIdentifierConvertor;
class TRowAccessor;

/// One "?" of a generated statement: the column whose old (OLD_name) or new (NEW_name) value it takes.
struct TResolverParameter
{
    int ColumnIndex = 0;
    QString ColumnName;
    TSQLType ColumnType = TSQLType::stUnknown;
    bool NewValue = true;
};

/// Posts cached rows with INSERT, UPDATE and DELETE texts built from the row and the column metadata.
///
/// Settings read from the statement at creation: "defaults" (fill new rows from default texts, true),
/// "ValidateUpdateCount" (a post must touch exactly one row, true), "WhereMode" ("ALL" finds rows by all
/// their columns instead of the key), "UpdateMode" ("ALL" sets every column instead of the changed ones).
/// Rows are found by the registered key columns, else the table's primary key, else all columns.
class TGenericCachedResolver : public ICachedResolver
{
public:
    TGenericCachedResolver(const std::shared_ptr<TAbstractStatement> &statement,
                           std::shared_ptr<TAbstractResultSetMetadata> metadata);
    ~TGenericCachedResolver() override;

    void CalculateDefaults(TAbstractCachedResultSet &sender, TRowAccessor &row) override;
    /// Throws EZSQLException "%d record(s) updated. Only one record should have been updated." when the
    /// update count check fails; database errors pass unchanged.
    void PostUpdates(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &oldRow,
                     TRowAccessor &newRow) override;
    void UpdateAutoIncrementFields(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &oldRow,
                                   TRowAccessor &newRow, ICachedResolver &resolver) override;
    /// Throws EZSQLException: only an update object can read a row back.
    void RefreshCurrentRow(TAbstractCachedResultSet &sender, TRowAccessor &row) override;
    /// Throws EZSQLException "Unsupported operation"; drivers that know the identity override it.
    Variant GetIdentity() override;

    /// Registers a column (1-based) that identifies rows in WHERE clauses.
    void AddKeyColumn(int column);

    /// Texts with "?" markers; `params` receives what each marker takes. Empty when nothing is to be done.
    QString FormInsertStatement(TRowAccessor &newRow, std::vector<TResolverParameter> &params);
    QString FormUpdateStatement(TRowAccessor &oldRow, TRowAccessor &newRow, std::vector<TResolverParameter> &params);
    QString FormDeleteStatement(TRowAccessor &oldRow, std::vector<TResolverParameter> &params);
    /// A prepared statement for the text, with a parameter record naming its markers OLD_x / NEW_x.
    virtual std::shared_ptr<TAbstractPreparedStatement> CreateResolverStatement(
        const QString &sql, const std::vector<TResolverParameter> &params);
    /// Sets parameter i + 1 from the row and column `params[i]` names.
    virtual void FillStatement(TAbstractPreparedStatement &statement, const std::vector<TResolverParameter> &params,
                               TRowAccessor &oldRow, TRowAccessor &newRow);

    bool GetCalcDefaults() const { return m_calcDefaults; }
    const std::shared_ptr<TAbstractResultSetMetadata> &GetMetadata() const { return m_metadata; }
    const std::shared_ptr<TAbstractConnection> &GetConnection() const { return m_connection; }

    /// The generic auto-increment write: an inserted row gets the sender's last generated value in its
    /// first auto-increment column, and the value is cleared.
    static void WriteGeneratedValue(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &newRow);
    /// The update count check shared with update objects.
    static void CheckUpdateCount(int count);

protected:
    /// The quoted table all updated columns belong to; throws EZSQLException when there is none.
    QString DefineTableName();
    std::vector<int> DefineKeyColumns();
    bool BelongsToTable(int column);
    bool IsUpdatable(int column);
    QString QuoteName(const QString &name) const;
    QString FormWhereClause(TRowAccessor &oldRow, std::vector<TResolverParameter> &params);

private:
    std::shared_ptr<TAbstractConnection> m_connection;
    std::shared_ptr<TAbstractResultSetMetadata> m_metadata;
    QStringList m_info;
    std::vector<int> m_keyColumns;
    QString m_table;
    QString m_schema;
    bool m_calcDefaults = true;
    bool m_validateUpdateCount = true;
    bool m_whereAll = false;
    bool m_updateAll = false;
};

} // namespace dbc
