#pragma once

#include "platform/ado/adodefs.h"
#include "platform/dbc/abstractpreparedstatement.h"
#include "platform/dbc/dbctypes.h"
#include "platform/dbc/variant.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace ado {
class Command;
class Recordset;
} // namespace ado

namespace dbc {
class TAbstractConnection;
class TAbstractResultSet;
class TAbstractStatement;
struct TConSettings;
} // namespace dbc

namespace db {

class IAdoConnection;

/// ADO parameter directions, one per parameter (0 unknown, 1 input, 2 output, 3 in-out, 4 return value).
using TDirectionTypes = std::vector<int>;

/// ADO data type → SQL type. adDate is a timestamp for Jet; texts are Unicode with the UTF-16
/// control code page. Unknown and negative numbers give stUnknown. `settings` may be null.
dbc::TSQLType ConvertAdoToSqlType(int adoType, const dbc::TConSettings *settings);
dbc::TSQLType ConvertAdoToSqlType(int adoType, const std::shared_ptr<dbc::TConSettings> &settings);
ado::DataType ConvertSqlTypeToAdo(dbc::TSQLType type);
/// COM variant type (modifier bits included: an array of bytes is adLongVarBinary) → ADO data type.
ado::DataType ConvertVariantTypeToAdo(int varType);
/// OLE DB schema rowset GUID → ADO schema number; -1 for a provider-specific GUID.
int ConvertOleDBToAdoSchema(const QUuid &guid);

/// True when the text, after leading blanks and control characters, begins with "SELECT" (any case).
bool IsSelect(const QString &sql);

/// The cached, updatable result set over an executed recordset; null when there is no recordset or
/// it is closed (a statement without rows).
std::shared_ptr<dbc::TAbstractResultSet> GetCurrentResultSet(const std::shared_ptr<ado::Recordset> &recordset,
                                                             IAdoConnection &connection,
                                                             const std::shared_ptr<dbc::TAbstractStatement> &statement,
                                                             const QString &sql,
                                                             const std::shared_ptr<dbc::TConSettings> &settings);

/// Binds a value to parameter `index` (1-based): found by the name ":DBC_ADO_Param_<index-1>", else by
/// position. A Null keeps the parameter's type and size. Throws ADO's missing-item error when the
/// command has neither.
void ADOSetInParam(ado::Command &command, dbc::TAbstractConnection &connection, int paramCount, int index,
                   dbc::TSQLType sqlType, const dbc::Variant &value, int direction);

/// Binds every row of the arrays and executes all rows but the last, whose values stay bound for the
/// execution that follows. Returns the rows affected by the executed rows. Throws EZSQLException for
/// unsupported array or null-indicator types.
int ADOBindArrayParams(ado::Command &command, dbc::TAbstractConnection &connection, const dbc::TConSettings &settings,
                       const std::vector<dbc::TParamArray> &arrays, int direction, int arrayCount);

/// Leaves the command with one parameter per provider parameter, named as the provider names them.
/// A text command asks the provider; other commands refresh through ADO, whose errors are ignored.
/// `directions`, when given, sets the direction of each parameter.
void RefreshParameters(ado::Command &command, const TDirectionTypes *directions = nullptr);

} // namespace db
