#pragma once

#include <QVariant>

#include <memory>
#include <vector>

namespace dataset {

/// One row of a dataset: data field values by column, and the lookup and calculated values computed for
/// it (valid while `CalcStamp` matches the dataset's current stamp).
///
/// A row read from a store that keeps its rows (`Source` > 0) has no values of its own until it is edited:
/// `Data` stays empty and each value is read from source row `Source` when it is asked for.
struct TRecord
{
    int Source = 0;
    std::vector<QVariant> Data;
    std::vector<QVariant> Calc;
    quint64 CalcStamp = 0;
};

using TRecordPtr = std::shared_ptr<TRecord>;

} // namespace dataset
