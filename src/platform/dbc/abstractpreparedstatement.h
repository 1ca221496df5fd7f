#pragma once

#include "platform/base/money.h"
#include "platform/dbc/abstractstatement.h"
#include "platform/dbc/iblob.h"
#include "platform/dbc/sqlparamsinfo.h"
#include "platform/dbc/variant.h"

#include <QUuid>

#include <vector>

namespace dbc {

class TAbstractCachedResultSet;

/// Values of one parameter for array binding: one entry per row, and optional null indicators whose
/// kind says how a row is marked null (non-zero number, true text, empty bytes, ...).
struct TParamArray
{
    TSQLType ArrayType = TSQLType::stUnknown;
    std::vector<Variant> Values;
    TSQLType NullIndicatorType = TSQLType::stUnknown;
    std::vector<Variant> NullIndicators; ///< empty: no indicator list
};

/// Base of statements with "?" parameter markers. Parameters are numbered from 1 in marker order.
class TAbstractPreparedStatement : public TAbstractStatement
{
public:
    TAbstractPreparedStatement(std::shared_ptr<TAbstractConnection> connection, const QString &sql, QStringList info,
                               std::shared_ptr<const TSQLParamsInfo> params = nullptr);
    ~TAbstractPreparedStatement() override;

    /// Logs a prepare event, prepares the parameters and marks the statement prepared; nothing when it
    /// already is.
    virtual void Prepare();
    /// Closes the open result set, unprepares the parameters and clears the parameter lists.
    virtual void Unprepare();
    bool IsPrepared() const { return m_prepared; }

    /// Executions of the statement's own text; the base raises "Unsupported operation".
    virtual std::shared_ptr<TAbstractResultSet> ExecuteQueryPrepared();
    virtual int ExecuteUpdatePrepared();
    virtual bool ExecutePrepared();

    void SetNull(int index, TSQLType type);
    void SetByte(int index, quint8 value);
    void SetInt(int index, qint32 value);
    void SetString(int index, const QByteArray &utf8);
    void SetUnicodeString(int index, const QString &value);
    void SetBytes(int index, const QByteArray &value);
    void SetDate(int index, double ole);
    void SetBlob(int index, TSQLType type, IBlobPtr value);
    /// The SQL type follows the value's kind.
    void SetValue(int index, const Variant &value);
    /// The value with an explicit SQL type (a resolver passes its column's type).
    void SetValue(int index, const Variant &value, TSQLType type) { SetInParam(index, type, value); }
    /// Default value text used for a Null value when the "defaults" setting is on.
    void SetDefaultValue(int index, const QString &value);

    /// Sets the values of a parameter for array binding. Parameter 1 fixes the array count; every
    /// further array must have that length (EZSQLException otherwise).
    virtual void SetDataArray(int index, std::vector<Variant> values, TSQLType type);
    /// Null indicators for the array of that parameter (same length as its values).
    void SetNullArray(int index, TSQLType type, std::vector<Variant> indicators);

    /// Every value Null, no arrays.
    virtual void ClearParameters();

    int GetInParamCount() const { return int(m_values.size()); }
    const std::vector<Variant> &GetInParamValues() const { return m_values; }
    const std::vector<TSQLType> &GetInParamTypes() const { return m_types; }
    const QStringList &GetInParamDefaultValues() const { return m_defaults; }
    const std::vector<TParamArray> &GetInParamArrays() const { return m_arrays; }
    int GetArrayCount() const { return m_arrayCount; }

    /// The parameter record the statement was created with (may be null).
    const std::shared_ptr<const TSQLParamsInfo> &GetParamsInfo() const { return m_paramsInfo; }

    /// The cached result set this statement posts for while a resolver runs it (not owned, may be null).
    TAbstractCachedResultSet *GetOwnerResultSet() const { return m_ownerResultSet; }
    void SetOwnerResultSet(TAbstractCachedResultSet *rs) { m_ownerResultSet = rs; }

protected:
    /// Stores a parameter value; grows the lists to the index.
    virtual void SetInParam(int index, TSQLType type, const Variant &value);
    void SetInParamCount(int count);

    virtual void PrepareInParameters() {}
    virtual void BindInParameters() {}
    virtual void UnPrepareInParameters() {}

private:
    std::vector<Variant> m_values;
    std::vector<TSQLType> m_types;
    QStringList m_defaults;
    std::vector<TParamArray> m_arrays;
    int m_arrayCount = 0;
    std::shared_ptr<const TSQLParamsInfo> m_paramsInfo;
    TAbstractCachedResultSet *m_ownerResultSet = nullptr;
    bool m_prepared = false;
};

} // namespace dbc
