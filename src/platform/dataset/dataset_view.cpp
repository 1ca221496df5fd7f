// The dataset's row view: navigation, bookmarks, locating, and building the view through the filter and sort.
#include "platform/dataset/dataset.h"

#include "platform/dataset/datasetdetail.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fieldvalue.h"
#include "platform/dataset/roworder.h"

#include <algorithm>
#include <climits>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {

// An invalid wanted value matches only a Null field. Strings honour the case and partial-key
// options, so with loPartialKey "Ab" matches "Abc". Other types go to compareValues.
bool matches(const QVariant &fieldValue, const QVariant &wanted, TLocateOptions options)
{
    if (!wanted.isValid())
        return !fieldValue.isValid();
    if (!fieldValue.isValid())
        return false;
    if (fieldValue.typeId() == QMetaType::QString) {
        const auto cs = options.testFlag(TLocateOption::loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QString a = fieldValue.toString();
        const QString b = wanted.toString();
        return options.testFlag(TLocateOption::loPartialKey) ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
    }
    return compareValues(fieldValue, wanted, false) == 0;
}

} // namespace

// ---- navigation ----

int TDataSet::viewIndexOf(const TRecord *record) const
{
    // ViewPos is a hint, trusted only if the view still holds this record at that index. On a miss
    // every row is renumbered, so later asks hit the hint again. The result is -1 for null or a
    // row not in the view.
    if (!record)
        return -1;
    const int known = record->ViewPos.Value;
    if (known >= 0 && size_t(known) < m_view.size() && m_view[size_t(known)].get() == record)
        return known;
    // The view changed since the row was last placed: number every row again, so the next asks are quick.
    int found = -1;
    for (size_t i = 0; i < m_view.size(); ++i) {
        m_view[i]->ViewPos.Value = int(i);
        if (m_view[i].get() == record)
            found = int(i);
    }
    return found;
}

void TDataSet::scrolled(int oldCursor)
{
    // The scroll event carries the signed distance moved and is sent only when the cursor actually
    // changed.
    if (m_cur != oldCursor)
        DataEvent(TDataEvent::deDataSetScroll, nullptr, m_cur - oldCursor);
}

// Moves to a known index and clears both bof and eof, since the target is a real row.
void TDataSet::moveCursor(int target, bool fireEvents)
{
    if (fireEvents)
        BeforeScroll(*this);
    const int old = m_cur;
    m_cur = target;
    m_bof = m_eof = false;
    scrolled(old);
    if (fireEvents)
        AfterScroll(*this);
}

void TDataSet::First()
{
    CheckBrowseMode();
    BeforeScroll(*this);
    const int old = m_cur;
    // With no rows the cursor becomes -1 and both bof and eof are set.
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    scrolled(old);
    AfterScroll(*this);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    // Every row is read first, so the last row shown really is the last one.
    FetchAll();
    BeforeScroll(*this);
    const int old = m_cur;
    m_cur = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    scrolled(old);
    AfterScroll(*this);
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    // A move past the rows read reads on (as far as the rows it passes).
    while (distance > 0 && m_rowsPending && qint64(m_cur) + distance >= qint64(m_view.size()))
        FetchMore(int(std::clamp<qint64>(qint64(m_cur) + distance - qint64(m_view.size()) + 1, kReadOnRows, INT_MAX)));
    BeforeScroll(*this);
    const int old = m_cur;
    const int last = int(m_view.size()) - 1;
    // A move stops at either end and sets the flag for that end. Cursor 3 with last index 4 and a
    // distance of 5 lands on 4 with eof set, and the call returns 1.
    const int wanted = m_cur + distance;
    if (distance > 0) {
        m_eof = wanted > last;
        m_bof = m_view.empty();
        m_cur = std::min(wanted, last);
    } else {
        m_bof = wanted < 0;
        m_eof = m_view.empty();
        m_cur = m_view.empty() ? -1 : std::max(wanted, 0);
    }
    scrolled(old);
    AfterScroll(*this);
    return m_cur - old;
}

int TDataSet::RecNo() const
{
    // RecNo counts from 1; 0 means inactive or no current row.
    return Active() && m_cur >= 0 ? m_cur + 1 : 0;
}

void TDataSet::SetRecNo(int recNo)
{
    // The jump is relative and goes through MoveBy, so a number past the end stops on the last
    // row.
    MoveBy(recNo - RecNo());
}

