/*
 * Keeps a result's rows in memory as shared buffers in m_rows, fetched on demand through Fetch,
 * either whole or as pending placeholders that Loaded fills on first read. The cursor is 1-based,
 * with 0 before the first row and count+1 after the last. Changes go to a copy, m_editRow or
 * m_insertRow, until UpdateRow or InsertRow commits them. A commit goes to the resolver at once.
 * With cached updates it is instead recorded in m_changes, with each row's original in m_initial,
 * until PostUpdates or CancelUpdates.
 */
#include "platform/dbc/abstractcachedresultset.h"

#include "platform/base/sharedblocks.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/icachedresolver.h"
#include "platform/dbc/variantmanager.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace dbc {

TAbstractCachedResultSet::~TAbstractCachedResultSet() = default;

// A null buffer gives an accessor used only to make blank rows through NewRow.
TRowAccessor TAbstractCachedResultSet::MakeAccessor(TRowBuffer *buffer) const
{
    return TRowAccessor(GetColumnsInfoPtr(), GetVariantManager(), buffer);
}

// Index counts rows in fetch order from 1. The resize pads or cuts the values to the column count.
void TAbstractCachedResultSet::AppendFetchedRow(std::vector<Variant> values)
{
    auto row = std::make_shared<TRowBuffer>();
    row->Index = ++m_fetchedCount;
    row->Columns = std::move(values);
    row->Columns.resize(size_t(GetColumnCount()));
    m_rows.push_back(std::move(row));
    SetLastRowNo(int(m_rows.size()));
}

void TAbstractCachedResultSet::AppendPendingRows(int count)
{
    if (count <= 0)
        return;
    // Room ahead, so a result fetched block by block is not copied again at each block.
    if (const size_t need = m_rows.size() + size_t(count); need > m_rows.capacity())
        m_rows.reserve(std::max(need, m_rows.capacity() * 2));
    base::appendInSharedBlocks(m_rows, count, [this](TRowBuffer &row) {
        row.Index = ++m_fetchedCount;
        row.Pending = true;
    });
    SetLastRowNo(int(m_rows.size()));
}

void TAbstractCachedResultSet::LoadPendingRow(TRowBuffer &row)
{
    (void)row;
    throw EZSQLException(u"The source keeps no rows"_s);
}

Variant TAbstractCachedResultSet::GetSourceValue(int index, int column)
{
    (void)index;
    (void)column;
    throw EZSQLException(u"The source keeps no rows"_s);
}

// A pending row is loaded once; clearing Pending makes later reads return it as it is.
TRowBuffer &TAbstractCachedResultSet::Loaded(TRowBuffer &row)
{
    if (row.Pending) {
        LoadPendingRow(row);
        row.Columns.resize(size_t(GetColumnCount()));
        row.Pending = false;
    }
    return row;
}

int TAbstractCachedResultSet::FetchRows(int count)
{
    // The sum is taken as qint64 so a large count cannot overflow int. The loop ends only when
    // Fetch adds rows or returns false.
    const qint64 wanted = qint64(m_fetchedCount) + count;
    while (!m_fetchedAll && m_fetchedCount < wanted) {
        if (!Fetch())
            m_fetchedAll = true;
    }
    return m_fetchedCount;
}

void TAbstractCachedResultSet::FetchAll()
{
    while (!m_fetchedAll) {
        if (!Fetch())
            m_fetchedAll = true;
    }
}

// Leaves any edit or insert row, fetches until the row exists or the source ends, then clamps the
// position into 0..last+1. With 10 rows, 15 gives position 11 and false.
bool TAbstractCachedResultSet::MoveAbsolute(int row)
{
    m_editPending = false;
    m_onInsertRow = false;
    while (!m_fetchedAll && row > int(m_rows.size())) {
        if (!Fetch())
            m_fetchedAll = true;
    }
    const int last = int(m_rows.size());
    SetRowNo(std::clamp(row, 0, last + 1));
    return row >= 1 && row <= last;
}

