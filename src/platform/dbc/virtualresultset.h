#pragma once

#include "platform/dbc/abstractcachedresultset.h"

namespace dbc {

/// An in-memory result set filled row by row (`MoveToInsertRow`, `UpdateXxx`, `InsertRow`). It has no
/// resolver, so its changes stay in memory. Updatable and scroll-insensitive unless changed.
class TVirtualResultSet : public TAbstractCachedResultSet
{
public:
    TVirtualResultSet(TColumnsInfo columns, const QString &sql = {},
                      const std::shared_ptr<TAbstractStatement> &statement = nullptr,
                      std::shared_ptr<TConSettings> settings = nullptr);

    /// A copy with the same columns and rows, cursor before the first row.
    std::shared_ptr<TVirtualResultSet> Clone();
};

} // namespace dbc