int TDataSet::FetchAllAndCount()
{
    FetchAll();
    return RowsInView();
}

// Reads on while the view is empty and rows remain unread.
bool TDataSet::IsEmpty()
{
    // Rows read so far that the filter left out say nothing of the rest.
    while (m_view.empty() && m_rowsPending)
        FetchMore(kReadOnRows);
    return m_view.empty();
}

// ---- reading in parts ----

int TDataSet::FetchMore(int count)
{
    // Rows already stored are skipped by appendToView, which judges only those read now and
    // returns how many joined the view.
    if (!Active() || !m_rowsPending || count <= 0)
        return 0;
    const size_t from = m_rows.size();
    m_rowsPending = InternalFetchMore(count);
    return appendToView(from);
}

void TDataSet::FetchAll()
{
    if (!Active() || !m_rowsPending)
        return;
    // The done callback never stops early, so reading runs until the source is exhausted or the
    // dataset closes.
    RunLongRead([this] { readOnInParts([] { return false; }); });
}

void TDataSet::readOnInParts(const std::function<bool()> &done)
{
    // Each part joins the view before the pause, so whatever runs in it (a repaint, a grid's idle read) finds
    // the rows and the view agreeing.
    while (Active() && m_rowsPending) {
        FetchMore(kReadOnRows);
        if (done() || !Active() || !m_rowsPending)
            return;
        LongReadPause();
    }
}

int TDataSet::appendToView(size_t from)
{
    if (m_rows.size() <= from)
        return 0;
    Impl::ViewKeys &keys = m_impl->viewKeys;
    // Checked before m_generation is bumped, so key positions that matched the view so far can be
    // extended instead of rebuilt.
    const bool keysCurrent = keys.Usable && keys.Layout == m_layout && keys.Generation == m_generation
                             && keys.ViewStamp == m_impl->viewStamp;
    ++m_generation; // the stored rows changed
    const auto shownFrom = [&](size_t first) {
        const std::vector<TRecordPtr> fresh(m_rows.begin() + qsizetype(first), m_rows.end());
        std::vector<TRecordPtr> shown;
        selectRows(fresh, nullptr, shown);
        return shown;
    };
    std::vector<TRecordPtr> shown = shownFrom(from);
    if (shown.empty()) {
        // No new row passed the filter, so the view is unchanged and the positions only take the
        // new generation.
        if (keysCurrent)
            keys.Generation = m_generation; // nothing joined the view
        return 0;
    }
    if (!m_impl->sortKeys.empty()) {
        // The rows join the end when they sort after the last row shown (the store's order is the sort's);
        // otherwise every row is read and sorted once.
        std::vector<TRecordPtr> run;
        // With a sort, the last shown row plus the new ones are sorted as a run. If the run keeps
        // its order, the rows are simply appended: last key 10 with new keys 11 and 12 stays in
        // order, but a new key of 5 does not.
        if (!m_view.empty())
            run.push_back(m_view.back());
        run.insert(run.end(), shown.begin(), shown.end());
        std::vector<TRecordPtr> sorted = run;
        std::vector<bool> descending;
        for (const Impl::SortKey &k : m_impl->sortKeys)
            descending.push_back(k.Descending);
        TRowOrder::Sort(sorted, descending, [this](const TRecordPtr &row, size_t k) {
            return sortValue(*row, *m_impl->sortKeys[k].Field);
        });
        // The order changed, so every remaining row is read, the whole view is sorted, and the
        // cursor stays on its record.
        if (sorted != run) {
            const TRecordPtr keep = currentPtr();
            m_view.insert(m_view.end(), shown.begin(), shown.end());
            if (m_rowsPending) {
                RunLongRead([&] {
                    const size_t rest = m_rows.size();
                    while (m_rowsPending)
                        m_rowsPending = InternalFetchMore(INT_MAX);
                    const std::vector<TRecordPtr> more = shownFrom(rest);
                    m_view.insert(m_view.end(), more.begin(), more.end());
                });
            }
            sortView();
            m_cur = keep ? viewIndexOf(keep.get()) : (m_view.empty() ? -1 : 0);
            DataEvent(TDataEvent::deDataSetChange);
            return int(shown.size());
        }
    }
    const size_t viewFrom = m_view.size();
    m_view.insert(m_view.end(), shown.begin(), shown.end());
    ++m_impl->viewStamp;
    if (keysCurrent) {
        // The key positions grow with the view, so a look-up never waits for them to be built again.
        for (size_t i = viewFrom; i < m_view.size() && keys.Usable; ++i) {
            TTypedCell cell = storedCell(*m_view[i], *keys.Field);
            if (cell.kind == TTypedCell::Kind::Integer) {
                keys.Usable = keys.Positions.Append(cell.integer, int(i));
                continue;
            }
            const QVariant v = cell.kind == TTypedCell::Kind::Other ? recordValue(*m_view[i], *keys.Field)
                                                                    : std::move(cell).value(keys.Field->m_type);
            if (const auto n = integerKey(v))
                keys.Usable = keys.Positions.Append(*n, int(i));
            else
                keys.Usable = !v.isValid();
        }
        if (keys.Usable) {
            keys.Generation = m_generation;
            keys.ViewStamp = m_impl->viewStamp;
        } else {
            keys.Positions.Clear();
        }
    }
    // The first rows to arrive put the cursor on row 0 at bof.
    if (m_cur < 0) {
        m_cur = 0;
        m_bof = true;
        m_eof = false;
    }
    DataEvent(TDataEvent::deRowsAppended, nullptr, int(shown.size()));
    return int(shown.size());
}

