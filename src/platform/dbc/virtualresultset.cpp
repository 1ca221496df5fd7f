/*
 * Builds an in-memory result set from given column descriptions, and copies one row by row through
 * the ordinary insert path. Clone walks the source's own cursor, so it moves that cursor and then
 * puts it back.
 */
#include "platform/dbc/virtualresultset.h"

#include "platform/dbc/resultsetmetadata.h"

namespace dbc {

TVirtualResultSet::TVirtualResultSet(TColumnsInfo columns, const QString &sql,
                                     const std::shared_ptr<TAbstractStatement> &statement,
                                     std::shared_ptr<TConSettings> settings)
    : TAbstractCachedResultSet(statement, sql, std::move(settings))
{
    ColumnsInfo() = std::move(columns);
    GetMetadata()->SetMetadataLoaded(true); // nothing to look up in a catalogue
    SetType(TResultSetType::rtScrollInsensitive);
    SetConcurrency(TResultSetConcurrency::rcUpdatable);
}

std::shared_ptr<TVirtualResultSet> TVirtualResultSet::Clone()
{
    // The copy is filled while it has the constructor's updatable concurrency; the source's
    // concurrency is applied to it only after all rows are in.
    auto copy = std::make_shared<TVirtualResultSet>(GetColumnsInfo(), GetSQL(), GetStatement(), GetConSettings());
    const int row = GetRow();
    BeforeFirst();
    while (Next()) {
        copy->MoveToInsertRow();
        for (int i = 1; i <= GetColumnCount(); ++i)
            copy->UpdateValue(i, GetValue(i));
        copy->InsertRow();
    }
    MoveAbsolute(row);
    copy->SetConcurrency(GetConcurrency());
    copy->BeforeFirst();
    return copy;
}

} // namespace dbc
