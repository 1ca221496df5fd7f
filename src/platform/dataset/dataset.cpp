/*
 * Keeps a dataset's fields and rows and answers field reads and writes for the current, edited or
 * temporarily selected record. A record either owns its values in Data or, with Data empty, reads
 * them from storage by its Source number. Calculated and lookup values live in a small ring of
 * cache entries stamped by calcStamp. A layout stamp, renewed on every field list change,
 * invalidates the name cache, key lists and key indexes, and a key index is rebuilt when the
 * dataset's generation moves. DataEvent passes notifications to the attached sources, or holds
 * them back while controls are disabled.
 */
#include "platform/dataset/dataset.h"

#include "platform/base/abort.h"
#include "platform/base/sharedblocks.h"
#include "platform/dataset/datasetdetail.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fieldvalue.h"

#include <QScopeGuard>
#include <QVarLengthArray>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {

// Splits on ';', trims each part and strips one pair of brackets: "[Order Id]; Name;" gives "Order
// Id" and "Name", while "[]" becomes empty and is dropped.
QStringList splitNames(const QString &names)
{
    QStringList out;
    for (QString n : names.split(u';', Qt::SkipEmptyParts)) {
        n = n.trimmed();
        if (n.startsWith(u'[') && n.endsWith(u']'))
            n = n.mid(1, n.size() - 2);
        if (!n.isEmpty())
            out.append(n);
    }
    return out;
}

// Layout stamps are unique across datasets, so a cache keyed by one cannot mistake another dataset's fields.
quint64 nextLayout()
{
    static quint64 last = 0;
    return ++last;
}

// The separator ends every value, so two-field keys such as "a","bc" and "ab","c" give different
// texts.
void appendRecordKey(QString &key, const QVariant &value)
{
    appendKeyText(key, value);
    key += u'\x1f';
}

} // namespace

// Each dataset starts with a fresh layout stamp, so its caches never match another dataset's.
TDataSet::TDataSet(QString name) : m_name(std::move(name)), m_layout(nextLayout()), m_impl(std::make_unique<Impl>())
{
    registerValueTypes();
}

TDataSet::~TDataSet()
{
    closeRows();
    // Iterates a copy, since detaching a source may change the list.
    const auto sources = m_dataSources;
    for (TDataSource *s : sources)
        s->SetDataSet(nullptr);
}

// ---- fields ----

TField &TDataSet::AddField(const QString &name, TFieldType type, int size)
{
    // The field list can change only while the dataset is closed.
    if (Active())
        throw dbc::DbError(u"%1: Cannot perform this operation on an open dataset"_s.arg(m_name));
    auto f = std::make_unique<TField>(*this, name, type, TFieldKind::fkData, size);
    // A data field has no column until DefineDataFields matches it to a definition.
    f->m_slot = -1;
    m_fields.push_back(std::move(f));
    layoutChanged();
    return *m_fields.back();
}

TField &TDataSet::AddCalcField(const QString &name, TFieldType type, int size)
{
    if (Active())
        throw dbc::DbError(u"%1: Cannot perform this operation on an open dataset"_s.arg(m_name));
    auto f = std::make_unique<TField>(*this, name, type, TFieldKind::fkCalculated, size);
    // Calculated and lookup fields share one numbering in order of addition, which indexes the
    // values of a calc cache entry.
    f->m_slot = m_calcCount++;
    m_fields.push_back(std::move(f));
    layoutChanged();
    return *m_fields.back();
}

TField &TDataSet::AddLookupField(const QString &name, TFieldType type, const QString &keyFields,
                                 TDataSet *lookupDataSet, const QString &lookupKeyFields,
                                 const QString &lookupResultField, int size)
{
    if (Active())
        throw dbc::DbError(u"%1: Cannot perform this operation on an open dataset"_s.arg(m_name));
    auto f = std::make_unique<TField>(*this, name, type, TFieldKind::fkLookup, size);
    f->m_slot = m_calcCount++;
    f->KeyFields = keyFields;
    f->LookupDataSet = lookupDataSet;
    f->LookupKeyFields = lookupKeyFields;
    f->LookupResultField = lookupResultField;
    m_fields.push_back(std::move(f));
    layoutChanged();
    return *m_fields.back();
}