// ---- bookmarks ----

TBookmark TDataSet::GetBookmark() const
{
    // The bookmark holds the record by weak reference, so once the record is gone the bookmark no
    // longer resolves.
    return {currentPtr()};
}

TBookmark TDataSet::BookmarkAt(int recNo) const
{
    const int at = recNo - 1;
    // recNo counts from 1, and anything outside the view gives an empty bookmark.
    if (at < 0 || at >= int(m_view.size()))
        return {};
    return {m_view[size_t(at)]};
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    CheckBrowseMode();
    const TRecordPtr r = bookmark.Record.lock();
    const int at = r ? viewIndexOf(r.get()) : -1;
    if (at < 0)
        throw dbc::DbError(u"%1: Record not found"_s.arg(m_name));
    moveCursor(at, true);
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    const TRecordPtr r = bookmark.Record.lock();
    return r && viewIndexOf(r.get()) >= 0;
}

int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    const TRecordPtr ra = a.Record.lock();
    const TRecordPtr rb = b.Record.lock();
    // Bookmarks are ordered by view position. A bookmark whose row is gone counts as -1 and sorts
    // before every row, and two such bookmarks compare equal.
    const int pa = ra ? viewIndexOf(ra.get()) : -1;
    const int pb = rb ? viewIndexOf(rb.get()) : -1;
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// ---- locate ----

QVariantList TDataSet::valueList(const QVariant &values, size_t count)
{
    // With two fields, [1,"a"] is used as is. With one field, a one-element list is used as is.
    // Any other value is wrapped whole, so one field with [1,2] searches for the list itself.
    if (count > 1 && values.typeId() == QMetaType::QVariantList)
        return values.toList();
    if (count == 1 && values.typeId() == QMetaType::QVariantList && values.toList().size() == 1)
        return values.toList();
    return {values};
}

int TDataSet::findRecord(const std::vector<TField *> &fields, const QVariantList &values, TLocateOptions options)
{
    if (fields.empty() || size_t(values.size()) != fields.size())
        throw dbc::DbError(u"%1: Invalid number of search values"_s.arg(m_name));
    // Only a single-field exact search can use the key positions. Otherwise every row is read and
    // scanned, and the first matching index wins.
    if (fields.size() == 1 && !options.testFlag(TLocateOption::loPartialKey)) {
        if (const std::optional<int> at = findKeyReadingOn(*fields.front(), values.front()))
            return *at;
    }
    FetchAll();
    for (size_t i = 0; i < m_view.size(); ++i) {
        TRecord &r = *m_view[i];
        bool ok = true;
        for (size_t j = 0; j < fields.size() && ok; ++j)
            ok = matches(recordValue(r, *fields[j]), values[qsizetype(j)], options);
        if (ok)
            return int(i);
    }
    return -1;
}

