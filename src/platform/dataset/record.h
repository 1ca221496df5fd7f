#pragma once

#include <QVariant>

#include <memory>
#include <vector>

namespace dataset {

/// A number a row keeps for its dataset's own bookkeeping that a copy of the row does not take over.
struct TRowMark
{
    TRowMark() = default;
    TRowMark(const TRowMark &) {}
    TRowMark &operator=(const TRowMark &) { return *this; }
    int Value = -1;
};

/// One row of a dataset: data field values by column.
///
/// A row read from a store that keeps its rows (`Source` > 0) has no values of its own until it is edited:
/// `Data` stays empty and each value is read from source row `Source` when it is asked for. Its lookup and
/// calculated values live in the dataset's cache of recent rows (`CalcSlot`), not in the row.
struct TRecord
{
    int Source = 0;
    mutable TRowMark ViewPos;  // where the row last stood in its dataset's view (checked before use)
    mutable TRowMark CalcSlot; // its entry in the dataset's calculated-values cache (checked before use)
    std::vector<QVariant> Data;
};

using TRecordPtr = std::shared_ptr<TRecord>;

} // namespace dataset