bool TAbstractCachedResultSet::Last()
{
    FetchAll();
    return MoveAbsolute(int(m_rows.size()));
}

void TAbstractCachedResultSet::AfterLast()
{
    FetchAll();
    MoveAbsolute(int(m_rows.size()) + 1);
}

bool TAbstractCachedResultSet::IsAfterLast() const
{
    // Until every row is fetched, a position past the held rows may still reach rows not yet read.
    return m_fetchedAll && GetRow() > int(m_rows.size());
}

bool TAbstractCachedResultSet::IsLast() const
{
    return m_fetchedAll && !m_rows.empty() && GetRow() == int(m_rows.size());
}

void TAbstractCachedResultSet::ResetCursor()
{
    TAbstractResultSet::ResetCursor();
    m_editPending = false;
    m_onInsertRow = false;
}

int TAbstractCachedResultSet::GetRowCount()
{
    FetchAll();
    return int(m_rows.size());
}

std::shared_ptr<TRowBuffer> TAbstractCachedResultSet::CurrentRow()
{
    const int row = GetRow();
    if (row < 1 || row > int(m_rows.size()))
        return nullptr;
    Loaded(*m_rows[size_t(row - 1)]);
    return m_rows[size_t(row - 1)];
}

// The insert row wins over the edit copy, which wins over the stored row, so reads during an edit
// see the new values.
TRowBuffer *TAbstractCachedResultSet::CurrentBuffer()
{
    if (m_onInsertRow)
        return &m_insertRow;
    if (m_editPending)
        return &m_editRow;
    // No shared_ptr copy: this runs once per cell read.
    const int row = GetRow();
    return row >= 1 && row <= int(m_rows.size()) ? &Loaded(*m_rows[size_t(row - 1)]) : nullptr;
}

const Variant &TAbstractCachedResultSet::Cell(int column)
{
    TRowBuffer *buffer = CurrentBuffer();
    if (!buffer)
        throw EZSQLException(u"No current row"_s);
    if (column < 1 || column > int(buffer->Columns.size()))
        throw EZSQLException(u"Column index out of range: "_s + QString::number(column));
    const Variant &v = buffer->Columns[size_t(column - 1)];
    SetLastWasNull(v.isNull());
    return v;
}

// WasNull stays as the last read left it, since checking a column is not a read.
bool TAbstractCachedResultSet::IsNull(int column)
{
    const bool wasNull = WasNull();
    const bool result = Cell(column).isNull();
    SetLastWasNull(wasNull);
    return result;
}

Variant TAbstractCachedResultSet::GetValue(int column)
{
    return Cell(column);
}

void TAbstractCachedResultSet::CheckUpdatable() const
{
    if (GetConcurrency() != TResultSetConcurrency::rcUpdatable)
        throw EZSQLException(u"Operation is not allowed in read-only mode"_s);
}

// The first change copies the current row into m_editRow, and later changes go to that copy. The
// stored row stays as it was until UpdateRow.
void TAbstractCachedResultSet::UpdateValue(int column, const Variant &value)
{
    CheckUpdatable();
    if (!m_onInsertRow && !m_editPending) {
        const auto row = CurrentRow();
        if (!row)
            throw EZSQLException(u"No current row"_s);
        m_editRow = *row;
        m_editPending = true;
    }
    TRowAccessor acc = MakeAccessor(m_onInsertRow ? &m_insertRow : &m_editRow);
    acc.SetValue(column, value);
}

void TAbstractCachedResultSet::MoveToInsertRow()
{
    CheckUpdatable();
    m_editPending = false;
    m_onInsertRow = true;
    // Each move to the insert row starts from a blank row; MoveToCurrentRow leaves the values in
    // place until then.
    m_insertRow = MakeAccessor(nullptr).NewRow();
}

void TAbstractCachedResultSet::MoveToCurrentRow()
{
    m_onInsertRow = false;
}

