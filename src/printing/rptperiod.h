#pragma once

#include "platform/dataset/memtable.h"
#include "platform/dataset/readonlyquery.h"
#include "printing/rptrun.h"

#include <QHash>

class TDM;
class TRDM;
struct TRptCnd;

/// Reports over a period: the materials journal (2), the cash book (4), the manufacturing orders (8) and
/// the receipts of the period (12), with their queries, calculated fields and in-memory work.
class TRptPeriod final
{
public:
    explicit TRptPeriod(TRDM &rdm);
    TRptPeriod(const TRptPeriod &) = delete;
    TRptPeriod &operator=(const TRptPeriod &) = delete;

    void ShowRpt2(const TRptCnd &cnd);
    void ShowRpt4(const TRptCnd &cnd);
    void ShowRpt8(const TRptCnd &cnd);
    void ShowRpt12(const TRptCnd &cnd);

    /// `clcFullTMCNm` of the report 2 queries (from TMCID).
    void qrRpt2_1CalcFields(dataset::TDataSet &DataSet);
    /// `clcLnk`: what a cash line is for.
    void qrRpt4_2CalcFields(dataset::TDataSet &DataSet);
    void qrRpt4_4CalcFields(dataset::TDataSet &DataSet);

    dataset::TReadOnlyQuery qrRpt2_1{QStringLiteral("qrRpt2_1")};
    dataset::TReadOnlyQuery qrRpt2_2{QStringLiteral("qrRpt2_2")};
    dataset::TReadOnlyQuery qrRpt2_3{QStringLiteral("qrRpt2_3")};
    dataset::TReadOnlyQuery qrRpt2_4{QStringLiteral("qrRpt2_4")};
    dataset::TReadOnlyQuery qrRpt4_1{QStringLiteral("qrRpt4_1")};
    dataset::TReadOnlyQuery qrRpt4_2{QStringLiteral("qrRpt4_2")};
    dataset::TReadOnlyQuery qrRpt4_3{QStringLiteral("qrRpt4_3")};
    dataset::TReadOnlyQuery qrRpt4_4{QStringLiteral("qrRpt4_4")};
    dataset::TReadOnlyQuery qrRpt4_5{QStringLiteral("qrRpt4_5")};
    dataset::TReadOnlyQuery qrRpt8{QStringLiteral("qrRpt8")};
    dataset::TReadOnlyQuery qrRpt12_1{QStringLiteral("qrRpt12_1")};
    dataset::TMemTable bdsRpt12_1{QStringLiteral("bdsRpt12_1")};

private:
    /// Positions `ds` on the row whose `keyField` equals `key`; false when there is none. The key index is
    /// built on the first lookup of a run (the lookup queries are whole tables).
    bool seek(dataset::TDataSet &ds, QHash<int, int> &index, const QString &keyField, const QVariant &key);

    TRDM &m_rdm;
    TDM &m_dm;
    TRptSources m_sources;
    QHash<int, int> m_idx4_3, m_idx4_4, m_idx4_5;
};

/// Registers the builders of reports 2, 4, 8 and 12 with `rdm`.
void InstallPeriodReports(TRDM &rdm);
