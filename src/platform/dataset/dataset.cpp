#include "platform/dataset/dataset.h"

#include "platform/base/abort.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fieldvalue.h"
#include "platform/dataset/filterexpr.h"

#include <QScopeGuard>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {

// Runs `undo` when the scope is left by an exception (or without `dismiss`).
template<typename F>
class OnFailure
{
public:
    explicit OnFailure(F undo) : m_undo(std::move(undo)) {}
    ~OnFailure()
    {
        if (m_armed)
            m_undo();
    }
    OnFailure(const OnFailure &) = delete;
    OnFailure &operator=(const OnFailure &) = delete;
    void dismiss() { m_armed = false; }

private:
    F m_undo;
    bool m_armed = true;
};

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

void appendRecordKey(QString &key, const QVariant &value)
{
    appendKeyText(key, value);
    key += u'\x1f';
}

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

struct TDataSet::TempRecord
{
    TempRecord(TDataSet &ds, TRecord *record, TDataSetState state)
        : dataSet(ds), savedRecord(ds.m_tempRecord), savedState(ds.m_state)
    {
        ds.m_tempRecord = record;
        ds.m_state = state;
    }
    ~TempRecord()
    {
        dataSet.m_tempRecord = savedRecord;
        const bool savedWasPass = savedState == TDataSetState::dsCalcFields || savedState == TDataSetState::dsFilter;
        dataSet.m_state = savedWasPass ? savedState : dataSet.m_baseState;
    }
    TempRecord(const TempRecord &) = delete;
    TempRecord &operator=(const TempRecord &) = delete;

    TDataSet &dataSet;
    TRecord *savedRecord;
    TDataSetState savedState;
};

TDataSet::TDataSet(QString name) : m_name(std::move(name)), m_layout(nextLayout())
{
    registerValueTypes();
}

TDataSet::~TDataSet()
{
    closeRows();
    const auto sources = m_dataSources;
    for (TDataSource *s : sources)
        s->SetDataSet(nullptr);
}

// ---- fields ----

TField &TDataSet::AddField(const QString &name, TFieldType type, int size)
{
    if (Active())
        throw dbc::DbError(u"%1: Cannot perform this operation on an open dataset"_s.arg(m_name));
    auto f = std::make_unique<TField>(*this, name, type, TFieldKind::fkData, size);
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

TField *TDataSet::FindField(const QString &name) const
{
    // Handlers look fields up by name for every row; the answers hold while the field list stays the same.
    if (m_namesLayout != m_layout) {
        m_names.clear();
        m_nameHits.fill({});
        m_namesLayout = m_layout;
    }
    NameHit &hit = m_nameHits[(quintptr(name.constData()) >> 3) % m_nameHits.size()];
    if (hit.Data == name.constData() && hit.Name == name)
        return hit.Field;
    if (const auto it = m_names.constFind(name); it != m_names.cend()) {
        hit = {name.constData(), name, *it};
        return *it;
    }
    TField *found = nullptr;
    for (const auto &f : m_fields) {
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) {
            found = f.get();
            break;
        }
    }
    if (m_names.size() < kMaxCachedNames)
        m_names.insert(name, found);
    return found;
}

TField &TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw dbc::DbError(u"%1: Field '%2' not found"_s.arg(m_name, name));
    return *f;
}

std::vector<TField *> TDataSet::fieldList(const QString &names) const
{
    std::vector<TField *> out;
    for (const QString &n : splitNames(names))
        out.push_back(&FieldByName(n));
    return out;
}

std::vector<TField *> TDataSet::DataFields() const
{
    std::vector<TField *> out(size_t(m_dataCount), nullptr);
    for (const auto &f : m_fields) {
        if (f->m_kind == TFieldKind::fkData && f->m_slot >= 0 && f->m_slot < m_dataCount)
            out[size_t(f->m_slot)] = f.get();
    }
    return out;
}

