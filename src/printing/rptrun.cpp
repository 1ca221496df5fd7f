/*
 * Brackets one report run: the constructor passes the conditions and title to the report module,
 * and the destructor undoes the run. TRptSources owns dataset views and registers each one under
 * its component name.
 */
#include "printing/rptrun.h"

#include "platform/dataset/dataset.h"
#include "printing/dsbridge.h"

TRptRun::TRptRun(TRDM &rdm, const TRptCnd &cnd, std::initializer_list<dataset::TDataSet *> dataSets)
    : m_rdm(rdm), m_dataSets(dataSets)
{
    m_rdm.SetCnd(cnd);
    m_rdm.lrp.Title = cnd.Title;
}

TRptRun::~TRptRun()
{
    m_rdm.lrp.Clear();
    // All four bridges are emptied, whichever one the report bound, so no bridge keeps a view
    // after the run.
    for (auto *bridge : {&m_rdm.frDBDS, &m_rdm.frDBDS2, &m_rdm.frDBDS3, &m_rdm.frDBDS4})
        bridge->DataSet = nullptr;
    for (auto *ds : m_dataSets)
        ds->Close();
}

void TRptSources::Add(dataset::TDataSet &ds)
{
    m_sources.push_back(std::make_unique<TDataSetSource>(ds));
    m_rdm.lrp.Data.AddDataSet(ds.Name(), m_sources.back().get());
}

report::TfrDataSource *TRptSources::Of(const dataset::TDataSet &ds) const
{
    return m_rdm.lrp.Data.Find(ds.Name());
}
