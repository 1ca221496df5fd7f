#pragma once

#include <QVariant>

#include <memory>
#include <vector>

namespace dataset {

/// One row of a dataset: data field values by column, and the lookup and calculated values computed for
/// it (valid while `CalcStamp` matches the dataset's current stamp).
struct TRecord
{
    std::vector<QVariant> Data;
    std::vector<QVariant> Calc;
    quint64 CalcStamp = 0;
};

using TRecordPtr = std::shared_ptr<TRecord>;

} // namespace dataset
