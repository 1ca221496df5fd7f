#pragma once

#include "platform/dbc/dbctypes.h"
#include "platform/dbc/icachedresolver.h"
#include "platform/dbc/sqlparamsinfo.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace dbc {

class TAbstractConnection;
class TAbstractPreparedStatement;
class TRowAccessor;
struct TSQLStatement;

/// The update-SQL object of the datasets: its insert, modify, delete and refresh texts replace the
/// generated statements. Texts may hold several statements separated by ";". Parameters:
/// ":NEW_x" the new value of column x, ":OLD_x" its old value, ":x" the new value (the old one for a
/// delete) or, when there is no such column, the object's own `Params`; anything else binds Null.
///
/// Events fire around each kind (`BeforeInsertSQL` ...) and each statement (`BeforeInsertSQLStatement`
/// may cancel the statement; `AfterInsertSQLStatement` may veto the auto-increment write). The insert
/// step can be replaced (`SetInsertStep`); the replacement stays for the object's life.
class TUpdateSQL : public ICachedResolver
{
public:
    using Event = std::function<void(TUpdateSQL &)>;
    using StatementEvent = std::function<void(TUpdateSQL &, int index, bool &flag)>;
    using InsertStep =
        std::function<void(TUpdateSQL &, TAbstractCachedResultSet &sender, TRowAccessor &oldRow, TRowAccessor &newRow)>;

    TUpdateSQL() = default;
    ~TUpdateSQL() override;
    TUpdateSQL(const TUpdateSQL &) = delete;
    TUpdateSQL &operator=(const TUpdateSQL &) = delete;

    QString InsertSQL;
    QString ModifySQL;
    QString DeleteSQL;
    QString RefreshSQL;
    /// Values for parameters that name no column.
    std::vector<TSQLParamInfoItem> Params;

    Event BeforeInsertSQL, AfterInsertSQL, BeforeModifySQL, AfterModifySQL, BeforeDeleteSQL, AfterDeleteSQL;
    StatementEvent BeforeInsertSQLStatement, AfterInsertSQLStatement, BeforeModifySQLStatement, AfterModifySQLStatement,
        BeforeDeleteSQLStatement, AfterDeleteSQLStatement;

    void SetInsertStep(InsertStep step) { m_insertStep = std::move(step); }
    bool HasInsertStep() const { return static_cast<bool>(m_insertStep); }

    void CalculateDefaults(TAbstractCachedResultSet &sender, TRowAccessor &row) override;
    /// Inserts go through the insert step; everything else through `PostStatements`.
    void PostUpdates(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &oldRow,
                     TRowAccessor &newRow) override;
    /// Hands the write to the sender's native resolver.
    void UpdateAutoIncrementFields(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &oldRow,
                                   TRowAccessor &newRow, ICachedResolver &resolver) override;
    /// Runs `RefreshSQL` with the row's values and copies the columns it returns into the row.
    void RefreshCurrentRow(TAbstractCachedResultSet &sender, TRowAccessor &row) override;
    /// Throws EZSQLException "Unsupported operation": the identity is the native resolver's business.
    Variant GetIdentity() override;

    /// The ordinary posting of one kind: events, each statement with the update count check, the
    /// identity after an insert, and the refresh after an insert or modification.
    void PostStatements(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &oldRow,
                        TRowAccessor &newRow);
    /// Binds the parameters of a parsed statement from the rows and `Params`.
    void FillStatement(TAbstractPreparedStatement &statement, const TSQLStatement &sql, TRowUpdateType kind,
                       TRowAccessor &oldRow, TRowAccessor &newRow) const;
    /// Runs the refresh text (when there is one) and copies its row into `newRow`.
    void RefreshRow(TAbstractCachedResultSet &sender, TRowAccessor &oldRow, TRowAccessor &newRow);
    /// The text of a kind.
    const QString &GetSQL(TRowUpdateType kind) const;

protected:
    /// The insert posting; by default the installed step, else `PostStatements`.
    virtual void PostInsert(TAbstractCachedResultSet &sender, TRowAccessor &oldRow, TRowAccessor &newRow);

private:
    InsertStep m_insertStep;
};

} // namespace dbc