// The cache is cleared whenever the layout stamp has moved.
TField *TDataSet::FindField(const QString &name) const
{
    // Handlers look fields up by name for every row; the answers hold while the field list stays the same.
    if (m_impl->namesLayout != m_layout) {
        m_impl->names.clear();
        m_impl->nameHits.fill({});
        m_impl->namesLayout = m_layout;
    }
    // Two places for each address, so a handler's few names seldom push each other out.
    const size_t pair = (quintptr(name.constData()) * 0x9E3779B97F4A7C15ULL >> 32) % (m_impl->nameHits.size() / 2);
    Impl::NameHit *const hits = &m_impl->nameHits[2 * pair];
    for (int i = 0; i < 2; ++i) {
        if (hits[i].Data == name.constData() && hits[i].Name == name)
            return hits[i].Field;
    }
    // The second place is used only when the first is taken and the second is free; otherwise the
    // first is overwritten.
    Impl::NameHit &hit = hits[hits[0].Data && !hits[1].Data ? 1 : 0];
    // The map is keyed by exact text and also holds names that matched nothing, so a repeated miss
    // is answered as null without a scan.
    if (const auto it = m_impl->names.constFind(name); it != m_impl->names.cend()) {
        hit = {name.constData(), name, *it};
        return *it;
    }
    TField *found = nullptr;
    for (const auto &f : m_fields) {
        // Case-insensitive, and the first field in list order wins.
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            found = f.get();
            break;
        }
    }
    // Beyond kMaxCachedNames, answers are still returned but no longer cached.
    if (m_impl->names.size() < Impl::kMaxCachedNames)
        m_impl->names.insert(name, found);
    return found;
}

TField &TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw dbc::DbError(u"%1: Field '%2' not found"_s.arg(m_name, name));
    return *f;
}

void TDataSet::SetOnlyDefinedFields(bool only)
{
    if (Active())
        throw dbc::DbError(u"%1: Cannot perform this operation on an open dataset"_s.arg(m_name));
    m_onlyDefinedFields = only;
}

std::vector<TField *> TDataSet::fieldList(const QString &names) const
{
    std::vector<TField *> out;
    // Throws on the first unknown name, before any later one is read.
    for (const QString &n : splitNames(names))
        out.push_back(&FieldByName(n));
    return out;
}

std::vector<TField *> TDataSet::DataFields() const
{
    // Indexed by column; a column without a field, such as one dropped by the only-defined-fields
    // rule, stays null.
    std::vector<TField *> out(size_t(m_dataCount), nullptr);
    for (const auto &f : m_fields) {
        if (f->m_kind == TFieldKind::fkData && f->m_slot >= 0 && f->m_slot < m_dataCount)
            out[size_t(f->m_slot)] = f.get();
    }
    return out;
}

void TDataSet::DefineDataFields(const std::vector<TFieldDef> &defs)
{
    // Each definition can match one field only, so two fields with the same name bind to
    // successive columns of that name.
    std::vector<bool> used(defs.size(), false);
    const auto defIndex = [&](const QString &name) {
        for (size_t i = 0; i < defs.size(); ++i) {
            if (!used[i] && defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    };
    std::vector<std::unique_ptr<TField>> kept;
    for (auto &f : m_fields) {
        if (f->m_kind != TFieldKind::fkData) {
            kept.push_back(std::move(f));
            continue;
        }
        // With only defined fields, auto-created fields are dropped and made anew from the
        // definitions only if declared.
        if (f->m_autoCreated && m_onlyDefinedFields)
            continue;
        const int i = defIndex(f->m_name);
        if (i < 0) {
            // An auto-created field whose column has gone is dropped silently; a declared field
            // without a column is an error.
            if (f->m_autoCreated)
                continue;
            throw dbc::DbError(u"%1: Field '%2' not found"_s.arg(m_name, f->m_name));
        }
        used[size_t(i)] = true;
        f->m_slot = i;
        f->m_autoInc = defs[size_t(i)].AutoIncrement;
        // Declared fields keep their own type and size; auto-created ones follow the column.
        if (f->m_autoCreated) {
            f->m_type = defs[size_t(i)].Type;
            f->m_size = defs[size_t(i)].Size;
        }
        kept.push_back(std::move(f));
    }
    for (size_t i = 0; i < defs.size(); ++i) {
        if (used[i] || m_onlyDefinedFields)
            continue;
        auto f = std::make_unique<TField>(*this, defs[i].Name, defs[i].Type, TFieldKind::fkData, defs[i].Size);
        f->m_slot = int(i);
        f->m_autoCreated = true;
        f->m_autoInc = defs[i].AutoIncrement;
        // Auto-increment columns are created read-only.
        f->m_readOnly = defs[i].AutoIncrement;
        kept.push_back(std::move(f));
    }
    // Data fields in column order, then the lookup and calculated ones in their order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
        const bool ad = a->m_kind == TFieldKind::fkData;
        const bool bd = b->m_kind == TFieldKind::fkData;
        if (ad != bd)
            return ad;
        // Among data fields the order is by column; two non-data fields compare equal, so the
        // stable sort keeps their order.
        return ad && a->m_slot < b->m_slot;
    });
    m_fields = std::move(kept);
    // The column count comes from the definitions, even for columns no field holds.
    m_dataCount = int(defs.size());
    layoutChanged();
    // The layout notice goes out here only while the dataset is closed.
    if (m_state == TDataSetState::dsInactive)
        DataEvent(TDataEvent::deLayoutChange);
}

