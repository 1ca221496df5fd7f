#pragma once

#include "platform/base/money.h"
#include "platform/dataset/memtable.h"
#include "platform/dataset/readonlyquery.h"
#include "printing/rptrun.h"

class TDM;
class TRDM;
struct TRptCnd;

/// Report 11: the universal transfer document of a group document. Its lines are computed into
/// `bdsRpt11_Tbl`: one per item, one per tax rate for the making services, then up to three per material
/// and tax rate (material added or kept, remainders handed back, manufacturing losses). A rate of 0 with
/// the tax type "без НДС" is kept apart from "НДС 0%": each line carries its tax type (`TaxTp`).
class TRptUtd final
{
public:
    explicit TRptUtd(TRDM &rdm);
    TRptUtd(const TRptUtd &) = delete;
    TRptUtd &operator=(const TRptUtd &) = delete;

    /// Prints the group document `cnd.GrpDocID` (Null: the current row of `DM.qrGrpDoc`).
    void ShowRpt11(const TRptCnd &cnd);

    dataset::TReadOnlyQuery qrRpt11_3{QStringLiteral("qrRpt11_3")};
    dataset::TReadOnlyQuery qrRpt11_Tbl{QStringLiteral("qrRpt11_Tbl")};
    dataset::TReadOnlyQuery qrRpt11_1{QStringLiteral("qrRpt11_1")};
    dataset::TReadOnlyQuery qrRpt11_2{QStringLiteral("qrRpt11_2")};
    dataset::TMemTable bdsRpt11_Tbl{QStringLiteral("bdsRpt11_Tbl")};

private:
    /// The tax of a line: its rate and its type (the first met of its group).
    struct Tax
    {
        double rate = 0;
        int type = -1;
        bool noVat() const;
        bool sameGroup(const Tax &other) const { return rate == other.rate && noVat() == other.noVat(); }
    };
    /// `bdsRpt11_1`: a material at a tax rate.
    struct MatRow
    {
        QString tmcnm;
        int tmc = 0;
        Tax tax;
        Money add, add_mny, loss, loss_mny, rmd, rmd_mny;
    };
    /// `bdsRpt11_2`: the services at a tax rate.
    struct RateRow
    {
        Tax tax;
        Money amnt, wgh;
    };

    /// Adds the lines of the current item of `qrRpt11_Tbl`.
    void addItem(std::vector<MatRow> &mats, std::vector<RateRow> &rates);
    void addLine(const QString &nm, Money qnt, Money prc, Money amnt, const Tax &tax);

    TRDM &m_rdm;
    TDM &m_dm;
    TRptSources m_sources;
};

/// Registers the builder of report 11 with `rdm`.
void InstallUtdReport(TRDM &rdm);