void TDataSet::DefineDataFields(const std::vector<TFieldDef> &defs)
{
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
        const int i = defIndex(f->m_name);
        if (i < 0) {
            if (f->m_autoCreated)
                continue;
            throw dbc::DbError(u"%1: Field '%2' not found"_s.arg(m_name, f->m_name));
        }
        used[size_t(i)] = true;
        f->m_slot = i;
        f->m_autoInc = defs[size_t(i)].AutoIncrement;
        if (f->m_autoCreated) {
            f->m_type = defs[size_t(i)].Type;
            f->m_size = defs[size_t(i)].Size;
        }
        kept.push_back(std::move(f));
    }
    for (size_t i = 0; i < defs.size(); ++i) {
        if (used[i])
            continue;
        auto f = std::make_unique<TField>(*this, defs[i].Name, defs[i].Type, TFieldKind::fkData, defs[i].Size);
        f->m_slot = int(i);
        f->m_autoCreated = true;
        f->m_autoInc = defs[i].AutoIncrement;
        f->m_readOnly = defs[i].AutoIncrement;
        kept.push_back(std::move(f));
    }
    // Data fields in column order, then the lookup and calculated ones in their order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
        const bool ad = a->m_kind == TFieldKind::fkData;
        const bool bd = b->m_kind == TFieldKind::fkData;
        if (ad != bd)
            return ad;
        return ad && a->m_slot < b->m_slot;
    });
    m_fields = std::move(kept);
    m_dataCount = int(defs.size());
    layoutChanged();
    if (m_state == TDataSetState::dsInactive)
        DataEvent(TDataEvent::deLayoutChange);
}

TRecordPtr TDataSet::NewRecord() const
{
    // Calc stays empty until the row's lookup and calculated values are first computed.
    auto r = std::make_shared<TRecord>();
    r->Data.resize(size_t(m_dataCount));
    return r;
}

TRecordPtr TDataSet::NewStoredRecord(int source)
{
    auto r = std::make_shared<TRecord>();
    r->Source = source;
    return r;
}

void TDataSet::ClearRows()
{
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
    for (const auto &f : m_fields) {
        if (f->m_kind == TFieldKind::fkData && f->m_slot == slot)
            return ReadStoredValue(record.Source, slot, f->m_type);
    }
    return {};
}

void TDataSet::ownValues(TRecord &record)
{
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
    if (m_tempRecord)
        return m_tempRecord;
    if (m_editRecord)
        return m_editRecord.get();
    return currentStored();
}

QVariant TDataSet::fieldValue(const TField &field) const
{
    TRecord *r = activeRecord();
    if (!r || r == &m_nullRecord)
        return {};
    return const_cast<TDataSet *>(this)->recordValue(*r, field);
}

QVariant TDataSet::recordValue(TRecord &record, const TField &field)
{
    if (field.m_kind == TFieldKind::fkData) {
        if (field.m_slot < 0)
            return {};
        if (size_t(field.m_slot) < record.Data.size())
            return record.Data[size_t(field.m_slot)];
        return record.Source > 0 && field.m_slot < m_dataCount
            ? ReadStoredValue(record.Source, field.m_slot, field.m_type)
            : QVariant();
    }
    if (m_calcCount == 0 || field.m_slot < 0)
        return {};
    ensureCalc(record);
    return size_t(field.m_slot) < record.Calc.size() ? record.Calc[size_t(field.m_slot)] : QVariant();
}

quint64 TDataSet::calcStamp() const
{
    if (m_lookupFieldsLayout != m_layout) {
        m_lookupFields.clear();
        for (const auto &f : m_fields) {
            if (f->m_kind == TFieldKind::fkLookup)
                m_lookupFields.push_back(f.get());
        }
        m_lookupFieldsLayout = m_layout;
    }
    quint64 stamp = m_calcEpoch;
    for (const TField *f : m_lookupFields) {
        if (f->LookupDataSet)
            stamp += f->LookupDataSet->m_generation;
    }
    return stamp;
}