QStringList TDataSet::ColumnsToRead() const
{
    QStringList columns;
    // An empty list means every column is read.
    if (!m_onlyDefinedFields || CanModify()) // a written row carries every column
        return columns;
    for (const auto &f : m_fields) {
        if (f->m_kind == TFieldKind::fkData && !f->m_autoCreated)
            columns.push_back(f->m_name);
    }
    return columns;
}

TRecordPtr TDataSet::NewRecord() const
{
    auto r = std::make_shared<TRecord>();
    // A new record owns one empty value per column and has no Source, so nothing is read from
    // storage for it.
    r->Data.resize(size_t(m_dataCount));
    return r;
}

void TDataSet::AppendStoredRecords(int first, int last)
{
    int source = first;
    // Appends last-first+1 rows with Source numbers first through last and empty Data: first=1,
    // last=3 gives three rows with Sources 1, 2 and 3.
    base::appendInSharedBlocks(m_rows, last - first + 1, [&source](TRecord &r) { r.Source = source++; });
}

void TDataSet::ClearRows()
{
    // Sources are zeroed first, so a record still held elsewhere through its shared pointer stops
    // reading storage that no longer matches.
    for (const auto &r : m_rows)
        r->Source = 0;
    m_rows.clear();
}

QVariant TDataSet::DataValue(const TRecord &record, int slot)
{
    if (slot < 0 || slot >= m_dataCount)
        return {};
    if (size_t(slot) < record.Data.size())
        return record.Data[size_t(slot)];
    if (record.Source <= 0)
        return {};
    // The stored read needs the column's type, taken from the data field bound to that slot; with
    // no such field the value is empty.
    for (const auto &f : m_fields) {
        if (f->m_kind == TFieldKind::fkData && f->m_slot == slot)
            return ReadStoredValue(record.Source, slot, f->m_type);
    }
    return {};
}

void TDataSet::ownValues(TRecord &record)
{
    // Copies the stored values into the record once, for example before it is edited. A record
    // that already owns its values, or has no Source, is left alone.
    if (!record.Data.empty() || record.Source <= 0)
        return;
    std::vector<QVariant> values(static_cast<size_t>(m_dataCount));
    for (const auto &f : m_fields) {
        if (f->m_kind == TFieldKind::fkData && f->m_slot >= 0 && f->m_slot < m_dataCount)
            values[size_t(f->m_slot)] = ReadStoredValue(record.Source, f->m_slot, f->m_type);
    }
    record.Data = std::move(values);
}

void TDataSet::layoutChanged()
{
    m_layout = nextLayout();
}

int TDataSet::RowIndexOf(const TRecord *record) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].get() == record)
            return int(i);
    }
    return -1;
}

// ---- values ----

bool TDataSet::editing() const
{
    return m_baseState == TDataSetState::dsEdit || m_baseState == TDataSetState::dsInsert;
}

// While a temporary record is selected, the visible state keeps the temporary one and only the
// base state changes.
void TDataSet::setState(TDataSetState state)
{
    m_baseState = state;
    if (!m_tempRecord)
        m_state = state;
}

TRecord *TDataSet::currentStored() const
{
    return m_cur >= 0 && m_cur < int(m_view.size()) ? m_view[size_t(m_cur)].get() : nullptr;
}

TRecordPtr TDataSet::currentPtr() const
{
    return m_cur >= 0 && m_cur < int(m_view.size()) ? m_view[size_t(m_cur)] : nullptr;
}

TRecord *TDataSet::activeRecord() const
{
    // Order of preference: the temporary record of a scope or calculation, then the pending edit,
    // then the current row.
    if (m_tempRecord)
        return m_tempRecord;
    if (m_editRecord)
        return m_editRecord.get();
    return currentStored();
}

QVariant TDataSet::fieldValue(const TField &field) const
{
    TRecord *r = activeRecord();
    // The null record is what a scope that found no row selects, and all its fields read empty.
    if (!r || r == &m_nullRecord)
        return {};
    return const_cast<TDataSet *>(this)->recordValue(*r, field);
}

TTypedCell TDataSet::fieldCell(const TField &field) const
{
    TRecord *r = activeRecord();
    if (!r || r == &m_nullRecord)
        return {TTypedCell::Kind::Null};
    return const_cast<TDataSet *>(this)->storedCell(*r, field);
}

QString TDataSet::fieldText(const TField &field, bool display) const
{
    TTypedCell cell = fieldCell(field);
    // A typed cell that is not Other is formatted directly; Other goes through the QVariant value.
    if (cell.kind != TTypedCell::Kind::Other)
        return field.formatCell(std::move(cell), display);
    return field.formatValue(fieldValue(field), display);
}