void TAbstractCachedResultSet::Post(TRowUpdateType kind, TRowBuffer &oldRow, TRowBuffer &newRow)
{
    // With no resolver nothing is written, though the caller still applies the change locally.
    if (!m_resolver)
        return;
    TRowAccessor oldAcc = MakeAccessor(&oldRow);
    TRowAccessor newAcc = MakeAccessor(&newRow);
    m_resolver->PostUpdates(*this, kind, oldAcc, newAcc);
}

void TAbstractCachedResultSet::RememberChange(const std::shared_ptr<TRowBuffer> &row)
{
    // Each row is kept once, in the order of its first change, which is the order PostUpdates
    // writes them in.
    if (std::find(m_changes.begin(), m_changes.end(), row) == m_changes.end())
        m_changes.push_back(row);
}

void TAbstractCachedResultSet::ForgetChange(const std::shared_ptr<TRowBuffer> &row)
{
    m_changes.erase(std::remove(m_changes.begin(), m_changes.end(), row), m_changes.end());
    m_initial.erase(row->Index);
}

void TAbstractCachedResultSet::RemoveVisible(const std::shared_ptr<TRowBuffer> &row)
{
    m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), row), m_rows.end());
    SetLastRowNo(int(m_rows.size()));
    if (GetRow() > int(m_rows.size()) + 1)
        SetRowNo(int(m_rows.size()) + 1);
}

// Successive inserts get Index -1, -2 and so on.
void TAbstractCachedResultSet::InsertRow()
{
    CheckUpdatable();
    if (!m_onInsertRow)
        throw EZSQLException(u"Not on the insert row"_s);
    FetchAll(); // a new row goes after every fetched one, not between them
    auto row = std::make_shared<TRowBuffer>(m_insertRow);
    row->Index = -(++m_insertedCount); // locally inserted rows never clash with fetched ones
    row->UpdateType = TRowUpdateType::utInserted;
    // When Post throws, the row is not added and the insert row keeps its values.
    if (!m_cachedUpdates) {
        TRowBuffer oldRow = MakeAccessor(nullptr).NewRow();
        Post(TRowUpdateType::utInserted, oldRow, *row);
        row->UpdateType = TRowUpdateType::utUnmodified;
    } else {
        RememberChange(row);
    }
    m_rows.push_back(row);
    SetLastRowNo(int(m_rows.size()));
    m_onInsertRow = false;
    SetRowNo(int(m_rows.size()));
}

void TAbstractCachedResultSet::UpdateRow()
{
    CheckUpdatable();
    const auto row = CurrentRow();
    if (!row || m_onInsertRow)
        throw EZSQLException(u"No current row"_s);
    // Without a pending edit there is nothing to write.
    if (!m_editPending)
        return;
    TRowBuffer updated = m_editRow;
    if (!m_cachedUpdates) {
        TRowBuffer oldRow = *row;
        updated.UpdateType = TRowUpdateType::utModified;
        Post(TRowUpdateType::utModified, oldRow, updated);
        updated.UpdateType = TRowUpdateType::utUnmodified;
        *row = std::move(updated);
    } else {
        // The original is kept only at the first change of an unmodified row. Repeated edits
        // therefore keep the first original, and an inserted row stays inserted.
        if (row->UpdateType == TRowUpdateType::utUnmodified) {
            m_initial[row->Index] = *row;
            updated.UpdateType = TRowUpdateType::utModified;
        }
        *row = std::move(updated);
        RememberChange(row);
    }
    m_editPending = false;
}

// The row leaves m_rows in every case; a cached delete stays in m_changes until it is posted or
// cancelled.
void TAbstractCachedResultSet::DeleteRow()
{
    CheckUpdatable();
    const auto row = CurrentRow();
    if (!row || m_onInsertRow)
        throw EZSQLException(u"No current row"_s);
    m_editPending = false;
    if (!m_cachedUpdates) {
        TRowBuffer oldRow = *row;
        TRowBuffer newRow = *row;
        Post(TRowUpdateType::utDeleted, oldRow, newRow);
    } else if (row->UpdateType == TRowUpdateType::utInserted) {
        ForgetChange(row); // never reached the database
    } else {
        if (row->UpdateType == TRowUpdateType::utUnmodified)
            m_initial[row->Index] = *row;
        row->UpdateType = TRowUpdateType::utDeleted;
        RememberChange(row);
    }
    RemoveVisible(row);
}

