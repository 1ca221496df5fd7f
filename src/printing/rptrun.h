#pragma once

#include "printing/dsbridge.h"
#include "printing/rdm.h"

#include <initializer_list>
#include <vector>

namespace dataset {
class TDataSet;
}

/// One run of a report built outside `TRDM`: the conditions and title are set on entry; on every exit the
/// template is cleared, the bridges unset and the run's datasets closed.
class TRptRun final
{
public:
    TRptRun(TRDM &rdm, const TRptCnd &cnd, std::initializer_list<dataset::TDataSet *> dataSets);
    ~TRptRun();
    TRptRun(const TRptRun &) = delete;
    TRptRun &operator=(const TRptRun &) = delete;

private:
    TRDM &m_rdm;
    std::vector<dataset::TDataSet *> m_dataSets;
};

/// Owns the report-engine views of a unit's datasets and registers them under their component names.
class TRptSources final
{
public:
    explicit TRptSources(TRDM &rdm) : m_rdm(rdm) {}
    void Add(dataset::TDataSet &ds);
    /// The registered view of `ds`, for a bridge.
    report::TfrDataSource *Of(const dataset::TDataSet &ds) const;

private:
    TRDM &m_rdm;
    std::vector<std::unique_ptr<TDataSetSource>> m_sources;
};