TTypedCell TDataSet::storedCell(const TRecord &record, const TField &field)
{
    // A cell is read only for a data field whose value lives in storage; every other case returns
    // the default cell.
    if (field.m_kind != TFieldKind::fkData || field.m_slot < 0 || size_t(field.m_slot) < record.Data.size()
        || record.Source <= 0 || field.m_slot >= m_dataCount)
        return {};
    return ReadStoredCell(record.Source, field.m_slot, field.m_type);
}

QVariant TDataSet::recordValue(TRecord &record, const TField &field)
{
    if (field.m_kind == TFieldKind::fkData) {
        if (field.m_slot < 0)
            return {};
        if (size_t(field.m_slot) < record.Data.size())
            return record.Data[size_t(field.m_slot)];
        // A record without Data and without Source, or a column past the count, reads empty.
        return record.Source > 0 && field.m_slot < m_dataCount
                   ? ReadStoredValue(record.Source, field.m_slot, field.m_type)
                   : QVariant();
    }
    // Calculated and lookup values come from the calc cache, computed on demand.
    if (m_calcCount == 0 || field.m_slot < 0)
        return {};
    const CalcEntry *entry = ensureCalc(record);
    return entry && size_t(field.m_slot) < entry->Values.size() ? entry->Values[size_t(field.m_slot)] : QVariant();
}

TSortInput TDataSet::ReadStoredSortValue(int source, int slot, TFieldType type)
{
    QVariant value = ReadStoredValue(source, slot, type);
    return isDateTimeType(type) ? dateSortValue(value) : value;
}

TSortInput TDataSet::sortValue(TRecord &record, const TField &field)
{
    // Reads straight from storage when the record has no value of its own; otherwise uses the
    // record's value, converting dates and times for sorting in both paths.
    if (field.m_kind == TFieldKind::fkData && field.m_slot >= 0 && size_t(field.m_slot) >= record.Data.size()
        && record.Source > 0 && field.m_slot < m_dataCount)
        return ReadStoredSortValue(record.Source, field.m_slot, field.m_type);
    return isDateTimeType(field.m_type) ? dateSortValue(recordValue(record, field)) : recordValue(record, field);
}

quint64 TDataSet::calcStamp() const
{
    // The list of lookup fields is rebuilt only when the layout changes.
    if (m_impl->lookupFieldsLayout != m_layout) {
        m_impl->lookupFields.clear();
        for (const auto &f : m_fields) {
            if (f->m_kind == TFieldKind::fkLookup)
                m_impl->lookupFields.push_back(f.get());
        }
        m_impl->lookupFieldsLayout = m_layout;
    }
    // The stamp is the epoch plus every lookup dataset's generation: epoch 5 with lookups into
    // tables at generations 3 and 7 gives 15. A table used by two fields counts twice.
    quint64 stamp = m_impl->calcEpoch;
    for (const TField *f : m_impl->lookupFields) {
        if (f->LookupDataSet)
            stamp += f->LookupDataSet->m_generation;
    }
    return stamp;
}

const std::vector<TField *> &TDataSet::lookupKeys(TField &field) const
{
    // Rebuilt when this dataset's layout or the key text changes.
    if (field.m_lookupKeysLayout != m_layout || field.m_lookupKeysOf != field.KeyFields) {
        field.m_lookupKeys = fieldList(field.KeyFields);
        field.m_lookupKeysOf = field.KeyFields;
        field.m_lookupKeysLayout = m_layout;
    }
    return field.m_lookupKeys;
}

TField *TDataSet::lookupResult(TField &field) const
{
    const TDataSet &lds = *field.LookupDataSet;
    // Keyed by the lookup dataset's layout, since the result field belongs to that dataset; it may
    // be null when the name matches nothing there.
    if (field.m_lookupResultLayout != lds.m_layout || field.m_lookupResultOf != field.LookupResultField) {
        field.m_lookupResult = lds.FindField(field.LookupResultField);
        field.m_lookupResultOf = field.LookupResultField;
        field.m_lookupResultLayout = lds.m_layout;
    }
    return field.m_lookupResult;
}

QVariant TDataSet::lookupValue(TField &field, const TRecord &hit, const TField &result)
{
    auto &row = const_cast<TRecord &>(hit);
    // A calculated or lookup result changes with more than this dataset's rows: read each time.
    if (result.m_kind != TFieldKind::fkData)
        return recordValue(row, result);
    constexpr int kHitBits = 6; // 64 kept, by a hash of the row's address: a reference table's rows rarely clash
    constexpr size_t kHits = size_t(1) << kHitBits;
    // Called on the lookup dataset, so the cache is cleared when that dataset's rows (generation),
    // fields (layout) or the result field change.
    if (field.m_lookupHits.size() != kHits || field.m_lookupHitsGeneration != m_generation
        || field.m_lookupHitsLayout != m_layout || field.m_lookupHitsOf != &result) {
        field.m_lookupHits.assign(kHits, {});
        field.m_lookupHitsGeneration = m_generation;
        field.m_lookupHitsLayout = m_layout;
        field.m_lookupHitsOf = &result;
    }
    TField::LookupHit &kept =
        field.m_lookupHits[size_t((quint64(quintptr(&hit)) * 0x9E3779B97F4A7C15u) >> (64 - kHitBits))];
    if (kept.Row != &hit) {
        kept.Value = recordValue(row, result);
        kept.Row = &hit;
    }
    return kept.Value;
}