std::optional<int> TDataSet::findKeyReadingOn(TField &field, const QVariant &value)
{
    std::optional<int> at = findInViewByKey(field, value);
    // nullopt means the key positions cannot serve this search, and -1 means the key is absent
    // from the rows read so far. Reading on stops once the row is found or the positions fall back
    // to nullopt.
    if (!at || *at >= 0 || !m_rowsPending)
        return at;
    // Reading on may take long: as a read of every row, it goes through `RunLongRead`.
    RunLongRead([&] {
        readOnInParts([&] {
            at = findInViewByKey(field, value);
            return !at || *at >= 0;
        });
    });
    return at;
}

std::optional<int> TDataSet::findInViewByKey(TField &field, const QVariant &value)
{
    // A whole-number key in a big table (or one still being read) is found through the view's key positions;
    // any other search reads the rows in turn, as does any search while a row is inserted (it is in the view
    // only).
    const std::optional<qint64> wanted = integerKey(value);
    if (!wanted || !viewKeysFor(field))
        return std::nullopt;
    return m_impl->viewKeys.Positions.Find(*wanted);
}

bool TDataSet::viewKeysFor(TField &field)
{
    // Key positions are refused for non-data or non-integer fields, for fully read tables of at
    // most kTextKeyedRows rows, and during an insert.
    if (field.m_kind != TFieldKind::fkData || !isIntegerType(field.m_type)
        || (m_rows.size() <= Impl::kTextKeyedRows && !m_rowsPending) || m_baseState == TDataSetState::dsInsert)
        return false;
    Impl::ViewKeys &keys = m_impl->viewKeys;
    // The positions are rebuilt whenever the field, layout, generation or view stamp differs from
    // the ones they were built for.
    if (keys.Field != &field || keys.Layout != m_layout || keys.Generation != m_generation
        || keys.ViewStamp != m_impl->viewStamp) {
        keys.Field = &field;
        keys.Layout = m_layout;
        keys.Generation = m_generation;
        keys.ViewStamp = m_impl->viewStamp;
        keys.Usable = true;
        keys.Positions.Reset(m_view.size());
        // The stored keys read at once; a row with values of its own (edited) reads them.
        std::vector<std::optional<qint64>> stored;
        if (field.m_slot < 0 || field.m_slot >= m_dataCount || !ReadStoredIntegers(field.m_slot, field.m_type, stored))
            stored.clear();
        for (size_t i = 0; i < m_view.size() && keys.Usable; ++i) {
            TRecord &r = *m_view[i];
            // A row with no Data of its own takes its key from the bulk read, where Source is its
            // 1-based index. A Null stored key is skipped.
            if (r.Data.empty() && r.Source > 0 && size_t(r.Source) <= stored.size()) {
                if (const std::optional<qint64> n = stored[size_t(r.Source) - 1])
                    keys.Usable = keys.Positions.Add(*n, int(i));
                continue;
            }
            const QVariant v = recordValue(r, field);
            if (const auto n = integerKey(v))
                keys.Usable = keys.Positions.Add(*n, int(i));
            else
                keys.Usable = !v.isValid(); // a Null row is never found by a number
        }
        if (keys.Usable)
            keys.Positions.Build();
        else
            keys.Positions.Clear();
    }
    return keys.Usable;
}

bool TDataSet::Locate(const QString &fields, const QVariant &values, TLocateOptions options)
{
    CheckBrowseMode();
    // A field list that cannot be resolved, or a wrong count of values, throws before the cursor
    // moves. A match moves the cursor with scroll events.
    const auto list = fieldList(fields);
    const int at = findRecord(list, valueList(values, list.size()), options);
    if (at < 0)
        return false;
    moveCursor(at, true);
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    // Lookup never moves the cursor. One result field gives a bare value, and several give a list
    // in the order named. No match gives an invalid QVariant.
    CheckActive();
    const auto keys = fieldList(keyFields);
    const int at = findRecord(keys, valueList(keyValues, keys.size()), {});
    if (at < 0)
        return {};
    const auto results = fieldList(resultFields);
    TRecord &r = *m_view[size_t(at)];
    if (results.size() == 1)
        return recordValue(r, *results.front());
    QVariantList out;
    for (TField *f : results)
        out.append(recordValue(r, *f));
    return out;
}

// ---- filter and order ----

std::function<int(const QString &)> TDataSet::filterFields() const
{
    // The returned function captures this and matches field names case-insensitively, giving -1
    // for an unknown name.
    return [this](const QString &name) {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i]->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    };
}

