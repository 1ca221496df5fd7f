#pragma once

#include "platform/dbc/abstractpreparedstatement.h"
#include "platform/dbc/sqlparamsinfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace ado {
class Command;
class Recordset;
} // namespace ado

namespace db {

class TAdoConnection;

/// Turns every "?" marker outside quoted literals ('...', "...") and bracketed identifiers ([...]) into
/// ":DBC_ADO_Param_<n>", n being the record's parameter index for that marker, or the marker's own
/// number when there is no record or the record has no index for it.
QString RewriteParamMarkers(const QString &sql, const dbc::TSQLParamsInfo *params);
QString RewriteParamMarkers(const QByteArray &utf8, const dbc::TSQLParamsInfo *params);

/// The statement with "?" markers that the datasets run. For Jet the markers are rewritten so that a
/// dataset parameter used several times is one ADO parameter with one value.
class TAdoPreparedStatement : public dbc::TAbstractPreparedStatement
{
public:
    TAdoPreparedStatement(std::shared_ptr<TAdoConnection> connection, const QString &sql, QStringList info,
                          std::shared_ptr<const dbc::TSQLParamsInfo> params = nullptr);
    ~TAdoPreparedStatement() override;

    /// Text executions (the statement's text is replaced by `sql`). The provider's errors propagate;
    /// `ExecuteUpdate` and `Execute` log them first.
    std::shared_ptr<dbc::TAbstractResultSet> ExecuteQuery(const QString &sql) override;
    int ExecuteUpdate(const QString &sql) override;
    bool Execute(const QString &sql) override;

    bool GetMoreResults() override;
    bool GetMoreResults(std::shared_ptr<dbc::TAbstractResultSet> &resultSet) override;

    void Prepare() override;
    void Unprepare() override;
    std::shared_ptr<dbc::TAbstractResultSet> ExecuteQueryPrepared() override;
    int ExecuteUpdatePrepared() override;
    bool ExecutePrepared() override;
    void SetDataArray(int index, std::vector<dbc::Variant> values, dbc::TSQLType type) override;
    void ClearParameters() override;

    const std::shared_ptr<ado::Command> &GetCommand() const { return m_command; }
    /// The provider-binding flag ("use_ole_update_params"); always false for Jet. The binding itself
    /// always goes through ADO parameters.
    bool UsesProviderBinding() const { return m_useProviderBinding; }
    int GetInternalBufferSize() const { return m_internalBufferSize; }
    bool IsSelectStatement() const { return m_isSelect; }

protected:
    /// For `TAdoStatement`: no text, no record, its own default of "use_ole_update_params".
    struct TextStatementTag
    {
    };
    TAdoPreparedStatement(std::shared_ptr<TAdoConnection> connection, QStringList info, TextStatementTag);

    void PrepareInParameters() override;
    void BindInParameters() override;
    void UnPrepareInParameters() override;

private:
    void ReadSettings(const QString &useOleDefault);
    void CreateCommand();
    std::shared_ptr<dbc::TAbstractResultSet> CurrentResultSet();
    std::shared_ptr<ado::Recordset> OpenSelect(bool onCommand);
    std::shared_ptr<dbc::TAbstractResultSet> MoreResultsUntilSet();
    void StoreText(const QString &sql);

    std::shared_ptr<ado::Recordset> m_recordset;
    std::shared_ptr<ado::Command> m_command;
    std::shared_ptr<TAdoConnection> m_adoConnection;
    bool m_isSelect = false;
    int m_internalBufferSize = 131072;
    int m_arrayRowsAffected = 0; ///< rows the array binding already executed
    bool m_useProviderBinding = false;
};

/// The plain statement: its text comes with each execution and runs directly.
class TAdoStatement final : public TAdoPreparedStatement
{
public:
    TAdoStatement(std::shared_ptr<TAdoConnection> connection, QStringList info);
};

} // namespace db
