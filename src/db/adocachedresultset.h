#pragma once

#include "platform/dbc/cachedresultset.h"
#include "platform/dbc/genericcachedresolver.h"

#include <QString>

#include <memory>

namespace ado {
class Command;
class Connection;
}

namespace dbc {
class TAbstractResultSetMetadata;
class TAbstractStatement;
class TUpdateSQL;
struct TConSettings;
}

namespace db {

/// The result set every ADO statement hands to the datasets: the cached result set over a
/// `TAdoResultSet`, whose update objects take the ADO insert step when they are set.
class TADOCachedResultSet final : public dbc::TCachedResultSet
{
public:
    TADOCachedResultSet(std::shared_ptr<dbc::TAbstractResultSet> resultSet, const QString &sql,
                        std::shared_ptr<dbc::ICachedResolver> resolver, std::shared_ptr<dbc::TConSettings> settings);

    /// An update object (`dbc::TUpdateSQL`) gets the ADO insert step for the rest of its life
    /// (`MakeAdoUpdateSQL`); then the base setter runs.
    void SetResolver(std::shared_ptr<dbc::ICachedResolver> resolver) override;
};

/// The native resolver of ADO result sets: the generic resolver plus the identity of the connection's
/// last insert ("SELECT @@IDENTITY" on the same ADO connection) and, for MS SQL Server, one batch of
/// the INSERT and the identity query.
///
/// An insert's identity is fetched only when the INSERT ran and wrote one row; otherwise the last
/// generated value is cleared, so a key of an earlier insert never lands in a new row.
class TAdoCachedResolver final : public dbc::TGenericCachedResolver
{
public:
    TAdoCachedResolver(std::shared_ptr<ado::Connection> adoConnection,
                       const std::shared_ptr<dbc::TAbstractStatement> &statement,
                       std::shared_ptr<dbc::TAbstractResultSetMetadata> metadata);
    ~TAdoCachedResolver() override;

    /// Database and ADO errors pass unchanged; the update count check of the generic resolver applies
    /// except to the MS SQL insert batch.
    void PostUpdates(dbc::TAbstractCachedResultSet &sender, dbc::TRowUpdateType kind, dbc::TRowAccessor &oldRow,
                     dbc::TRowAccessor &newRow) override;
    /// Runs "SELECT @@IDENTITY"; Null when it gives no row. ADO errors propagate.
    dbc::Variant GetIdentity() override;

private:
    void PostInsert(dbc::TAbstractCachedResultSet &sender, dbc::TRowAccessor &oldRow, dbc::TRowAccessor &newRow);
    void PostMsSqlInsert(dbc::TAbstractCachedResultSet &sender, dbc::TRowAccessor &oldRow, dbc::TRowAccessor &newRow);

    std::shared_ptr<ado::Command> m_identityCommand;
    bool m_validateUpdateCount = true;
};

/// Gives an update object the ADO insert step (the MS SQL batch, and the identity only after an insert
/// that wrote one row); nothing when it already has an insert step. The step stays for the object's life.
void MakeAdoUpdateSQL(dbc::TUpdateSQL &updateSql);

} // namespace db