void TDataSet::selectRows(const std::vector<TRecordPtr> &rows, const std::vector<int> *only,
                          std::vector<TRecordPtr> &shown)
{
    // The row being judged is the active record, so the expression and OnFilterRecord read it through the
    // fields.
    const TRowFilter::ValueOf valueOf = [this](int field) { return fieldValue(*m_fields[size_t(field)]); };
    TRowFilter::Handler handler;
    if (OnFilterRecord)
        handler = [this](bool &accept) { OnFilterRecord(*this, accept); };
    const auto judge = [&](const TRecordPtr &row) {
        const TempRecord scope(*this, row.get(), TDataSetState::dsFilter);
        return m_impl->filter.Accepts(valueOf, handler);
    };
    // With a candidate list, only those row indexes are judged, in the list's order; otherwise the
    // filter's own Select runs over all rows.
    if (!only) {
        m_impl->filter.Select(rows, shown, bool(handler), judge);
        return;
    }
    shown.clear();
    for (const int i : *only) {
        if (judge(rows[size_t(i)]))
            shown.push_back(rows[size_t(i)]);
    }
}

void TDataSet::rebuildView(const TRecord *keep)
{
    ++m_impl->viewStamp;
    std::vector<int> candidates;
    // If the filter is a number equality on an integer field, only rows holding that number are
    // judged; the filter still judges each of them.
    const bool equality = rowsPassingEquality(bool(OnFilterRecord), candidates);
    selectRows(m_rows, equality ? &candidates : nullptr, m_view);
    sortView();
    m_cur = keep ? viewIndexOf(keep) : -1;
    if (m_cur < 0)
        m_cur = m_view.empty() ? -1 : 0;
}

bool TDataSet::rowsPassingEquality(bool hasHandler, std::vector<int> &rows)
{
    if (!m_impl->filter.Judges(hasHandler))
        return false;
    const auto equality = m_impl->filter.FieldEqualsNumber();
    if (!equality || equality->Slot < 0 || size_t(equality->Slot) >= m_fields.size())
        return false;
    const TField &field = *m_fields[size_t(equality->Slot)];
    if (field.m_kind != TFieldKind::fkData || !isIntegerType(field.m_type))
        return false;
    // Cached groups built for an older layout are dropped, and each field keeps one entry.
    std::erase_if(m_impl->numberGroups, [this](const Impl::NumberGroups &g) { return g.Layout != m_layout; });
    Impl::NumberGroups *groups = nullptr;
    for (Impl::NumberGroups &g : m_impl->numberGroups) {
        if (g.Field == &field)
            groups = &g;
    }
    if (!groups) {
        groups = &m_impl->numberGroups.emplace_back();
        groups->Field = &field;
        groups->Layout = m_layout;
    }
    // Rows with values 3, Null, 5, 3 give the sorted pairs (3,0),(3,3),(5,2). Any value that is
    // not a whole number makes the groups unusable, and the filter then judges every row.
    if (groups->Generation != m_generation) {
        // Rows by (number, position); Null never equals, and any other value leaves the rows to be judged.
        groups->Generation = m_generation;
        groups->Rows.clear();
        groups->Usable = true;
        for (size_t i = 0; i < m_rows.size() && groups->Usable; ++i) {
            const QVariant value = recordValue(*m_rows[i], field);
            if (!value.isValid())
                continue;
            const std::optional<qint64> number = integerKey(value);
            groups->Usable = number.has_value();
            if (number)
                groups->Rows.emplace_back(*number, int(i));
        }
        if (groups->Usable)
            std::sort(groups->Rows.begin(), groups->Rows.end());
        else
            groups->Rows = {};
    }
    if (!groups->Usable)
        return false;
    const qint64 number = equality->Number;
    // Using -1 as the position makes lower_bound stop at the first pair for the number, so a
    // filter for 3 yields rows 0 and 3.
    auto at = std::lower_bound(groups->Rows.begin(), groups->Rows.end(), std::pair{number, -1});
    rows.clear();
    for (; at != groups->Rows.end() && at->first == number; ++at)
        rows.push_back(at->second);
    return true;
}

void TDataSet::sortView()
{
    // Sorting changes positions, so the stamp is bumped to invalidate key positions tied to the
    // old order.
    ++m_impl->viewStamp;
    std::vector<bool> descending;
    for (const Impl::SortKey &k : m_impl->sortKeys)
        descending.push_back(k.Descending);
    TRowOrder::Sort(m_view, descending,
                    [this](const TRecordPtr &row, size_t k) { return sortValue(*row, *m_impl->sortKeys[k].Field); });
}

