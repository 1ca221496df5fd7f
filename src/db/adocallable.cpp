/*
 * Runs stored procedures through an ADO command and maps parameters in both directions. Directions
 * registered by 1-based index are kept in m_directions and handed to ADO when parameters are
 * prepared. Binding then sends each value, or a Null for non-inputs, and substitutes declared
 * default text for null inputs. Execution opens a recordset for SELECT texts and executes the
 * command otherwise, wraps the result as the current result set, and reads output parameters back
 * through fromOle. ExecuteQueryPrepared exposes the output parameters as a one-row virtual result
 * set, and GetMoreResults walks the recordset's further results.
 */
#include "db/adocallable.h"

#include "db/adodriver.h"
#include "db/adostatement.h"
#include "platform/ado/ado.h"
#include "platform/dbc/abstractblob.h"
#include "platform/dbc/columninfo.h"
#include "platform/dbc/virtualresultset.h"

using namespace Qt::Literals::StringLiterals;

namespace db {

namespace {

using dbc::TSQLType;

bool returnsValue(int direction)
{
    // These are the directions whose parameters carry a value back after execution.
    return direction == ado::adParamOutput || direction == ado::adParamInputOutput
           || direction == ado::adParamReturnValue;
}

int directionOfKind(dbc::TParamType kind)
{
    switch (kind) {
    case dbc::TParamType::pctIn: return ado::adParamInput;
    case dbc::TParamType::pctOut: return ado::adParamOutput;
    case dbc::TParamType::pctInOut: return ado::adParamInputOutput;
    case dbc::TParamType::pctReturn: return ado::adParamReturnValue;
    case dbc::TParamType::pctUnknown: break;
    }
    // pctUnknown, and any kind not listed, maps to adParamUnknown.
    return ado::adParamUnknown;
}

/// An ADO value as the platform keeps a value of SQL type `type`.
dbc::Variant fromOle(const OleVariant &v, TSQLType type)
{
    // Empty or Null gives Null whatever the type, and an SQL type not listed below also gives
    // Null.
    if (v.isEmptyOrNull())
        return {};
    switch (type) {
    case TSQLType::stBoolean: return dbc::Variant::fromBool(v.toBool());
    case TSQLType::stByte:
    case TSQLType::stShort:
    case TSQLType::stWord:
    case TSQLType::stSmall:
    case TSQLType::stLongWord:
    case TSQLType::stInteger:
    case TSQLType::stULong:
    case TSQLType::stLong: return dbc::Variant::fromInt(v.toInt64());
    case TSQLType::stCurrency:
        // Money stays fixed point.
        return dbc::Variant::fromCurrency(v.toMoney());
    case TSQLType::stFloat:
    case TSQLType::stDouble:
    case TSQLType::stBigDecimal: return dbc::Variant::fromDouble(v.toDouble());
    case TSQLType::stString:
    case TSQLType::stAsciiStream:
    // Narrow text kinds are kept as UTF-8 bytes; the wide kinds below are kept as Unicode strings.
    case TSQLType::stGUID: return dbc::Variant::fromString(v.toString().toUtf8());
    case TSQLType::stUnicodeString:
    case TSQLType::stUnicodeStream: return dbc::Variant::fromUnicodeString(v.toString());
    case TSQLType::stBytes: return dbc::Variant::fromBytes(v.isBytes() ? v.bytesValue() : v.toString().toUtf8());
    case TSQLType::stDate:
    case TSQLType::stTime:
    // Date and time values pass as the floating value of the OLE date.
    case TSQLType::stTimestamp: return dbc::Variant::fromDateTime(v.toDouble());
    case TSQLType::stBinaryStream:
        return dbc::Variant::fromBlob(
            std::make_shared<dbc::TAbstractBlob>(v.isBytes() ? v.bytesValue() : v.toString().toUtf8()));
    default: return {};
    }
}

} // namespace

TAdoCallableStatement::TAdoCallableStatement(std::shared_ptr<TAdoConnection> connection, const QString &sql,
                                             QStringList info)
    : TAbstractCallableStatement(connection, sql, std::move(info)), m_adoConnection(std::move(connection))
{
    m_command = ado::Command::create();
    // For the Jet provider the text goes through RewriteParamMarkers first; other providers
    // receive it unchanged.
    m_command->setCommandText(m_adoConnection->ProviderKind() == kProviderJet ? RewriteParamMarkers(GetSQL(), nullptr)
                                                                              : GetSQL());
    m_command->setActiveConnection(m_adoConnection->GetAdoConnection());
    m_command->setCommandType(ado::adCmdStoredProc);
}

TAdoCallableStatement::~TAdoCallableStatement() = default;

void TAdoCallableStatement::RegisterParamType(int index, dbc::TParamType kind)
{
    TAbstractCallableStatement::RegisterParamType(index, kind);
    // The index is 1-based. For example, registering index 3 on an empty list grows it to 3
    // entries, all adParamUnknown, and then writes slot 2.
    if (int(m_directions.size()) < index)
        m_directions.resize(size_t(index), ado::adParamUnknown);
    m_directions[size_t(index - 1)] = directionOfKind(kind);
}

void TAdoCallableStatement::PrepareInParameters()
{
    // Parameters are refreshed only when there is an input to bind or a direction has been
    // registered.
    if (GetInParamCount() > 0 || !m_directions.empty())
        RefreshParameters(*m_command, &m_directions);
    m_command->setPrepared(true);
}

void TAdoCallableStatement::BindInParameters()
{
    const std::vector<dbc::Variant> &values = GetInParamValues();
    const std::vector<dbc::TSQLType> &types = GetInParamTypes();
    const QStringList &defaults = GetInParamDefaultValues();
    const std::vector<dbc::TParamType> &kinds = GetParamKinds();
    // The loop covers the larger of the input count and the registered kinds, so out parameters
    // registered past the last input are still bound. Missing entries default to unknown, Null or
    // stUnknown.
    const int count = std::max(GetInParamCount(), int(kinds.size()));
    for (int i = 0; i < count; ++i) {
        const size_t k = size_t(i);
        const dbc::TParamType kind = k < kinds.size() ? kinds[k] : dbc::TParamType::pctUnknown;
        const int direction = k < m_directions.size() ? m_directions[k] : int(ado::adParamUnknown);
        const dbc::Variant value = k < values.size() ? values[k] : dbc::Variant();
        const TSQLType type = k < types.size() ? types[k] : TSQLType::stUnknown;
        // Out, in-out-less return and unknown kinds are bound with a Null value, so ADO still
        // receives the slot with its direction.
        if (kind != dbc::TParamType::pctIn && kind != dbc::TParamType::pctInOut) {
            ADOSetInParam(*m_command, *m_adoConnection, count, i + 1, type, dbc::Variant(), direction);
            continue;
        }
        const QString def = i < defaults.size() ? defaults[i] : QString();
        // For example, a null value with default text "0" and "defaults" on is bound as the
        // Unicode string "0" with input direction. An empty default, or "NULL" in any case, falls
        // through to the plain value.
        if (value.isNull() && !def.isEmpty() && def.compare(u"NULL"_s, Qt::CaseInsensitive) != 0
            && DefineBoolParameter(u"defaults"_s, true)) {
            ADOSetInParam(*m_command, *m_adoConnection, count, i + 1, type, dbc::Variant::fromUnicodeString(def),
                          ado::adParamInput);
        } else {
            ADOSetInParam(*m_command, *m_adoConnection, count, i + 1, type, value, direction);
        }
    }
}

bool TAdoCallableStatement::ExecutePrepared()
{
    // Clearing the last result and count first means a failed run leaves no stale result set and a
    // count of -1.
    ReleaseLastResultSet();
    SetLastUpdateCount(-1);
    try {
        if (!IsPrepared())
            Prepare();
        BindInParameters();
        m_recordset.reset();
        qint64 rows = -1;
        // SELECT texts are opened as a forward-only, asynchronously fetched recordset limited by
        // the max-rows setting, and their row count stays -1.
        if (IsSelect(GetSQL())) {
            m_recordset = ado::Recordset::create();
            m_recordset->setMaxRecords(GetMaxRows());
            m_recordset->setActiveConnection(m_command->activeConnection());
            m_recordset->open(m_command, ado::adOpenForwardOnly, ado::adLockOptimistic, ado::adAsyncFetch);
        } else {
            m_recordset = m_command->execute(&rows, OleVariant::missing(), ado::adOptionUnspecified);
        }
        SetLastResultSet(
            GetCurrentResultSet(m_recordset, *m_adoConnection, shared_from_this(), GetSQL(), GetConSettings()));
        SetLastUpdateCount(int(rows));
    } catch (const dbc::DbError &e) {
        LogError(dbc::TLoggingCategory::lcExecute, GetSQL(), 0, e.message());
        throw;
    }
    ReadOutParameters();
    LogMessage(dbc::TLoggingCategory::lcExecute, GetSQL());
    return GetResultSet() != nullptr;
}

int TAdoCallableStatement::ExecuteUpdatePrepared()
{
    ExecutePrepared();
    return GetUpdateCount();
}

std::shared_ptr<dbc::TAbstractResultSet> TAdoCallableStatement::ExecuteQueryPrepared()
{
    ExecutePrepared();

    dbc::TColumnsInfo columns;
    std::vector<int> positions;
    ado::Parameters &params = m_command->parameters();
    // Only output, in-out and return-value parameters become columns; positions records each
    // column's ADO parameter index for reading its value below.
    for (int i = 0; i < params.count(); ++i) {
        const ado::Parameter &p = params.item(i);
        if (!returnsValue(p.direction()))
            continue;
        dbc::TColumnInfo column;
        column.ColumnLabel = p.name();
        column.ColumnName = p.name();
        column.ColumnType = ConvertAdoToSqlType(p.type(), GetConSettings());
        column.ColumnDisplaySize = p.precision();
        column.Precision = p.precision();
        columns.push_back(std::move(column));
        positions.push_back(i);
    }

    auto rs = std::make_shared<dbc::TVirtualResultSet>(columns, GetSQL(), shared_from_this(), GetConSettings());
    // The single row is built in insert-row mode. The set is then made read-only and
    // scroll-insensitive and placed before the row, so the first Next lands on it.
    rs->MoveToInsertRow();
    for (size_t c = 0; c < columns.size(); ++c)
        rs->UpdateValue(int(c) + 1, fromOle(params.item(positions[c]).value(), columns[c].ColumnType));
    rs->InsertRow();
    rs->SetType(dbc::TResultSetType::rtScrollInsensitive);
    rs->SetConcurrency(dbc::TResultSetConcurrency::rcReadOnly);
    rs->BeforeFirst();
    return rs;
}

bool TAdoCallableStatement::GetMoreResults()
{
    ReleaseLastResultSet();
    SetLastUpdateCount(-1);
    // Without a recordset from the last execution there is nothing further to walk.
    if (!m_recordset)
        return false;
    qint64 rows = -1;
    m_recordset = m_recordset->nextRecordset(&rows);
    SetLastResultSet(
        GetCurrentResultSet(m_recordset, *m_adoConnection, shared_from_this(), GetSQL(), GetConSettings()));
    SetLastUpdateCount(int(rows));
    return GetResultSet() != nullptr;
}

void TAdoCallableStatement::Unprepare()
{
    // The prepared flag is reset only when it is set.
    if (m_command->prepared())
        m_command->setPrepared(false);
    TAbstractCallableStatement::Unprepare();
}

void TAdoCallableStatement::ReadOutParameters()
{
    ado::Parameters &params = m_command->parameters();
    // Out values are taken by ADO position from the first parameter, up to the smaller of the two
    // counts. For example, 2 out parameters and 5 ADO parameters read items 0 and 1 into out
    // values 1 and 2.
    const int count = std::min(GetOutParamCount(), params.count());
    for (int n = 1; n <= count; ++n) {
        const ado::Parameter &p = params.item(n - 1);
        SetOutParamValue(n, fromOle(p.value(), ConvertAdoToSqlType(p.type(), GetConSettings())));
    }
}

} // namespace db
