#pragma once

#include "platform/dataset/dsdefs.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace dataset {

/// One named parameter of a query: one value per name however often the text uses it; Null allowed
/// (an invalid QVariant).
struct TParam
{
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    QVariant Value;

    bool IsNull() const { return !Value.isValid(); }
    void Clear() { Value = QVariant(); }
    QString AsString() const { return Value.toString(); }
    void SetAsString(const QString &v) { Value = v; }
    int AsInteger() const { return Value.toInt(); }
    void SetAsInteger(int v) { Value = v; }
};

/// The parameters of a query, in order of first appearance in its text. Parameters keep their values
/// when the text changes and still names them.
class TParams final
{
public:
    /// Follows a new list of names: existing parameters are kept by name, new ones start Null.
    void SetNames(const QStringList &names);
    int Count() const { return int(m_params.size()); }
    TParam &Items(int index) { return *m_params.at(size_t(index)); }
    const TParam &Items(int index) const { return *m_params.at(size_t(index)); }
    /// Letter case ignored; null when there is none.
    TParam *FindParam(const QString &name) const;
    /// Throws DbError "Parameter '<name>' not found".
    TParam &ParamByName(const QString &name) const;

private:
    std::vector<std::unique_ptr<TParam>> m_params;
};

} // namespace dataset
