#pragma once

#include "platform/ado/adodefs.h"
#include "platform/base/olevariant.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <utility>
#include <vector>

/// The provider side of the object model: what an OLE DB provider answers to ADO. A provider is
/// registered under its name and opens sessions; the ADO objects of ado.h talk only to sessions.
namespace ado {

class ConnectionString;

/// One column of a rowset, as the provider describes it.
struct ColumnInfo {
    QString name;
    DataType type = adEmpty;
    qint64 definedSize = 0;        ///< characters for text, bytes for binary, the fixed size otherwise
    quint32 flags = 0;             ///< ColumnFlag bits
    int precision = 0;
    int numericScale = 0;
    /// Named column properties: "ISAUTOINCREMENT", "BASECOLUMNNAME", "BASETABLENAME", "KEYCOLUMN", ...
    std::vector<std::pair<QString, OleVariant>> properties;
};

/// A materialised result: column descriptions and row-major cells.
struct Rowset {
    std::vector<ColumnInfo> columns;
    std::vector<OleVariant> cells;

    qsizetype columnCount() const { return qsizetype(columns.size()); }
    qsizetype rowCount() const { return columns.empty() ? 0 : qsizetype(cells.size() / columns.size()); }
    const OleVariant &cell(qsizetype row, qsizetype column) const
    {
        return cells[size_t(row * columnCount() + column)];
    }
};

/// What one statement of a text gave: a rowset (null for a statement without rows) and the rows it
/// changed (-1 when the provider counts none).
struct StatementResult {
    std::shared_ptr<const Rowset> rowset;
    qint64 rowsAffected = -1;
};

/// A parameter value handed to the provider with an execution. Output and return values are written
/// back into `value` by the provider.
struct ParamValue {
    QString name;                  ///< may be empty: then the position decides
    DataType type = adEmpty;
    int direction = adParamInput;
    qint64 size = 0;
    OleVariant value;
};

/// A parameter of a command text as the provider derives it (`ICommandWithParameters`).
struct ParamInfo {
    QString name;
    DataType type = adVariant;
    quint32 flags = dbParamFlagsIsInput;
    qint64 size = 0;
    int precision = 0;
    int numericScale = 0;
};

/// A schema rowset the provider offers, with the restrictions it accepts (bit i = restriction i).
struct SchemaInfo {
    QUuid guid;
    quint32 restrictionMask = 0;
};

/// One open data source. All calls throw `ado::OleError` carrying the provider's text.
class Session
{
public:
    virtual ~Session() = default;

    virtual QString providerName() const = 0;
    virtual QString dbmsVersion() const = 0;

    /// Runs one command text with its parameters; a text that holds several statements gives one
    /// result per statement, in order. `maxRecords` > 0 caps the rows of each rowset.
    virtual std::vector<StatementResult> execute(const QString &text, std::vector<ParamValue> &params,
                                                 qint64 maxRecords) = 0;
    /// Runs a stored procedure by name (`adCmdStoredProc`). Providers without procedures throw.
    virtual std::vector<StatementResult> callProcedure(const QString &name, std::vector<ParamValue> &params,
                                                       qint64 maxRecords) = 0;
    /// The parameters of a command text, in order of first appearance; one entry per distinct name.
    virtual std::vector<ParamInfo> describeParameters(const QString &text, int commandType) = 0;

    virtual void beginTransaction(int isolationLevel) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    virtual QString defaultDatabase() const = 0;
    virtual void setDefaultDatabase(const QString &name) = 0;

    /// The schema rowsets offered (empty: the provider has no schema-rowset interface).
    virtual std::vector<SchemaInfo> supportedSchemas() const = 0;
    /// Restrictions are values in the rowset's restriction order; Empty means "no restriction".
    virtual std::shared_ptr<const Rowset> openSchema(const QUuid &schema,
                                                     const std::vector<OleVariant> &restrictions) = 0;
};

/// A registered provider (an OLE DB provider's class).
class Provider
{
public:
    virtual ~Provider() = default;
    /// The name used in "Provider=..." (compared without regard to letter case).
    virtual QString name() const = 0;
    /// Opens the data source the connection string names; throws `ado::OleError`.
    virtual std::unique_ptr<Session> open(const ConnectionString &connection, const QString &user,
                                          const QString &password, int mode) = 0;
};

/// Registers a provider for the whole process (a later one of the same name replaces it).
void registerProvider(std::shared_ptr<Provider> provider);
void unregisterProvider(const QString &name);
/// Null when no provider of that name is registered.
std::shared_ptr<Provider> findProvider(const QString &name);

/// The OLE DB schema GUID of an ADO schema number, and back (-1 for a GUID outside the table).
QUuid schemaGuid(Schema schema);
int schemaFromGuid(const QUuid &guid);

} // namespace ado
