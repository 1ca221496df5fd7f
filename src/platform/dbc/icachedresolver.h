#pragma once

#include "platform/dbc/dbctypes.h"
#include "platform/dbc/variant.h"

namespace dbc {

class TAbstractCachedResultSet;
class TRowAccessor;

/// Writes the changes of a cached result set to the database: the generic resolver builds the
/// statements itself, an update-SQL object runs the texts it was given.
class ICachedResolver
{
public:
    virtual ~ICachedResolver() = default;

    /// Fills a new row's columns from their default value texts (when the "defaults" setting is on).
    virtual void CalculateDefaults(TAbstractCachedResultSet &sender, TRowAccessor &row) = 0;
    /// Writes one changed row; `newRow` may receive generated values (an auto-increment key).
    virtual void PostUpdates(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &oldRow,
                             TRowAccessor &newRow) = 0;
    /// For an inserted row: writes the sender's last generated value into its first auto-increment column
    /// and clears the value.
    virtual void UpdateAutoIncrementFields(TAbstractCachedResultSet &sender, TRowUpdateType kind, TRowAccessor &oldRow,
                                           TRowAccessor &newRow, ICachedResolver &resolver) = 0;
    /// Reads the row back from the database.
    virtual void RefreshCurrentRow(TAbstractCachedResultSet &sender, TRowAccessor &row) = 0;
    /// The value the database generated for the connection's last insert (Null when none).
    virtual Variant GetIdentity() = 0;
};

} // namespace dbc