void TDataSet::parseSort()
{
    std::vector<Impl::SortKey> keys;
    for (const TRowOrder::Key &k : TRowOrder::Parse(m_impl->sortedFields))
        keys.push_back({&FieldByName(k.Name), k.Descending});
    // The keys are replaced only after every name resolves, so a throw from FieldByName leaves the
    // old sort in place.
    m_impl->sortKeys = std::move(keys);
}

const QString &TDataSet::SortedFields() const
{
    return m_impl->sortedFields;
}

void TDataSet::SetSortedFields(const QString &fields)
{
    const QString old = m_impl->sortedFields;
    // The text is always stored, and an inactive dataset only parses it on Open. If parsing
    // throws, the old text is restored.
    m_impl->sortedFields = fields;
    if (!Active())
        return;
    CheckBrowseMode();
    OnFailure undo([&] { m_impl->sortedFields = old; });
    parseSort();
    undo.dismiss();
    FetchAll(); // a new order places every row
    const TRecordPtr keep = currentPtr();
    // An empty sort rebuilds the view in read order, while a sort reorders it. Either way the
    // cursor stays on its record.
    if (m_impl->sortKeys.empty())
        rebuildView(keep.get()); // back to the read order
    else
        sortView();
    m_cur = keep ? viewIndexOf(keep.get()) : (m_view.empty() ? -1 : 0);
    DataEvent(TDataEvent::deDataSetChange);
}

std::optional<TFieldEquality> TDataSet::StoreFilter() const
{
    // The equality is offered to the store only when the filter is on and no OnFilterRecord
    // handler can reject more rows.
    if (!m_impl->filter.Enabled() || OnFilterRecord)
        return std::nullopt;
    return m_impl->filter.FieldEqualsNumber();
}

void TDataSet::refilterFromStart()
{
    // If the stored rows were already narrowed by the filter, they are read again so rows it left
    // out can return. The cursor then goes to the first row.
    if (RowsNarrowedByFilter()) {
        InternalRefresh();
        ++m_generation;
        ++m_impl->calcEpoch;
    }
    rebuildView(nullptr);
    m_bof = true;
    m_eof = m_view.empty();
    DataEvent(TDataEvent::deDataSetChange);
}

const QString &TDataSet::Filter() const
{
    return m_impl->filter.Text();
}

void TDataSet::SetFilter(const QString &text)
{
    const QString old = m_impl->filter.Text();
    // While inactive, the text is set without field indexes; Open binds them.
    m_impl->filter.SetText(text, Active() ? filterFields() : TRowFilter::FieldIndex());
    if (Active() && Filtered()) {
        // If refiltering throws, the previous filter text is restored.
        OnFailure undo([&] { m_impl->filter.SetText(old, filterFields()); });
        CheckBrowseMode();
        refilterFromStart();
        undo.dismiss();
    }
}

bool TDataSet::Filtered() const
{
    return m_impl->filter.Enabled();
}

void TDataSet::SetFiltered(bool value)
{
    if (Filtered() == value)
        return;
    // Pending edits are posted or cancelled under the old filter setting before it changes.
    if (Active())
        CheckBrowseMode();
    m_impl->filter.SetEnabled(value);
    if (!Active())
        return;
    OnFailure undo([&] { m_impl->filter.SetEnabled(!value); });
    refilterFromStart();
    undo.dismiss();
}

bool TDataSet::FilterCaseInsensitive() const
{
    return m_impl->filter.CaseInsensitive();
}

void TDataSet::SetFilterCaseInsensitive(bool value)
{
    m_impl->filter.SetCaseInsensitive(value);
    // Only the view is rebuilt, without re-reading the store.
    if (Active() && Filtered())
        Refilter();
}

void TDataSet::Refilter()
{
    if (!Active())
        return;
    CheckBrowseMode();
    const TRecordPtr keep = currentPtr();
    // The current row stays current if it still passes the filter; otherwise the cursor goes to
    // the first row.
    rebuildView(keep.get());
    m_bof = m_eof = m_view.empty();
    DataEvent(TDataEvent::deDataSetChange);
}

} // namespace dataset
