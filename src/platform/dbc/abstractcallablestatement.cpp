/*
 * Keeps per-parameter bookkeeping for stored-procedure calls. RegisterParamType grows the kind
 * list on demand and raises the output count. RegisterOutParameter also records the type a value
 * is read as. Drivers store values through SetOutParamValue, and GetOutParam reads them back.
 */
#include "platform/dbc/abstractcallablestatement.h"

#include "platform/dbc/clientvariantmanager.h"
#include "platform/dbc/ezsqlexception.h"

using namespace Qt::Literals::StringLiterals;

namespace dbc {

void TAbstractCallableStatement::RegisterParamType(int index, TParamType kind)
{
    if (index < 1)
        throw EZSQLException(u"Parameter index out of range: "_s + QString::number(index));
    // Registering index 5 on an empty list grows it to five entries, with the four gaps marked
    // unknown.
    if (int(m_kinds.size()) < index)
        m_kinds.resize(size_t(index), TParamType::pctUnknown);
    m_kinds[size_t(index - 1)] = kind;
    // Only out, in-out and result kinds move the count, and only upward; re-registering an index
    // as in keeps the count.
    if ((kind == TParamType::pctOut || kind == TParamType::pctInOut || kind == TParamType::pctReturn)
        && index > m_outParamCount)
        m_outParamCount = index;
}

void TAbstractCallableStatement::RegisterOutParameter(int index, TSQLType type)
{
    RegisterParamType(index, TParamType::pctOut);
    if (int(m_outTypes.size()) < index)
        m_outTypes.resize(size_t(index), TSQLType::stUnknown);
    m_outTypes[size_t(index - 1)] = type;
}

TSQLType TAbstractCallableStatement::GetOutParamType(int index) const
{
    return index >= 1 && index <= int(m_outTypes.size()) ? m_outTypes[size_t(index - 1)] : TSQLType::stUnknown;
}

Variant TAbstractCallableStatement::GetOutParam(int index)
{
    Variant v;
    // A value stored above the output count, or never stored, reads as Null and sets the null
    // flag.
    if (index >= 1 && index <= m_outParamCount && index <= int(m_outValues.size()))
        v = m_outValues[size_t(index - 1)];
    m_lastWasNull = v.isNull();
    return v;
}

void TAbstractCallableStatement::SetOutParamValue(int index, const Variant &value)
{
    if (index < 1)
        throw EZSQLException(u"Parameter index out of range: "_s + QString::number(index));
    if (int(m_outValues.size()) < index)
        m_outValues.resize(size_t(index));
    m_outValues[size_t(index - 1)] = value;
}

} // namespace dbc