TDataSet::CalcEntry *TDataSet::calcEntry(const TRecord &record)
{
    const int slot = record.CalcSlot.Value;
    // The record remembers its slot, but the slot counts only while the entry still names this
    // record as owner; it may have been handed to another row since.
    if (slot < 0 || size_t(slot) >= m_impl->calcCache.size() || m_impl->calcCache[size_t(slot)].Owner != &record)
        return nullptr;
    return &m_impl->calcCache[size_t(slot)];
}

TDataSet::CalcEntry &TDataSet::takeCalcEntry(const TRecord &record)
{
    if (CalcEntry *own = calcEntry(record))
        return *own;
    // Entries are taken in turn; the one taken belonged to the row computed longest ago. The cache never
    // grows after its first use, so an entry a caller holds stays where it is.
    if (m_impl->calcCache.empty())
        m_impl->calcCache.resize(Impl::kCalcCachedRows);
    // A ring: calcNext moves one step per entry taken and wraps at kCalcCachedRows.
    const size_t slot = m_impl->calcNext;
    m_impl->calcNext = (m_impl->calcNext + 1) % m_impl->calcCache.size();
    CalcEntry &entry = m_impl->calcCache[slot];
    entry.Owner = &record;
    // Stamp 0 marks the entry as not yet computed.
    entry.Stamp = 0;
    record.CalcSlot.Value = int(slot);
    return entry;
}

void TDataSet::forgetCalc(const TRecord &record)
{
    if (CalcEntry *entry = calcEntry(record))
        entry->Owner = nullptr;
    // Clears the owner before the record's slot, so the entry can no longer answer for it.
    record.CalcSlot.Value = -1;
}

const TDataSet::CalcEntry *TDataSet::ensureCalc(TRecord &record)
{
    const CalcEntry *entry = calcEntry(record);
    if (entry && entry->Stamp == calcStamp())
        return entry;
    computeCalc(record);
    // Looked up again rather than reused, because the handlers or nested lookups may have taken
    // this record's entry. A null result then makes the value read empty.
    return calcEntry(record);
}

void TDataSet::computeCalc(TRecord &record)
{
    CalcEntry &entry = takeCalcEntry(record);
    entry.Values.assign(size_t(m_calcCount), QVariant());
    entry.Stamp = calcStamp(); // first, so that reads from the handlers do not recurse
    if (m_calcCount == 0)
        return;
    // The scope makes this record the active one in dsCalcFields state, so field reads and writes
    // inside the handlers refer to it.
    const TempRecord scope(*this, &record, TDataSetState::dsCalcFields);
    QString key;
    for (const auto &f : m_fields) {
        if (f->m_kind != TFieldKind::fkLookup)
            continue;
        TDataSet *lds = f->LookupDataSet;
        // A lookup into a closed dataset, or one without key fields, leaves its value empty.
        if (!lds || !lds->Active() || f->KeyFields.isEmpty())
            continue;
        const std::vector<TField *> &keys = lookupKeys(*f);
        const TRecord *hit = nullptr;
        if (keys.size() == 1) {
            // The key as its field reads on this row, a whole number without a QVariant.
            TTypedCell cell = storedCell(record, *keys.front());
            // A Null key finds nothing and leaves the value empty.
            if (cell.kind == TTypedCell::Kind::Null)
                continue;
            if (cell.kind == TTypedCell::Kind::Integer) {
                hit = lds->findByInteger(lds->keyIndex(f->LookupKeyFields), cell.integer);
            } else {
                // An Other cell is read through the key field itself, which reads the record
                // selected above.
                const QVariant value = cell.kind == TTypedCell::Kind::Other
                                           ? keys.front()->Value()
                                           : std::move(cell).value(keys.front()->m_type);
                if (!value.isValid())
                    continue;
                hit = lds->findByValue(lds->keyIndex(f->LookupKeyFields), value);
            }
        } else {
            // Several keys are joined into one text, and any Null among them skips the lookup.
            key.truncate(0);
            bool hasNull = false;
            for (TField *k : keys) {
                const QVariant value = k->Value();
                hasNull = hasNull || !value.isValid();
                appendRecordKey(key, value);
            }
            if (hasNull)
                continue;
            hit = lds->findByKey(lds->keyIndex(f->LookupKeyFields), key);
        }
        TField *result = hit ? lookupResult(*f) : nullptr;
        if (!result)
            continue;
        QVariant value = lds->lookupValue(*f, *hit, *result);
        if (CalcEntry *own = calcEntry(record)) // a lookup into this dataset may have computed other rows
            own->Values[size_t(f->m_slot)] = std::move(value);
    }
    // Calculated values are read while painting and in every event: one that cannot be computed stays
    // empty instead of raising there.
    try {
        OnCalcFields(*this);
    } catch (const dbc::DbError &) {}
}

