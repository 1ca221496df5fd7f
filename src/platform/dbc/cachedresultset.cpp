#include "platform/dbc/cachedresultset.h"

#include "platform/dbc/icachedresolver.h"

namespace dbc {

TCachedResultSet::TCachedResultSet(std::shared_ptr<TAbstractResultSet> resultSet, const QString &sql,
                                   std::shared_ptr<ICachedResolver> resolver, std::shared_ptr<TConSettings> settings)
    : TAbstractCachedResultSet(resultSet->GetStatement(), sql, std::move(settings)),
      m_resultSet(std::move(resultSet))
{
    ShareColumns(m_resultSet->GetColumnsInfoPtr(), m_resultSet->GetMetadata());
    SetType(TResultSetType::rtScrollInsensitive);
    SetConcurrency(TResultSetConcurrency::rcUpdatable);
    SetMaxRows(m_resultSet->GetMaxRows());
    SetResolver(std::move(resolver));
}

void TCachedResultSet::Close()
{
    TAbstractCachedResultSet::Close();
    m_resultSet->Close();
}

bool TCachedResultSet::Fetch()
{
    if (GetMaxRows() > 0 && GetLastRowNo() >= GetMaxRows())
        return false;
    if (m_resultSet->IsClosed() || !m_resultSet->Next())
        return false;
    std::vector<Variant> values;
    values.reserve(size_t(GetColumnCount()));
    for (int i = 1; i <= GetColumnCount(); ++i)
        values.push_back(m_resultSet->GetValue(i));
    AppendFetchedRow(std::move(values));
    return true;
}

} // namespace dbc
