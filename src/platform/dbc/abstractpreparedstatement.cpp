/*
 * Holds the parameter state of a prepared statement: per-index values, SQL types, default texts
 * and array bindings, kept as parallel lists that grow together to the highest index set. Every
 * typed setter funnels into SetInParam, which a derived statement can override. Prepare and
 * Unprepare wrap the driver hooks PrepareInParameters and UnPrepareInParameters, and Unprepare
 * also empties every parameter list. The base executions only throw, so a concrete driver must
 * override them.
 */
#include "platform/dbc/abstractpreparedstatement.h"

#include "platform/dbc/ezsqlexception.h"

using namespace Qt::Literals::StringLiterals;

namespace dbc {

TAbstractPreparedStatement::TAbstractPreparedStatement(std::shared_ptr<TAbstractConnection> connection,
                                                       const QString &sql, QStringList info,
                                                       std::shared_ptr<const TSQLParamsInfo> params)
    : TAbstractStatement(std::move(connection), std::move(info)), m_paramsInfo(std::move(params))
{
    // SetSQL keeps both the UTF-16 and the UTF-8 form of the text.
    SetSQL(sql);
}

// Derived destructors unprepare what they prepared; the base only has its lists to drop.
TAbstractPreparedStatement::~TAbstractPreparedStatement() = default;

void TAbstractPreparedStatement::Prepare()
{
    // Repeated calls do nothing, so the hook runs once until Unprepare resets the flag.
    if (m_prepared)
        return;
    LogMessage(TLoggingCategory::lcPrepStmt, GetSQL());
    PrepareInParameters();
    m_prepared = true;
}

void TAbstractPreparedStatement::Unprepare()
{
    // The open result set is closed before the driver hook runs; the lists are then emptied, so
    // every parameter must be set again after preparing anew.
    CloseOpenResultSet();
    UnPrepareInParameters();
    m_prepared = false;
    m_values.clear();
    m_types.clear();
    m_defaults.clear();
    m_arrays.clear();
    m_arrayCount = 0;
}

std::shared_ptr<TAbstractResultSet> TAbstractPreparedStatement::ExecuteQueryPrepared()
{
    throw EZSQLException(unsupportedOperationText());
}

int TAbstractPreparedStatement::ExecuteUpdatePrepared()
{
    throw EZSQLException(unsupportedOperationText());
}

bool TAbstractPreparedStatement::ExecutePrepared()
{
    throw EZSQLException(unsupportedOperationText());
}

void TAbstractPreparedStatement::SetInParamCount(int count)
{
    // Never shrinks: a count at or below the current size leaves the lists untouched. New slots
    // get a Null value, stUnknown type, an empty array and an empty default; e.g. setting index 3
    // on an empty statement gives three slots, with 1 and 2 Null.
    if (count <= int(m_values.size()))
        return;
    m_values.resize(size_t(count));
    m_types.resize(size_t(count), TSQLType::stUnknown);
    m_arrays.resize(size_t(count));
    while (m_defaults.size() < count)
        m_defaults.append(QString());
}

void TAbstractPreparedStatement::SetInParam(int index, TSQLType type, const Variant &value)
{
    // Indexes are 1-based; 0 or a negative index throws, while any higher index grows the lists to
    // fit.
    if (index < 1)
        throw EZSQLException(u"Parameter index out of range: "_s + QString::number(index));
    SetInParamCount(index);
    m_values[size_t(index - 1)] = value;
    m_types[size_t(index - 1)] = type;
}

void TAbstractPreparedStatement::SetNull(int index, TSQLType type)
{
    // A Null value still records the given SQL type, so the type is known even without a value.
    SetInParam(index, type, Variant());
}
void TAbstractPreparedStatement::SetByte(int index, quint8 value)
{
    SetInParam(index, TSQLType::stByte, Variant::fromInt(value));
}
void TAbstractPreparedStatement::SetInt(int index, qint32 value)
{
    SetInParam(index, TSQLType::stInteger, Variant::fromInt(value));
}
void TAbstractPreparedStatement::SetString(int index, const QByteArray &utf8)
{
    SetInParam(index, TSQLType::stString, Variant::fromString(utf8));
}
void TAbstractPreparedStatement::SetUnicodeString(int index, const QString &value)
{
    SetInParam(index, TSQLType::stUnicodeString, Variant::fromUnicodeString(value));
}
void TAbstractPreparedStatement::SetBytes(int index, const QByteArray &value)
{
    SetInParam(index, TSQLType::stBytes, Variant::fromBytes(value));
}
void TAbstractPreparedStatement::SetDate(int index, double ole)
{
    SetInParam(index, TSQLType::stDate, Variant::fromDateTime(ole));
}
void TAbstractPreparedStatement::SetBlob(int index, TSQLType type, IBlobPtr value)
{
    // A null blob pointer is stored as a Null value but keeps the requested stream type.
    SetInParam(index, type, value ? Variant::fromBlob(std::move(value)) : Variant());
}

void TAbstractPreparedStatement::SetValue(int index, const Variant &value)
{
    // Kinds with no mapping (Null, pointer, an interface that is not a blob) stay stUnknown;
    // integer variants map to stLong rather than stInteger.
    TSQLType type = TSQLType::stUnknown;
    switch (value.type()) {
    case TVariantType::vtBoolean: type = TSQLType::stBoolean; break;
    case TVariantType::vtInteger: type = TSQLType::stLong; break;
    case TVariantType::vtUInteger: type = TSQLType::stULong; break;
    case TVariantType::vtDouble: type = TSQLType::stDouble; break;
    case TVariantType::vtCurrency: type = TSQLType::stCurrency; break;
    case TVariantType::vtBigDecimal: type = TSQLType::stBigDecimal; break;
    case TVariantType::vtString: type = TSQLType::stString; break;
    case TVariantType::vtUnicodeString: type = TSQLType::stUnicodeString; break;
    case TVariantType::vtBytes: type = TSQLType::stBytes; break;
    case TVariantType::vtGUID: type = TSQLType::stGUID; break;
    case TVariantType::vtDateTime: type = TSQLType::stTimestamp; break;
    case TVariantType::vtInterface:
        // A character blob maps to stUnicodeStream, any other blob to stBinaryStream.
        if (value.isBlob())
            type = value.blob()->IsClob() ? TSQLType::stUnicodeStream : TSQLType::stBinaryStream;
        break;
    case TVariantType::vtNull:
    case TVariantType::vtPointer: break;
    }
    SetInParam(index, type, value);
}

void TAbstractPreparedStatement::SetDefaultValue(int index, const QString &value)
{
    if (index < 1)
        throw EZSQLException(u"Parameter index out of range: "_s + QString::number(index));
    SetInParamCount(index);
    // Growing the lists first keeps m_defaults at least as long as the value list, so this index
    // is in range.
    m_defaults[index - 1] = value;
}

void TAbstractPreparedStatement::SetDataArray(int index, std::vector<Variant> values, TSQLType type)
{
    if (index < 1)
        throw EZSQLException(u"Parameter index out of range: "_s + QString::number(index));
    // Parameter 1 sets the row count, so it must be given first; e.g. 5 values for parameter 1 and
    // then 4 for parameter 2 throws. Setting parameter 1 again resets the count without checking
    // arrays already set.
    if (index == 1)
        m_arrayCount = int(values.size());
    else if (int(values.size()) != m_arrayCount)
        throw EZSQLException(u"Array count does not match the array count of parameter 1"_s);
    // The scalar slot is set to Null with the array's type, which also grows m_arrays to the index
    // before it is written.
    SetInParam(index, type, Variant());
    auto &a = m_arrays[size_t(index - 1)];
    a.ArrayType = type;
    a.Values = std::move(values);
}

void TAbstractPreparedStatement::SetNullArray(int index, TSQLType type, std::vector<Variant> indicators)
{
    // The parameter must already have a slot, and the indicator count must equal the current array
    // count.
    if (index < 1 || index > int(m_arrays.size()) || int(indicators.size()) != m_arrayCount)
        throw EZSQLException(u"Null indicators do not match the array of parameter "_s + QString::number(index));
    auto &a = m_arrays[size_t(index - 1)];
    a.NullIndicatorType = type;
    a.NullIndicators = std::move(indicators);
}

void TAbstractPreparedStatement::ClearParameters()
{
    // Types and defaults are kept; only values and arrays are reset, and the count drops to 0 so
    // parameter 1 must be given first again.
    for (auto &v : m_values)
        v = Variant();
    for (auto &a : m_arrays)
        a = TParamArray{};
    m_arrayCount = 0;
}

} // namespace dbc