void TDataSet::recalcEditRecord()
{
    if (m_calcCount > 0 && m_editRecord)
        computeCalc(*m_editRecord);
}

void TDataSet::recordKey(TRecord &record, const std::vector<TField *> &fields, QString &out)
{
    out.truncate(0);
    for (TField *f : fields)
        appendRecordKey(out, recordValue(record, *f));
}

TDataSet::KeyIndex &TDataSet::keyIndex(const QString &keyFields)
{
    // Only in browse state: an edit stays bound to the rows read, and a calculated or filtered row to its row.
    if (RowsNarrowedByFilter() && m_state == TDataSetState::dsBrowse)
        widenRows();
    // Reading all rows first makes the index cover the whole table.
    if (m_state == TDataSetState::dsBrowse)
        FetchAll();
    KeyIndex *index = nullptr;
    // One index is kept for each distinct key-field text, matched without case.
    for (auto &k : m_impl->keyIndexes) {
        if (k.Fields.compare(keyFields, Qt::CaseInsensitive) == 0)
            index = &k;
    }
    if (!index || index->Layout != m_layout) {
        auto fields = fieldList(keyFields); // throws for an unknown field before anything changes
        if (!index)
            index = &m_impl->keyIndexes.emplace_back();
        index->Fields = keyFields;
        index->KeyFields = std::move(fields);
        index->Layout = m_layout;
        index->Generation = 0;
    }
    return *index;
}

const TRecord *TDataSet::findByKey(KeyIndex &index, const QString &key)
{
    // Reentrant: a nested call finds the scratch text empty and grows its own.
    QString scratch = std::move(m_impl->keyScratch);
    const auto done = qScopeGuard([&] { m_impl->keyScratch = std::move(scratch); });
    if (index.Generation != m_generation)
        buildKeyIndex(index, scratch);
    // The hash path checks the found row's key text, because hashes can clash. A key whose hash
    // was taken by another key is in ByText; a key absent from both gives null.
    if (!index.ByTextOnly && !index.ByInteger) {
        if (const auto it = index.ByHash.constFind(qHash(key)); it != index.ByHash.cend()) {
            recordKey(const_cast<TRecord &>(**it), index.KeyFields, scratch);
            if (scratch == key)
                return *it;
        }
    }
    const auto it = index.ByText.find(key);
    return it == index.ByText.end() ? nullptr : it->second;
}

const TRecord *TDataSet::findByValue(KeyIndex &index, const QVariant &value)
{
    if (index.Generation != m_generation) {
        QString scratch;
        buildKeyIndex(index, scratch);
    }
    // A number goes to the number index when the value converts; anything else becomes key text.
    if (index.ByInteger) {
        if (const auto n = integerKey(value))
            return findByInteger(index, *n);
    }
    QString key;
    appendRecordKey(key, value);
    return findByKey(index, key);
}

const TRecord *TDataSet::findByInteger(KeyIndex &index, qint64 value)
{
    if (index.Generation != m_generation) {
        QString scratch;
        buildKeyIndex(index, scratch);
    }
    // An index without numbers falls back to text. This does not loop back, because findByValue
    // returns to this function only for a number index.
    if (!index.ByInteger)
        return findByValue(index, QVariant(qlonglong(value)));
    const int at = index.ByNumber.Find(value);
    // Find gives a position in m_rows, or a negative value when absent.
    return at >= 0 && size_t(at) < m_rows.size() ? m_rows[size_t(at)].get() : nullptr;
}

bool TDataSet::buildNumberIndex(KeyIndex &index, QString &scratch)
{
    // The stored keys read at once, as for the view's key positions; a row with values of its own reads them.
    const TField &field = *index.KeyFields[0];
    std::vector<std::optional<qint64>> stored;
    // When the bulk read is unavailable, stored stays empty and every row's key is read one by
    // one.
    if (field.m_kind != TFieldKind::fkData || field.m_slot < 0 || field.m_slot >= m_dataCount
        || !ReadStoredIntegers(field.m_slot, field.m_type, stored))
        stored.clear();
    index.ByNumber.Reset(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        TRecord &r = *m_rows[i];
        // Stored keys are indexed by Source-1; a row owning its values uses them, so a pending
        // edit is keyed by what it holds.
        const std::optional<qint64> n = r.Data.empty() && r.Source > 0 && size_t(r.Source) <= stored.size()
                                            ? stored[size_t(r.Source) - 1]
                                            : integerKey(recordValue(r, field));
        if (!n) { // no number (Null): by its key text
            recordKey(r, index.KeyFields, scratch);
            index.ByText.try_emplace(scratch, &r);
        } else if (!index.ByNumber.Add(*n, int(i))) {
            index.ByNumber.Clear(); // a key past 32 bits: the rows go by the hash of their key text
            index.ByText.clear();
            return false;
        }
    }
    // Build runs once, after every row has been added.
    index.ByNumber.Build();
    return true;
}