void TAbstractCachedResultSet::CancelRowUpdates()
{
    m_editPending = false;
    if (m_onInsertRow)
        m_insertRow = MakeAccessor(nullptr).NewRow();
}

void TAbstractCachedResultSet::CalculateRowDefaults()
{
    if (!m_onInsertRow || !m_resolver)
        return;
    TRowAccessor acc = MakeAccessor(&m_insertRow);
    m_resolver->CalculateDefaults(*this, acc);
}

void TAbstractCachedResultSet::RefreshRow()
{
    const auto row = CurrentRow();
    if (!row)
        throw EZSQLException(u"No current row"_s);
    if (!m_resolver)
        return;
    m_editPending = false;
    TRowAccessor acc = MakeAccessor(row.get());
    m_resolver->RefreshCurrentRow(*this, acc);
}

// The insert row and positions outside the rows report unmodified.
TRowUpdateType TAbstractCachedResultSet::GetUpdateType() const
{
    const int row = GetRow();
    if (m_onInsertRow || row < 1 || row > int(m_rows.size()))
        return TRowUpdateType::utUnmodified;
    return m_rows[size_t(row - 1)]->UpdateType; // a pending row is unmodified
}

void TAbstractCachedResultSet::SetCachedUpdates(bool value)
{
    if (m_cachedUpdates == value)
        return;
    // Turning cached updates off writes what is pending first; if that throws, the mode stays
    // cached.
    if (!value)
        PostUpdates();
    m_cachedUpdates = value;
}

// The front is taken each time, since ForgetChange removes it. Inserted rows have no original and
// are posted against a blank row. If Post throws, the row stays first in m_changes.
void TAbstractCachedResultSet::PostUpdates()
{
    while (!m_changes.empty()) {
        const auto row = m_changes.front();
        const auto it = m_initial.find(row->Index);
        TRowBuffer oldRow = it != m_initial.end() ? it->second : MakeAccessor(nullptr).NewRow();
        Post(row->UpdateType, oldRow, *row);
        row->UpdateType = TRowUpdateType::utUnmodified;
        ForgetChange(row);
    }
}
// The loop works on a copy, since ForgetChange alters m_changes. Inserted rows are removed, and
// the others get back their original, type included. A restored deleted row goes before the first
// row with a greater or negative index: with indices 1, 2, 4, -1, row 3 goes before 4.
void TAbstractCachedResultSet::CancelUpdates()
{
    m_editPending = false;
    const auto changes = m_changes;
    for (const auto &row : changes) {
        const TRowUpdateType kind = row->UpdateType;
        if (kind == TRowUpdateType::utInserted) {
            ForgetChange(row);
            RemoveVisible(row);
            continue;
        }
        *row = m_initial.at(row->Index);
        ForgetChange(row);
        if (kind == TRowUpdateType::utDeleted) {
            // Fetched rows keep their fetch order; a restored row goes back among them.
            const auto pos = std::find_if(m_rows.begin(), m_rows.end(),
                                          [&](const auto &r) { return r->Index > row->Index || r->Index < 0; });
            m_rows.insert(pos, row);
            SetLastRowNo(int(m_rows.size()));
        }
    }
}

void TAbstractCachedResultSet::SetResolver(std::shared_ptr<ICachedResolver> resolver)
{
    // The first resolver set is kept as the native one; later calls replace only m_resolver.
    if (!m_nativeResolver)
        m_nativeResolver = resolver;
    m_resolver = std::move(resolver);
}

} // namespace dbc