const std::vector<TField *> &TDataSet::lookupKeys(TField &field) const
{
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
    if (field.m_lookupResultLayout != lds.m_layout || field.m_lookupResultOf != field.LookupResultField) {
        field.m_lookupResult = lds.FindField(field.LookupResultField);
        field.m_lookupResultOf = field.LookupResultField;
        field.m_lookupResultLayout = lds.m_layout;
    }
    return field.m_lookupResult;
}

void TDataSet::ensureCalc(TRecord &record)
{
    if (record.CalcStamp != calcStamp())
        computeCalc(record);
}

void TDataSet::computeCalc(TRecord &record)
{
    record.Calc.assign(size_t(m_calcCount), QVariant());
    record.CalcStamp = calcStamp();  // first, so that reads from the handlers do not recurse
    if (m_calcCount == 0)
        return;
    const TempRecord scope(*this, &record, TDataSetState::dsCalcFields);
    QString key;
    for (const auto &f : m_fields) {
        if (f->m_kind != TFieldKind::fkLookup)
            continue;
        TDataSet *lds = f->LookupDataSet;
        if (!lds || !lds->Active() || f->KeyFields.isEmpty())
            continue;
        key.truncate(0);
        bool hasNull = false;
        for (TField *k : lookupKeys(*f)) {
            const QVariant value = k->Value();
            hasNull = hasNull || !value.isValid();
            appendRecordKey(key, value);
        }
        if (hasNull)
            continue;
        const TRecord *hit = lds->findByKey(lds->keyIndex(f->LookupKeyFields), key);
        TField *result = hit ? lookupResult(*f) : nullptr;
        if (result)
            record.Calc[size_t(f->m_slot)] = lds->recordValue(const_cast<TRecord &>(*hit), *result);
    }
    OnCalcFields(*this);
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
    KeyIndex *index = nullptr;
    for (auto &k : m_keyIndexes) {
        if (k.Fields.compare(keyFields, Qt::CaseInsensitive) == 0)
            index = &k;
    }
    if (!index || index->Layout != m_layout) {
        auto fields = fieldList(keyFields);  // throws for an unknown field before anything changes
        if (!index)
            index = &m_keyIndexes.emplace_back();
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
    QString scratch = std::move(m_keyScratch);
    const auto done = qScopeGuard([&] { m_keyScratch = std::move(scratch); });
    if (index.Generation != m_generation)
        buildKeyIndex(index, scratch);
    if (index.ByTextOnly) {
        const auto it = index.ByText.find(key);
        return it == index.ByText.end() ? nullptr : it->second;
    }
    if (const auto it = index.ByHash.constFind(qHash(key)); it != index.ByHash.cend()) {
        recordKey(const_cast<TRecord &>(**it), index.KeyFields, scratch);
        if (scratch == key)
            return *it;
    }
    const auto clash = index.ByText.find(key);
    return clash == index.ByText.end() ? nullptr : clash->second;
}

void TDataSet::buildKeyIndex(KeyIndex &index, QString &scratch)
{
    // A small table (a reference table looked up for every row of a list) keeps its rows by key text;
    // a big one by the hash of the key text, with the few keys whose hash another key has by text. The
    // first row of a key wins.
    index.ByHash.clear();
    index.ByText.clear();
    index.ByTextOnly = m_rows.size() <= kTextKeyedRows;
    index.Generation = m_generation;
    if (index.ByTextOnly) {
        for (const auto &r : m_rows) {
            recordKey(*r, index.KeyFields, scratch);
            index.ByText.try_emplace(scratch, r.get());
        }
        return;
    }
    index.ByHash.reserve(qsizetype(m_rows.size()));
    QString other;
    for (const auto &r : m_rows) {
        recordKey(*r, index.KeyFields, scratch);
        const size_t hash = qHash(scratch);
        const auto it = index.ByHash.constFind(hash);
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
    if (field.m_kind == TFieldKind::fkCalculated
        || (field.m_kind == TFieldKind::fkLookup && m_state == TDataSetState::dsCalcFields)) {
        if (m_state != TDataSetState::dsCalcFields || !m_tempRecord)
            throw dbc::DbError(u"Field '%1' cannot be modified"_s.arg(field.DisplayName()));
        if (m_tempRecord->Calc.size() < size_t(m_calcCount))
            m_tempRecord->Calc.resize(size_t(m_calcCount));
        m_tempRecord->Calc[size_t(field.m_slot)] = coerceValue(value, field.m_type);
        return;
    }
    if (field.m_kind == TFieldKind::fkLookup) {
        setLookupValue(field, value);
        return;
    }
    if (m_state == TDataSetState::dsCalcFields || m_state == TDataSetState::dsFilter || field.m_readOnly)
        throw dbc::DbError(u"Field '%1' cannot be modified"_s.arg(field.DisplayName()));
    if (!editing())
        throw dbc::DbError(u"%1: Dataset not in edit or insert mode"_s.arg(m_name));
    value = coerceValue(value, field.m_type);
    if (field.m_size > 0 && value.typeId() == QMetaType::QString
        && (field.m_type == TFieldType::ftString || field.m_type == TFieldType::ftWideString)) {
        const QString s = value.toString();
        if (s.size() > field.m_size)
            value = s.left(field.m_size);
    }
    const TRecordPtr record = m_editRecord;
    QVariant &cell = record->Data[size_t(field.m_slot)];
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
    for (const auto &r : lds->m_rows) {
        if (compareValues(lds->recordValue(*r, result), value, false) != 0)
            continue;
        for (size_t i = 0; i < keys.size() && i < lookupKeys.size(); ++i)
            keys[i]->SetValue(lds->recordValue(*r, *lookupKeys[i]));
        return;
    }
    throw dbc::DbError(u"'%1' is not a valid value for field '%2'"_s.arg(value.toString(), field.DisplayName()));
}

// ---- state ----

void TDataSet::CheckActive() const
{
    if (!Active())
        throw dbc::DbError(u"%1: Cannot perform this operation on a closed dataset"_s.arg(m_name));
}

void TDataSet::checkCanModify() const
{
    if (!CanModify())
        throw dbc::DbError(u"%1: Cannot modify a read-only dataset"_s.arg(m_name));
}

void TDataSet::checkRequiredFields() const
{
    for (const auto &f : m_fields) {
        if (f->m_kind == TFieldKind::fkData && f->m_required && !f->m_autoInc
            && !m_editRecord->Data[size_t(f->m_slot)].isValid())
            throw dbc::DbError(u"Field '%1' must have a value"_s.arg(f->DisplayName()));
    }
}

void TDataSet::closeRows()
{
    m_editRecord.reset();
    m_editOrigin = nullptr;
    m_view.clear();
    ClearRows();
    m_cur = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_keyIndexes.clear();
    ++m_generation;
    setState(TDataSetState::dsInactive);
}

void TDataSet::Open()
{
    if (Active())
        return;
    BeforeOpen(*this);
    {
        OnFailure rollback([this] {
            closeRows();
            InternalClose();
        });
        InternalOpen();
        if (m_filterExpr)
            bindFilter();
        parseSort();
        ++m_generation;
        ++m_calcEpoch;
        setState(TDataSetState::dsBrowse);
        rebuildView(nullptr);
        m_bof = true;
        m_eof = m_view.empty();
        rollback.dismiss();
    }
    DataEvent(TDataEvent::deUpdateState);
    AfterOpen(*this);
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
    if (!current || editing())
        return;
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
    checkCanModify();
    BeforeInsert(*this);
    BeforeScroll(*this);
    if (editing())
        return;
    TRecordPtr record = NewRecord();
    InternalInitRecord(*record);
    const int pos = append || m_cur < 0 ? int(m_view.size()) : m_cur;
    m_insertFrom = m_cur;
    m_view.insert(m_view.begin() + pos, record);
    m_cur = pos;
    m_editRecord = record;
    m_editOrigin = nullptr;
    m_bof = m_eof = false;
    setState(TDataSetState::dsInsert);
    {
        OnFailure undo([this] { discardEdit(); });
        recalcEditRecord();
        OnNewRecord(*this);
        undo.dismiss();
    }
    m_modified = false;
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    AfterInsert(*this);
    AfterScroll(*this);
}

void TDataSet::discardEdit()
{
    if (m_baseState == TDataSetState::dsInsert && m_editRecord) {
        const int at = viewIndexOf(m_editRecord.get());
        if (at >= 0)
            m_view.erase(m_view.begin() + at);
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
    if (!editing())
        throw dbc::DbError(u"%1: Dataset not in edit or insert mode"_s.arg(m_name));
    DataEvent(TDataEvent::deUpdateRecord);
}

template<typename Op>
void TDataSet::runChecked(Event<TDataSet &, const dbc::DbError &, TDataAction &> &handler, Op op)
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
    DataEvent(TDataEvent::deCheckBrowseMode);
    BeforePost(*this);
    if (!editing())
        return false;  // the handler cancelled
    m_lastPostFailed = false;
    runChecked(OnPostError, [this] { InternalPost(); });
    if (m_lastPostFailed || !editing())
        return false;
    TRecordPtr record = m_baseState == TDataSetState::dsInsert ? m_editRecord : currentPtr();
    m_editRecord.reset();
    m_editOrigin = nullptr;
    m_modified = false;
    record->CalcStamp = 0;
    ++m_generation;
    setState(TDataSetState::dsBrowse);
    if (!m_sortKeys.empty()) {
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
    WriteRecord(m_baseState == TDataSetState::dsInsert ? nullptr : m_editOrigin, *m_editRecord);
    if (m_baseState == TDataSetState::dsInsert)
        m_rows.push_back(m_editRecord);
    else
        m_editOrigin->Data = m_editRecord->Data;
    failed.dismiss();
}

void TDataSet::Cancel()
{
    if (!editing())
        return;
    DataEvent(TDataEvent::deCheckBrowseMode);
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
    const int at = viewIndexOf(victim.get());
    if (at >= 0) {
        m_view.erase(m_view.begin() + at);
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
    CheckBrowseMode();
    BeforeRefresh(*this);
    TField *key = nullptr;
    for (const auto &f : m_fields) {
        if (f->m_kind == TFieldKind::fkData && f->m_autoInc) {
            key = f.get();
            break;
        }
    }
    const QVariant keyValue = key ? fieldValue(*key) : QVariant();
    const int oldCur = m_cur;
    InternalRefresh();
    ++m_generation;
    ++m_calcEpoch;
    rebuildView(nullptr);
    int target = -1;
    if (keyValue.isValid()) {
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
    AfterRefresh(*this);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (!editing())
        return;
    UpdateRecord();
    if (m_modified)
        Post();
    else
        Cancel();
}

// ---- navigation ----

int TDataSet::viewIndexOf(const TRecord *record) const
{
    for (size_t i = 0; i < m_view.size(); ++i) {
        if (m_view[i].get() == record)
            return int(i);
    }
    return -1;
}

void TDataSet::scrolled(int oldCursor)
{
    if (m_cur != oldCursor)
        DataEvent(TDataEvent::deDataSetScroll, nullptr, m_cur - oldCursor);
}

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
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    scrolled(old);
    AfterScroll(*this);
}

void TDataSet::Last()
{
    CheckBrowseMode();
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
    BeforeScroll(*this);
    const int old = m_cur;
    const int last = int(m_view.size()) - 1;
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
    return Active() && m_cur >= 0 ? m_cur + 1 : 0;
}

void TDataSet::SetRecNo(int recNo)
{
    MoveBy(recNo - RecNo());
}

int TDataSet::RecordCount() const
{
    return Active() ? int(m_view.size()) : 0;
}

bool TDataSet::IsEmpty() const
{
    return m_view.empty();
}

// ---- bookmarks ----

TBookmark TDataSet::GetBookmark() const
{
    return {currentPtr()};
}

TBookmark TDataSet::BookmarkAt(int recNo) const
{
    const int at = recNo - 1;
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
    const int pa = ra ? viewIndexOf(ra.get()) : -1;
    const int pb = rb ? viewIndexOf(rb.get()) : -1;
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// ---- locate ----

QVariantList TDataSet::valueList(const QVariant &values, size_t count)
{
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

bool TDataSet::Locate(const QString &fields, const QVariant &values, TLocateOptions options)
{
    CheckBrowseMode();
    const auto list = fieldList(fields);
    const int at = findRecord(list, valueList(values, list.size()), options);
    if (at < 0)
        return false;
    moveCursor(at, true);
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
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

void TDataSet::bindFilter()
{
    m_filterExpr->Bind([this](const QString &name) {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i]->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    });
}

bool TDataSet::accepts(TRecord &record)
{
    const TempRecord scope(*this, &record, TDataSetState::dsFilter);
    if (m_filterExpr
        && !m_filterExpr->Evaluate([this](int slot) { return fieldValue(*m_fields[size_t(slot)]); },
                                   m_filterCaseInsensitive))
        return false;
    if (OnFilterRecord) {
        bool accept = true;
        OnFilterRecord(*this, accept);
        return accept;
    }
    return true;
}

void TDataSet::rebuildView(const TRecord *keep)
{
    m_view.clear();
    m_view.reserve(m_rows.size());
    const bool filtering = m_filtered && (m_filterExpr || OnFilterRecord);
    for (const auto &r : m_rows) {
        if (!filtering || accepts(*r))
            m_view.push_back(r);
    }
    sortView();
    m_cur = keep ? viewIndexOf(keep) : -1;
    if (m_cur < 0)
        m_cur = m_view.empty() ? -1 : 0;
}

void TDataSet::sortView()
{
    if (m_sortKeys.empty())
        return;
    const auto before = [this](const TRecordPtr &a, const TRecordPtr &b) {
        for (const SortKey &k : m_sortKeys) {
            const int c = compareValues(recordValue(*a, *k.Field), recordValue(*b, *k.Field), true);
            if (c != 0)
                return k.Descending ? c > 0 : c < 0;
        }
        return false;
    };
    if (!viewSorted())
        std::stable_sort(m_view.begin(), m_view.end(), before);
}

bool TDataSet::viewSorted()
{
    // Rows the query already returns in this order cost one pass, reading each row's keys once.
    const size_t keys = m_sortKeys.size();
    std::vector<QVariant> previous(keys);
    std::vector<QVariant> current(keys);
    for (size_t row = 0; row < m_view.size(); ++row) {
        for (size_t k = 0; k < keys; ++k)
            current[k] = recordValue(*m_view[row], *m_sortKeys[k].Field);
        for (size_t k = 0; row > 0 && k < keys; ++k) {
            const int c = compareValues(previous[k], current[k], true);
            if (c == 0)
                continue;
            if (m_sortKeys[k].Descending ? c < 0 : c > 0)
                return false;
            break;
        }
        std::swap(previous, current);
    }
    return true;
}

void TDataSet::parseSort()
{
    std::vector<SortKey> keys;
    QString text = m_sortedFields;
    text.replace(u',', u';');
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        QStringList words = part.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool desc = false;
        if (words.size() > 1) {
            const QString dir = words.takeLast();
            if (dir.compare(u"DESC"_s, Qt::CaseInsensitive) == 0)
                desc = true;
            else if (dir.compare(u"ASC"_s, Qt::CaseInsensitive) != 0)
                words.append(dir);
        }
        QString name = words.join(u' ');
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2);
        keys.push_back({&FieldByName(name), desc});
    }
    m_sortKeys = std::move(keys);
}

void TDataSet::SetSortedFields(const QString &fields)
{
    const QString old = m_sortedFields;
    m_sortedFields = fields;
    if (!Active())
        return;
    CheckBrowseMode();
    OnFailure undo([&] { m_sortedFields = old; });
    parseSort();
    undo.dismiss();
    const TRecordPtr keep = currentPtr();
    if (m_sortKeys.empty())
        rebuildView(keep.get());  // back to the read order
    else
        sortView();
    m_cur = keep ? viewIndexOf(keep.get()) : (m_view.empty() ? -1 : 0);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::SetFilter(const QString &text)
{
    std::unique_ptr<TFilterExpression> expr;
    if (!text.trimmed().isEmpty()) {
        expr = std::make_unique<TFilterExpression>(text);
        std::swap(expr, m_filterExpr);
        OnFailure undo([&] { std::swap(expr, m_filterExpr); });
        if (Active())
            bindFilter();
        undo.dismiss();
    } else {
        m_filterExpr.reset();
    }
    m_filterText = text;
    if (Active() && m_filtered) {
        CheckBrowseMode();
        rebuildView(nullptr);
        m_bof = true;
        m_eof = m_view.empty();
        DataEvent(TDataEvent::deDataSetChange);
    }
}

void TDataSet::SetFiltered(bool value)
{
    if (m_filtered == value)
        return;
    if (Active())
        CheckBrowseMode();
    m_filtered = value;
    if (!Active())
        return;
    rebuildView(nullptr);
    m_bof = true;
    m_eof = m_view.empty();
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::SetFilterCaseInsensitive(bool value)
{
    m_filterCaseInsensitive = value;
    if (Active() && m_filtered)
        Refilter();
}

void TDataSet::Refilter()
{
    if (!Active())
        return;
    CheckBrowseMode();
    const TRecordPtr keep = currentPtr();
    rebuildView(keep.get());
    m_bof = m_eof = m_view.empty();
    DataEvent(TDataEvent::deDataSetChange);
}

// ---- controls ----

void TDataSet::DisableControls()
{
    if (m_disableCount++ == 0) {
        m_stateAtDisable = m_baseState;
        m_pendingChange = false;
    }
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (!m_pendingChange)
        return;
    m_pendingChange = false;
    if (m_stateAtDisable != m_baseState)
        DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::DataEvent(TDataEvent event, TField *field, int info)
{
    if (m_disableCount > 0) {
        m_pendingChange = true;
        return;
    }
    const auto sources = m_dataSources;
    for (TDataSource *s : sources) {
        if (std::find(m_dataSources.begin(), m_dataSources.end(), s) != m_dataSources.end())
            s->dataEvent(event, field, info);
    }
}

TDataSet::TRecordScope::TRecordScope(TDataSet &dataSet, int recNo) : m_dataSet(dataSet), m_saved(dataSet.m_tempRecord)
{
    const int at = recNo - 1;
    TRecord *r = &dataSet.m_nullRecord;
    if (at >= 0 && at < int(dataSet.m_view.size()))
        r = at == dataSet.m_cur && dataSet.m_editRecord ? dataSet.m_editRecord.get() : dataSet.m_view[size_t(at)].get();
    dataSet.m_tempRecord = r;
}

TDataSet::TRecordScope::TRecordScope(TDataSet &dataSet, const QString &keyFields, const QVariant &keyValues)
    : m_dataSet(dataSet), m_saved(dataSet.m_tempRecord)
{
    TRecord *r = &dataSet.m_nullRecord;
    if (dataSet.Active()) {
        KeyIndex &index = dataSet.keyIndex(keyFields);
        const size_t count = index.KeyFields.size();
        QString key;
        if (count == 1 && keyValues.typeId() != QMetaType::QVariantList) {
            appendRecordKey(key, keyValues);
        } else {
            const QVariantList values = valueList(keyValues, count);
            if (count == 0 || size_t(values.size()) != count)
                throw dbc::DbError(u"%1: Invalid number of search values"_s.arg(dataSet.m_name));
            for (const QVariant &value : values)
                appendRecordKey(key, value);
        }
        if (const TRecord *hit = dataSet.findByKey(index, key)) {
            r = const_cast<TRecord *>(hit);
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
