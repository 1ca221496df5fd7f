#pragma once

#include "platform/dbc/abstractpreparedstatement.h"
#include "platform/dbc/clientvariantmanager.h"

#include <vector>

namespace dbc {

/// Base of stored-procedure statements: registered parameter kinds and output values read back after
/// execution. Output parameters are numbered from 1 like the input ones.
class TAbstractCallableStatement : public TAbstractPreparedStatement
{
public:
    using TAbstractPreparedStatement::TAbstractPreparedStatement;

    /// Registers the kind of parameter `index` (1 in, 2 out, 3 in-out, 4 result, else unknown).
    virtual void RegisterParamType(int index, TParamType kind);
    /// Registers an output parameter and the SQL type its value is read as.
    void RegisterOutParameter(int index, TSQLType type);
    const std::vector<TParamType> &GetParamKinds() const { return m_kinds; }
    /// Highest parameter number registered as out, in-out or result.
    int GetOutParamCount() const { return m_outParamCount; }
    TSQLType GetOutParamType(int index) const;

    /// The value of an output parameter (Null above the output count); sets the last-was-null flag.
    virtual Variant GetOutParam(int index);

    bool IsNull(int index) { return GetOutParam(index).isNull(); }
    bool WasNull() const { return m_lastWasNull; }
    Variant GetValue(int index) { return GetOutParam(index); }
    // Typed getters: the output value as the connection's variant manager converts it.
    bool GetBoolean(int index) { return ValueAs(index, &TVariantManager::GetAsBoolean); }
    qint32 GetInt(int index) { return qint32(ValueAs(index, &TVariantManager::GetAsInteger)); }
    qint64 GetLong(int index) { return ValueAs(index, &TVariantManager::GetAsInteger); }
    double GetDouble(int index) { return ValueAs(index, &TVariantManager::GetAsDouble); }
    Money GetCurrency(int index) { return ValueAs(index, &TVariantManager::GetAsCurrency); }
    QByteArray GetString(int index) { return ValueAs(index, &TVariantManager::GetAsString); }
    QString GetUnicodeString(int index) { return ValueAs(index, &TVariantManager::GetAsUnicodeString); }
    QByteArray GetBytes(int index) { return ValueAs(index, &TVariantManager::GetAsBytes); }
    double GetTimestamp(int index) { return ValueAs(index, &TVariantManager::GetAsDateTime); }
    IBlobPtr GetBlob(int index) { return ValueAs(index, &TVariantManager::GetAsBlob); }

protected:
    /// Drivers store the values they read back after execution.
    void SetOutParamValue(int index, const Variant &value);
    void SetLastWasNull(bool value) { m_lastWasNull = value; }
    template<class T> T ValueAs(int index, T (TVariantManager::*get)(const Variant &) const)
    {
        return (*GetClientVariantManager().*get)(GetOutParam(index));
    }

private:
    std::vector<TParamType> m_kinds;
    std::vector<TSQLType> m_outTypes;
    std::vector<Variant> m_outValues;
    int m_outParamCount = 0;
    bool m_lastWasNull = false;
};

} // namespace dbc
