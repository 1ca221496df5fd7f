// The dataset's states: opening and closing, editing, posting, cancelling, deleting and re-reading.
#include "platform/dataset/dataset.h"

#include "platform/base/abort.h"
#include "platform/dataset/datasetdetail.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fieldvalue.h"

using namespace Qt::Literals::StringLiterals;

namespace dataset {

// ---- state ----

void TDataSet::CheckActive() const
{
    // Most public operations call this first, so each of them fails on a closed dataset with an
    // error that names the dataset.
    if (!Active())
        throw dbc::DbError(u"%1: Cannot perform this operation on a closed dataset"_s.arg(m_name));
}

void TDataSet::checkCanModify() const
{
    if (!CanModify())
        throw dbc::DbError(u"%1: Cannot modify a read-only dataset"_s.arg(m_name));
}

// Only stored data fields that are required and not auto-increment are checked, and an invalid
// QVariant in the edit copy counts as no value. The first empty field throws, so later ones go
// unreported. It reads m_editRecord, so it must run only while a row is being edited.
void TDataSet::checkRequiredFields() const
{
    for (const auto &f : m_fields) {
        if (f->m_kind == TFieldKind::fkData && f->m_required && !f->m_autoInc
            && !m_editRecord->Data[size_t(f->m_slot)].isValid())
            throw dbc::DbError(u"Field '%1' must have a value"_s.arg(f->DisplayName()));
    }
}

// Empties every row, view and cache member. It bumps viewStamp and m_generation so cached key
// positions and number groups stamped with the old values stop matching. It does not call
// InternalClose; Close and Open's rollback pair the two.
void TDataSet::closeRows()
{
    m_editRecord.reset();
    m_editOrigin = nullptr;
    m_view.clear();
    ++m_impl->viewStamp;
    m_impl->viewKeys.Positions.Clear();
    ClearRows();
    m_cur = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_rowsPending = false;
    m_impl->keyIndexes.clear();
    m_impl->calcCache.clear();
    m_impl->calcNext = 0;
    m_impl->numberGroups.clear();
    ++m_generation;
    setState(TDataSetState::dsInactive);
}

void TDataSet::Open()
{
    if (Active())
        return;
    BeforeOpen(*this);
    {
        // If any step after BeforeOpen throws, the rows are dropped and the source is closed
        // again, so the dataset never stays half open.
        OnFailure rollback([this] {
            closeRows();
            InternalClose();
        });
        InternalOpen();
        // The filter is bound to the field indexes and the sort keys are parsed before
        // rebuildView, because building the view runs both.
        m_impl->filter.Bind(filterFields());
        parseSort();
        ++m_generation;
        ++m_impl->calcEpoch;
        setState(TDataSetState::dsBrowse);
        rebuildView(nullptr);
        // Key positions are built now only while rows remain unread and an auto-increment field
        // exists.
        keepKeyPositions();
        m_bof = true;
        m_eof = m_view.empty();
        rollback.dismiss();
    }
    DataEvent(TDataEvent::deUpdateState);
    AfterOpen(*this);
    // IsEmpty may read on until a row passes the filter, so AfterScroll fires only when a row is
    // really shown.
    if (!IsEmpty())
        AfterScroll(*this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    BeforeClose(*this);
    closeRows();
    InternalClose();
    DataEvent(TDataEvent::deUpdateState);
    AfterClose(*this);
}

void TDataSet::Edit()
{
    CheckActive();
    // On an empty dataset Edit becomes an Append, so the dataset enters insert mode rather than
    // edit mode.
    if (editing())
        return;
    if (IsEmpty()) {
        Append();
        return;
    }
    CheckBrowseMode();
    checkCanModify();
    BeforeEdit(*this);
    TRecord *current = currentStored();
    // BeforeEdit or the browse-mode check may have moved to no row or started an edit, so both are
    // checked again here.
    if (!current || editing())
        return;
    // Edits go to a copy of the stored row. m_editOrigin keeps the stored row, and Post copies the
    // edited Data back into it, while Cancel just drops the copy.
    m_editRecord = std::make_shared<TRecord>(*current);
    ownValues(*m_editRecord);
    m_editOrigin = current;
    m_modified = false;
    setState(TDataSetState::dsEdit);
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deRecordChange);
    AfterEdit(*this);
}

void TDataSet::Insert()
{
    insertRecord(false);
}

void TDataSet::Append()
{
    insertRecord(true);
}

void TDataSet::insertRecord(bool append)
{
    CheckActive();
    CheckBrowseMode();
    // FetchAll runs before the insert position is chosen, so an appended row lands after every row
    // in the source.
    FetchAll(); // a new row goes after every row read
    checkCanModify();
    BeforeInsert(*this);
    BeforeScroll(*this);
    // The Before handlers may have started an edit; then nothing is inserted.
    if (editing())
        return;
    TRecordPtr record = NewRecord();
    InternalInitRecord(*record);
    // Append, or having no current row, puts the new row at the end; Insert puts it at the cursor.
    // With 5 rows and the cursor at 2, Insert places it at 2 and moves the old row 2 to 3, while
    // Append places it at 5.
    const int pos = append || m_cur < 0 ? int(m_view.size()) : m_cur;
    m_insertFrom = m_cur;
    m_view.insert(m_view.begin() + pos, record);
    ++m_impl->viewStamp;
    m_cur = pos;
    m_editRecord = record;
    m_editOrigin = nullptr;
    m_bof = m_eof = false;
    setState(TDataSetState::dsInsert);
    {
        // If recalculation or OnNewRecord throws, discardEdit takes the new row out of the view
        // and returns to browse mode.
        OnFailure undo([this] { discardEdit(); });
        recalcEditRecord();
        OnNewRecord(*this);
        undo.dismiss();
    }
    // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels an untouched
    // new row rather than posting it.
    m_modified = false;
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    AfterInsert(*this);
    AfterScroll(*this);
}

void TDataSet::discardEdit()
{
    // An unposted inserted row exists only in the view. It is removed, and the cursor returns to
    // where it was before the insert, clamped: with 3 rows left, m_insertFrom of -1 gives 0 and 5
    // gives 2.
    if (m_baseState == TDataSetState::dsInsert && m_editRecord) {
        const int at = viewIndexOf(m_editRecord.get());
        if (at >= 0)
            m_view.erase(m_view.begin() + at);
        ++m_impl->viewStamp;
        m_cur = m_view.empty() ? -1 : std::clamp(m_insertFrom, 0, int(m_view.size()) - 1);
    }
    m_editRecord.reset();
    m_editOrigin = nullptr;
    m_modified = false;
    m_bof = m_eof = m_view.empty();
    setState(TDataSetState::dsBrowse);
}

void TDataSet::UpdateRecord()
{
    // Tells attached controls to write their pending values into the edit record.
    if (!editing())
        throw dbc::DbError(u"%1: Dataset not in edit or insert mode"_s.arg(m_name));
    DataEvent(TDataEvent::deUpdateRecord);
}

// Runs op until it succeeds. Without a handler, or when the handler leaves daFail, the error is
// rethrown; daAbort turns it into Abort. Any other action runs op again.
template<typename Op> void TDataSet::runChecked(Event<TDataSet &, const dbc::DbError &, TDataAction &> &handler, Op op)
{
    for (;;) {
        try {
            op();
            return;
        } catch (const dbc::DbError &e) {
            if (!handler)
                throw;
            TDataAction action = TDataAction::daFail;
            handler(*this, e, action);
            if (action == TDataAction::daFail)
                throw;
            if (action == TDataAction::daAbort)
                throw Abort();
        }
    }
}

bool TDataSet::Post()
{
    CheckActive();
    if (!editing())
        return false;
    UpdateRecord();
    // Linked controls may cancel the edit here, so editing() is checked after this event and again
    // after BeforePost.
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (!editing())
        return false; // a control cancelled a row nobody filled
    BeforePost(*this);
    if (!editing())
        return false; // the handler cancelled
    m_lastPostFailed = false;
    runChecked(OnPostError, [this] { InternalPost(); });
    // A failure flagged during InternalPost makes Post return false while the dataset stays in
    // edit or insert mode.
    if (m_lastPostFailed || !editing())
        return false;
    // In insert mode this is the new record itself, already in the view and now in m_rows. In edit
    // mode it is the stored row at the cursor, which now holds the edited Data.
    TRecordPtr record = m_baseState == TDataSetState::dsInsert ? m_editRecord : currentPtr();
    m_editRecord.reset();
    m_editOrigin = nullptr;
    m_modified = false;
    forgetCalc(*record);
    ++m_generation;
    setState(TDataSetState::dsBrowse);
    // The posted values may change the row's sort position, so the view is sorted again and the
    // cursor follows the record.
    if (!m_impl->sortKeys.empty()) {
        sortView();
        m_cur = viewIndexOf(record.get());
    }
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    AfterPost(*this);
    return true;
}

void TDataSet::InternalPost()
{
    m_lastPostFailed = false;
    OnFailure failed([this] { m_lastPostFailed = true; });
    checkRequiredFields();
    // An insert passes no origin. WriteRecord runs before m_rows changes, so a throw leaves the
    // stored rows as they were.
    WriteRecord(m_baseState == TDataSetState::dsInsert ? nullptr : m_editOrigin, *m_editRecord);
    if (m_baseState == TDataSetState::dsInsert)
        m_rows.push_back(m_editRecord);
    else
        m_editOrigin->Data = m_editRecord->Data;
    failed.dismiss();
}

void TDataSet::Cancel()
{
    // Cancel is rechecked after each event because a control or BeforeCancel may already have
    // ended the edit.
    if (!editing())
        return;
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (!editing())
        return;
    BeforeCancel(*this);
    if (!editing())
        return;
    discardEdit();
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    AfterCancel(*this);
}

bool TDataSet::Delete()
{
    CheckActive();
    // Deleting an unposted insert only cancels it, and that counts as success.
    if (m_baseState == TDataSetState::dsInsert) {
        Cancel();
        return true;
    }
    if (IsEmpty())
        throw dbc::DbError(u"%1: Cannot perform this operation on an empty dataset"_s.arg(m_name));
    checkCanModify();
    DataEvent(TDataEvent::deCheckBrowseMode);
    BeforeDelete(*this);
    BeforeScroll(*this);
    const TRecordPtr victim = currentPtr();
    if (!victim)
        return false;
    m_lastDeleteFailed = false;
    runChecked(OnDeleteError, [this] { InternalDelete(); });
    if (m_lastDeleteFailed)
        return false;
    m_editRecord.reset();
    m_editOrigin = nullptr;
    m_modified = false;
    setState(TDataSetState::dsBrowse);
    // The cursor stays at the deleted row's index. In [A,B,C], deleting C leaves the cursor on B
    // with eof set, and deleting A puts the cursor on B at index 0.
    const int at = viewIndexOf(victim.get());
    if (at >= 0) {
        m_view.erase(m_view.begin() + at);
        ++m_impl->viewStamp;
        if (m_view.empty()) {
            m_cur = -1;
            m_bof = m_eof = true;
        } else if (at >= int(m_view.size())) {
            m_cur = int(m_view.size()) - 1;
            m_bof = false;
            m_eof = true;
        } else {
            m_cur = at;
            m_bof = m_eof = false;
        }
    }
    ++m_generation;
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    AfterDelete(*this);
    AfterScroll(*this);
    return true;
}

void TDataSet::InternalDelete()
{
    m_lastDeleteFailed = false;
    OnFailure failed([this] { m_lastDeleteFailed = true; });
    // The stored row at the cursor is passed to RemoveRecord before m_rows drops it. A row that is
    // not found removes nothing, and this does not count as a failure.
    const int index = RowIndexOf(currentStored());
    if (index >= 0) {
        RemoveRecord(index);
        m_rows.erase(m_rows.begin() + index);
    }
    failed.dismiss();
}

void TDataSet::Refresh()
{
    CheckActive();
    // Pending edits are posted or cancelled before the rows are read again.
    CheckBrowseMode();
    BeforeRefresh(*this);
    rereadStaying([this] { InternalRefresh(); });
    AfterRefresh(*this);
}

void TDataSet::widenRows()
{
    rereadStaying([this] { InternalWiden(); });
}

TField *TDataSet::autoIncField() const
{
    for (const auto &f : m_fields) {
        if (f->m_kind == TFieldKind::fkData && f->m_autoInc)
            return f.get();
    }
    return nullptr;
}

void TDataSet::keepKeyPositions()
{
    // viewKeysFor does the building; an auto-increment field is the only key kept.
    if (TField *key = autoIncField(); key && m_rowsPending)
        viewKeysFor(*key);
}

// Re-reads the rows and tries to keep the cursor on the row with the same auto-increment key. The
// key positions (which may read on) are tried first, and a row-by-row scan follows. If neither
// finds it, the old index is clamped, so cursor 7 in a view of 4 rows becomes 3.
void TDataSet::rereadStaying(const std::function<void()> &read)
{
    TField *key = autoIncField();
    const QVariant keyValue = key ? fieldValue(*key) : QVariant();
    const int oldCur = m_cur;
    read();
    ++m_generation;
    ++m_impl->calcEpoch;
    rebuildView(nullptr);
    keepKeyPositions();
    int target = -1;
    if (keyValue.isValid()) {
        if (const std::optional<int> at = findKeyReadingOn(*key, keyValue))
            target = *at;
        else
            FetchAll();
        // This scan runs only when the key look-up found no row, comparing each shown row's key
        // with the saved value.
        for (size_t i = 0; i < m_view.size() && target < 0; ++i) {
            if (compareValues(recordValue(*m_view[i], *key), keyValue) == 0)
                target = int(i);
        }
    }
    if (target < 0 && !m_view.empty())
        target = std::clamp(oldCur, 0, int(m_view.size()) - 1);
    m_cur = target;
    m_bof = m_eof = m_view.empty();
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // Linked controls get the chance to push or cancel their edits first. Then modified edits are
    // posted and untouched ones cancelled.
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (!editing())
        return;
    UpdateRecord();
    if (m_modified)
        Post();
    else
        Cancel();
}

} // namespace dataset
