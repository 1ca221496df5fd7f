#pragma once

// What the dataset's source files share and nothing else needs.
#include "platform/dataset/dataset.h"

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