void TDataSet::buildKeyIndex(KeyIndex &index, QString &scratch)
{
    // A whole-number key (a reference table looked up for every row of a list, whatever its size) keeps
    // the rows by number; another key of a small table by its text, of a big one by the hash of its text with
    // the few keys whose hash another key has by text. The first row of a key wins.
    index.ByNumber.Clear();
    index.ByHash.clear();
    index.ByText.clear();
    // Numbers are used only for a single key field of an integer type whose rows all fit the
    // number index.
    index.ByInteger = index.KeyFields.size() == 1 && isIntegerType(index.KeyFields[0]->m_type)
                      && buildNumberIndex(index, scratch);
    index.ByTextOnly = !index.ByInteger && m_rows.size() <= Impl::kTextKeyedRows;
    index.Generation = m_generation;
    if (index.ByTextOnly) {
        for (const auto &r : m_rows) {
            recordKey(*r, index.KeyFields, scratch);
            // try_emplace keeps the first row of a duplicate key.
            index.ByText.try_emplace(scratch, r.get());
        }
        return;
    }
    if (index.ByInteger)
        return;
    index.ByHash.reserve(qsizetype(m_rows.size()));
    QString other;
    for (const auto &r : m_rows) {
        recordKey(*r, index.KeyFields, scratch);
        const size_t hash = qHash(scratch);
        const auto it = index.ByHash.constFind(hash);
        // The first row with a hash goes into ByHash. A later row with the same hash and the same
        // key is ignored; one with a different key goes into ByText.
        if (it == index.ByHash.cend()) {
            index.ByHash.insert(hash, r.get());
            continue;
        }
        recordKey(const_cast<TRecord &>(**it), index.KeyFields, other);
        if (other != scratch)
            index.ByText.try_emplace(scratch, r.get());
    }
}

void TDataSet::setFieldValue(TField &field, QVariant value)
{
    // Calculated fields, and lookup fields during calculation, can be set only from the
    // calculation handler; the value goes into the calc entry of the record being computed.
    if (field.m_kind == TFieldKind::fkCalculated
        || (field.m_kind == TFieldKind::fkLookup && m_state == TDataSetState::dsCalcFields)) {
        if (m_state != TDataSetState::dsCalcFields || !m_tempRecord)
            throw dbc::DbError(u"Field '%1' cannot be modified"_s.arg(field.DisplayName()));
        CalcEntry &entry = takeCalcEntry(*m_tempRecord);
        if (entry.Values.size() < size_t(m_calcCount))
            entry.Values.resize(size_t(m_calcCount));
        entry.Values[size_t(field.m_slot)] = coerceValue(value, field.m_type);
        return;
    }
    if (field.m_kind == TFieldKind::fkLookup) {
        setLookupValue(field, value);
        return;
    }
    if (m_state == TDataSetState::dsCalcFields || m_state == TDataSetState::dsFilter || field.m_readOnly)
        throw dbc::DbError(u"Field '%1' cannot be modified"_s.arg(field.DisplayName()));
    // A data field can be written only in edit or insert state, and never while calculating or
    // filtering.
    if (!editing())
        throw dbc::DbError(u"%1: Dataset not in edit or insert mode"_s.arg(m_name));
    value = coerceValue(value, field.m_type);
    // Text longer than the field size is cut: size 5 turns "Hello world" into "Hello".
    if (field.m_size > 0 && value.typeId() == QMetaType::QString
        && (field.m_type == TFieldType::ftString || field.m_type == TFieldType::ftWideString)) {
        const QString s = value.toString();
        if (s.size() > field.m_size)
            value = s.left(field.m_size);
    }
    // The shared pointer keeps the record alive even if a handler posts or cancels.
    const TRecordPtr record = m_editRecord;
    QVariant &cell = record->Data[size_t(field.m_slot)];
    // OnValidate sees the new value in place; if it throws, the old value is put back.
    if (field.OnValidate) {
        const QVariant old = cell;
        cell = value;
        OnFailure restore([&] { cell = old; });
        field.OnValidate(field);
        restore.dismiss();
    } else {
        cell = std::move(value);
    }
    m_modified = true;
    // Calculated values are redone before OnChange, so the handler reads them up to date.
    recalcEditRecord();
    field.OnChange(field);
    // The handler may have posted, cancelled or moved: those told the controls themselves.
    if (m_editRecord == record && editing())
        DataEvent(TDataEvent::deFieldChange, &field);
}

