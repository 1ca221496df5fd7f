#pragma once

#include "platform/dbc/dbctypes.h"
#include "platform/dbc/variant.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace dbc {

/// One parameter of the dataset's own parameter list.
struct TSQLParamInfoItem
{
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    qint32 NumericScale = 0;
    qint32 Precision = 0;
    qint32 Size = 0;
    Variant Value;
    bool IsNull = true;
};

/// The parameter record a statement request carries: names by parameter number, the parameter number of
/// each "?" marker, and the dataset's parameter list. The statement keeps it without owning it.
struct TSQLParamsInfo
{
    QStringList ParamNames;                ///< position = 0-based parameter index, first appearance order
    std::vector<qint32> ParamIndices;      ///< per marker, in text order: index into ParamNames
    std::vector<TSQLParamInfoItem> Params; ///< the dataset's parameters (may be empty)

    /// The dataset parameter of that name (letter case ignored), or null.
    const TSQLParamInfoItem *FindParam(const QString &name) const
    {
        for (const auto &p : Params) {
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &p;
        }
        return nullptr;
    }
};

} // namespace dbc
