#pragma once

#include "platform/dbc/abstractcachedresultset.h"

namespace dbc {

/// The cached result set over a forward reader: rows are fetched on demand (each column with the getter
/// of its SQL type) and the reader's column descriptions and metadata are shared, not copied. It is
/// updatable and scrollable whatever the statement asked for.
class TCachedResultSet : public TAbstractCachedResultSet
{
public:
    TCachedResultSet(std::shared_ptr<TAbstractResultSet> resultSet, const QString &sql,
                     std::shared_ptr<ICachedResolver> resolver, std::shared_ptr<TConSettings> settings);

    const std::shared_ptr<TAbstractResultSet> &GetSourceResultSet() const { return m_resultSet; }
    /// Closes the reader too.
    void Close() override;

protected:
    bool Fetch() override;

private:
    std::shared_ptr<TAbstractResultSet> m_resultSet;
};

} // namespace dbc
