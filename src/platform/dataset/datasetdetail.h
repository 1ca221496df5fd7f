#pragma once

// What the dataset's source files share and nothing else needs.
#include "platform/dataset/dataset.h"
#include "platform/dataset/keypositions.h"
#include "platform/dataset/roworder.h"
#include "platform/dataset/rowfilter.h"

#include <QHash>

#include <array>
#include <deque>
#include <unordered_map>
#include <utility>

namespace dataset {

// Runs `undo` when the scope is left by an exception (or without `dismiss`).
template<typename F> class OnFailure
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

/// The lookup and calculated values of one row, kept for the rows computed last.
struct TDataSet::CalcEntry
{
    const TRecord *Owner = nullptr; // compared, never read through: the row may be gone
    quint64 Stamp = 0;
    std::vector<QVariant> Values;
};

/// A look-up into the dataset by key fields, built lazily.
struct TDataSet::KeyIndex
{
    QString Fields;
    quint64 Generation = 0;
    quint64 Layout = 0; // of the fields in KeyFields
    std::vector<TField *> KeyFields;
    bool ByTextOnly = false;               // a small table without a whole-number key: every row in ByText
    bool ByInteger = false;                // one whole-number field: rows in ByNumber
    TKeyPositions ByNumber;                // position in the rows by `integerKey`; other values in ByText
    QHash<size_t, const TRecord *> ByHash; // the first row whose key text has that hash
    std::unordered_map<QString, const TRecord *> ByText; // by key text: a small table's rows, else clashes
};

/// The dataset's filter, client sort, key indexes and caches.
struct TDataSet::Impl
{
    struct SortKey
    {
        TField *Field;
        bool Descending;
    };
    // The last answers of FindField by where the asked name's characters are (handlers ask with the same
    // literals row after row); a hit is checked by content, so a reused address cannot mislead.
    struct NameHit
    {
        const QChar *Data = nullptr;
        QString Name;
        TField *Field = nullptr;
    };
    // The rows of a whole-number field by value, for filters "field = number" (a tree's folder filter).
    struct NumberGroups
    {
        const TField *Field = nullptr;
        quint64 Layout = 0;
        quint64 Generation = 0;
        bool Usable = false;
        std::vector<std::pair<qint64, int>> Rows; // (number, position in m_rows), sorted
    };
    // The view's rows by one whole-number field, for Locate; valid while the view and the rows stay as built.
    struct ViewKeys
    {
        const TField *Field = nullptr;
        quint64 Layout = 0;
        quint64 Generation = 0;
        quint64 ViewStamp = 0;
        bool Usable = false;
        TKeyPositions Positions; // view index by key, the first row shown for a repeated key
    };

    static constexpr qsizetype kMaxCachedNames = 256; // names asked of FindField, misses included
    static constexpr size_t kTextKeyedRows = 4096;    // tables up to this size keep their key texts
    // The lookup and calculated values of the rows computed last (a screen of a grid, a report's rows in
    // turn), so a big list keeps no such values per row.
    static constexpr size_t kCalcCachedRows = 1024;

    std::vector<TField *> lookupFields;
    quint64 lookupFieldsLayout = 0;
    QHash<QString, TField *> names;
    quint64 namesLayout = 0;
    std::array<NameHit, 32> nameHits; // in pairs
    quint64 calcEpoch = 1;
    TRowFilter filter;
    QString sortedFields;
    std::vector<SortKey> sortKeys;
    std::deque<KeyIndex> keyIndexes; // lookups into this dataset; entries never move
    QString keyScratch;
    std::vector<NumberGroups> numberGroups;
    ViewKeys viewKeys;
    quint64 viewStamp = 1; // new whenever m_view changes
    std::vector<CalcEntry> calcCache;
    size_t calcNext = 0;
};

/// Makes `record` the active record in `state` for the scope (calculated fields, filter passes).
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

} // namespace dataset