void TDataSet::setLookupValue(TField &field, const QVariant &value)
{
    if (!editing())
        throw dbc::DbError(u"%1: Dataset not in edit or insert mode"_s.arg(m_name));
    const auto keys = fieldList(field.KeyFields);
    // A Null value clears every key field.
    if (!value.isValid()) {
        for (TField *k : keys)
            k->Clear();
        return;
    }
    TDataSet *lds = field.LookupDataSet;
    if (!lds || !lds->Active())
        throw dbc::DbError(u"Field '%1' cannot be modified"_s.arg(field.DisplayName()));
    TField &result = lds->FieldByName(field.LookupResultField);
    const auto lookupKeys = lds->fieldList(field.LookupKeyFields);
    // Takes the first lookup row whose result equals the value and copies its key values pairwise,
    // up to the shorter of the two key lists. For a result field Colour set to 'Red', the keys of
    // the first row reading 'Red' are copied.
    for (const auto &r : lds->m_rows) {
        if (compareValues(lds->recordValue(*r, result), value, false) != 0)
            continue;
        for (size_t i = 0; i < keys.size() && i < lookupKeys.size(); ++i)
            keys[i]->SetValue(lds->recordValue(*r, *lookupKeys[i]));
        return;
    }
    throw dbc::DbError(u"'%1' is not a valid value for field '%2'"_s.arg(value.toString(), field.DisplayName()));
}

// ---- controls ----

void TDataSet::DisableControls()
{
    // Calls nest; the outermost one records the base state and clears the pending flag.
    if (m_disableCount++ == 0) {
        m_stateAtDisable = m_baseState;
        m_pendingChange = false;
    }
}

void TDataSet::EnableControls()
{
    // A call with no matching disable is ignored, and only the outermost enable sends anything.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (!m_pendingChange)
        return;
    m_pendingChange = false;
    // A state change goes out before the data change, so links recompute active and editing before
    // they redraw.
    if (m_stateAtDisable != m_baseState)
        DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::DataEvent(TDataEvent event, TField *field, int info)
{
    // A request for the controls' pending values is no notice to hold back: a move made with the controls
    // disabled posts what they hold too.
    if (m_disableCount > 0 && event != TDataEvent::deUpdateRecord) {
        m_pendingChange = true;
        return;
    }
    // A handler may attach or detach sources: the ones present now are told, unless detached on the way.
    const QVarLengthArray<TDataSource *, 8> sources(m_dataSources.begin(), m_dataSources.end());
    for (TDataSource *s : sources) {
        if (std::find(m_dataSources.begin(), m_dataSources.end(), s) != m_dataSources.end())
            s->dataEvent(event, field, info);
    }
}

TDataSet::TRecordScope::TRecordScope(TDataSet &dataSet, int recNo) : m_dataSet(dataSet), m_saved(dataSet.m_tempRecord)
{
    // The record number is 1-based; a number out of range selects the null record.
    const int at = recNo - 1;
    TRecord *r = &dataSet.m_nullRecord;
    if (at >= 0 && at < int(dataSet.m_view.size()))
        r = at == dataSet.m_cur && dataSet.m_editRecord ? dataSet.m_editRecord.get() : dataSet.m_view[size_t(at)].get();
    // The previous temporary record is saved and put back by the destructor, so scopes nest.
    dataSet.m_tempRecord = r;
}

TDataSet::TRecordScope::TRecordScope(TDataSet &dataSet, const QString &keyFields, const QVariant &keyValues)
    : m_dataSet(dataSet), m_saved(dataSet.m_tempRecord)
{
    TRecord *r = &dataSet.m_nullRecord;
    // On a closed dataset the scope selects the null record and m_found stays false.
    if (dataSet.Active()) {
        KeyIndex &index = dataSet.keyIndex(keyFields);
        const size_t count = index.KeyFields.size();
        const TRecord *hit = nullptr;
        if (count == 1 && keyValues.typeId() != QMetaType::QVariantList) {
            hit = dataSet.findByValue(index, keyValues);
        } else {
            const QVariantList values = valueList(keyValues, count);
            // The number of values must match the number of key fields, otherwise an error is
            // thrown.
            if (count == 0 || size_t(values.size()) != count)
                throw dbc::DbError(u"%1: Invalid number of search values"_s.arg(dataSet.m_name));
            if (count == 1) {
                hit = dataSet.findByValue(index, values.front());
            } else {
                QString key;
                for (const QVariant &value : values)
                    appendRecordKey(key, value);
                hit = dataSet.findByKey(index, key);
            }
        }
        if (hit) {
            r = const_cast<TRecord *>(hit);
            // When the found row is the one being edited, its pending copy is selected instead.
            if (r == dataSet.m_editOrigin && dataSet.m_editRecord)
                r = dataSet.m_editRecord.get();
            m_found = true;
        }
    }
    dataSet.m_tempRecord = r;
}

TDataSet::TRecordScope::~TRecordScope()
{
    m_dataSet.m_tempRecord = m_saved;
}

} // namespace dataset
