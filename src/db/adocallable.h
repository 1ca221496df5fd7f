#pragma once

#include "db/adoutils.h"
#include "platform/dbc/abstractcallablestatement.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ado {
class Command;
class Recordset;
} // namespace ado

namespace db {

class TAdoConnection;

/// A stored procedure run through an ADO command of type adCmdStoredProc. Output parameters are read
/// back into the out-parameter values after each execution (`GetOutParam`).
class TAdoCallableStatement final : public dbc::TAbstractCallableStatement
{
public:
    TAdoCallableStatement(std::shared_ptr<TAdoConnection> connection, const QString &sql, QStringList info);
    ~TAdoCallableStatement() override;

    void RegisterParamType(int index, dbc::TParamType kind) override;

    /// Runs the procedure; true when it gave a result set. Errors are logged and propagate.
    bool ExecutePrepared() override;
    int ExecuteUpdatePrepared() override;
    /// Runs the procedure and returns one row with a column per output parameter.
    std::shared_ptr<dbc::TAbstractResultSet> ExecuteQueryPrepared() override;
    bool GetMoreResults() override;
    void Unprepare() override;

    const std::shared_ptr<ado::Command> &GetCommand() const { return m_command; }
    const TDirectionTypes &GetDirections() const { return m_directions; }

protected:
    void PrepareInParameters() override;
    void BindInParameters() override;

private:
    void ReadOutParameters();

    std::shared_ptr<ado::Recordset> m_recordset;
    std::shared_ptr<ado::Command> m_command;
    std::shared_ptr<TAdoConnection> m_adoConnection;
    TDirectionTypes m_directions;
};

} // namespace db
