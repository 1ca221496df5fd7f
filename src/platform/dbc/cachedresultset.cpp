/*
 * Fills a cached result set from a wrapped reader along one of two paths, chosen by m_storedRows.
 * When the reader reads forward only, Fetch reads one row column by column and appends it. When
 * the reader keeps its rows, Fetch appends pending rows by count, and LoadPendingRow or
 * GetSourceValue later reads each one by absolute position. m_fetched counts the rows handed on,
 * and MaxRows caps both paths.
 */
#include "platform/dbc/cachedresultset.h"

#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/icachedresolver.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace dbc {

TCachedResultSet::TCachedResultSet(std::shared_ptr<TAbstractResultSet> resultSet, const QString &sql,
                                   std::shared_ptr<ICachedResolver> resolver, std::shared_ptr<TConSettings> settings)
    : TAbstractCachedResultSet(resultSet->GetStatement(), sql, std::move(settings)), m_resultSet(std::move(resultSet))
{
    ShareColumns(m_resultSet->GetColumnsInfoPtr(), m_resultSet->GetMetadata());
    SetType(TResultSetType::rtScrollInsensitive);
    SetConcurrency(TResultSetConcurrency::rcUpdatable);
    SetMaxRows(m_resultSet->GetMaxRows());
    SetResolver(std::move(resolver));
    // A negative count selects the forward path for good, because Fetch refreshes this count only
    // on the stored path.
    m_storedRows = m_resultSet->GetStoredRowCount();
}

void TCachedResultSet::Close()
{
    TAbstractCachedResultSet::Close();
    // The base is closed first; once the reader is closed, LoadPendingRow and GetSourceValue throw
    // "Row not found".
    m_resultSet->Close();
}

bool TCachedResultSet::Fetch()
{
    if (GetMaxRows() > 0 && GetLastRowNo() >= GetMaxRows())
        return false;
    if (m_resultSet->IsClosed())
        return false;
    if (m_storedRows >= 0) {
        // The rest at once (within MaxRows): they cost nothing until read. A reader that reads in parts
        // reads its next block first.
        int count = m_storedRows - m_fetched;
        // Every stored row has been handed on, so the reader is asked for up to kReadBlock more
        // and the count is taken again. A reader with nothing more leaves count at 0, and the
        // fetch ends.
        if (count <= 0) {
            m_resultSet->ReadMoreStoredRows(kReadBlock);
            m_storedRows = m_resultSet->GetStoredRowCount();
            count = m_storedRows - m_fetched;
        }
        // Example: MaxRows 100, 90 rows already cached, 4096 stored and 90 fetched give count
        // 4006, which is cut to min(4006, 10) = 10.
        if (GetMaxRows() > 0)
            count = std::min(count, GetMaxRows() - GetLastRowNo());
        if (count <= 0)
            return false;
        m_fetched += count;
        AppendPendingRows(count);
        return true;
    }
    if (!m_resultSet->Next())
        return false;
    std::vector<Variant> values;
    values.reserve(size_t(GetColumnCount()));
    for (int i = 1; i <= GetColumnCount(); ++i)
        values.push_back(m_resultSet->GetValue(i));
    AppendFetchedRow(std::move(values));
    return true;
}

void TCachedResultSet::LoadPendingRow(TRowBuffer &row)
{
    // row.Index goes straight to MoveAbsolute, so pending rows use the reader's own row numbering.
    if (m_resultSet->IsClosed() || !m_resultSet->MoveAbsolute(row.Index))
        throw EZSQLException(u"Row not found"_s);
    row.Columns.clear();
    row.Columns.reserve(size_t(GetColumnCount()));
    for (int i = 1; i <= GetColumnCount(); ++i)
        row.Columns.push_back(m_resultSet->GetValue(i));
}

TStoredCell TCachedResultSet::GetSourceCell(int index, int column, TTextForm form) const
{
    return m_storedRows >= 0 ? m_resultSet->GetStoredCell(index, column, form) : TStoredCell();
}

bool TCachedResultSet::GetSourceIntegers(int column, std::vector<std::optional<qint64>> &out) const
{
    return m_storedRows >= 0 && m_resultSet->GetStoredIntegers(column, out);
}

Variant TCachedResultSet::GetSourceValue(int index, int column)
{
    if (m_storedRows < 0 || m_resultSet->IsClosed() || !m_resultSet->MoveAbsolute(index))
        throw EZSQLException(u"Row not found"_s);
    return m_resultSet->GetValue(column);
}

} // namespace dbc
