#pragma once

#include "platform/base/money.h"
#include "platform/dataset/memtable.h"
#include "platform/dataset/readonlyquery.h"
#include "platform/report/report.h"
#include "printing/rptcnd.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDM;
class TDataSetSource;
class QWidget;

/// The receipt totals of `TRDM::CalcRcptTotals`.
struct TRcptTotals
{
    Money TotalAmnt; ///< the work amounts
    Money TotalMRmd; ///< zero or negative: the client's material left with the workshop, at purchase price
    Money TotalMAdd; ///< zero or positive: material the workshop added, at sale price
    Money OtherMny;  ///< money of the item linked to no line
    Money TotalMny;  ///< money received on materials and works
};

/// The report data module: the report component `lrp`, its dataset bridges, the datasets of the reports
/// and one builder per report. A builder takes the print dialog's conditions as a `TRptCnd` snapshot,
/// prepares its data, loads "blkN.lrf" from the program folder, prepares and previews the report, and
/// leaves the template cleared, its datasets closed and the bridges unset, also when it fails.
/// Builders throw dbc::DbError (a missing template, a database error, a template naming what is not there).
class TRDM final
{
public:
    explicit TRDM(TDM &dm);
    ~TRDM();
    TRDM(const TRDM &) = delete;
    TRDM &operator=(const TRDM &) = delete;

    /// Makes the in-memory tables of the receipt and the cash report.
    void DataModuleCreate();

    /// Runs the builder of `cnd.Item`.
    void ShowRpt(const TRptCnd &cnd);
    void ShowRpt1(const TRptCnd &cnd);
    void ShowRpt3(const TRptCnd &cnd);
    /// Work order (item 4) and receipt with work order (item 9), told apart by `cnd.Item`.
    void ShowRpt5(const TRptCnd &cnd);

    /// A builder written in another unit (period reports, exports, fiscal receipt, transfer document).
    using TBuilder = std::function<void(TRDM &, const TRptCnd &)>;
    void SetBuilder(int item, TBuilder builder);
    bool HasBuilder(int item) const;

    // Receipt data shared by several reports.
    /// Fills `bdsRpt1_1`/`bdsRpt1_2` from the item `DvcID` (none: the current row of `DM.qrLst`).
    bool PrepareRcptData(bool HidePricesIfOpen, std::optional<int> DvcID = {});
    /// False, with `totals` untouched, unless the receipt data are prepared.
    bool CalcRcptTotals(bool Mode, TRcptTotals &totals);
    void ClearRcptData();

    /// Frames and texts of the memos of a template page by their tags and `PrnMode`.
    void ApplyPrnMode(int pageIndex);
    /// Loads the sketch of work `WrkID` into the picture object `name`, or empties it.
    void LoadSkthPics(const QString &name);

    // Events of `lrp`.
    void lrpBeginBand(report::TfrBand &band);
    bool lrpGetValue(const QString &name, QVariant &value);
    bool lrpUserFunction(const QString &name, const QVariantList &args, QVariant &value);
    void OnCalcTaxFields(dataset::TDataSet &DataSet);

    /// Prepares `tmpl` as the report its file name belongs to ("blkN.lrf") would, on the current item and
    /// without a preview; the number of pages. Throws dbc::DbError with what is wrong.
    int CheckTemplate(const QString &fileName, const report::TfrTemplate &tmpl);

    /// The conditions of the report being built.
    const TRptCnd &Cnd() const { return m_cnd; }
    void SetCnd(const TRptCnd &cnd) { m_cnd = cnd; }
    /// Program folder + "blk" + number + ".lrf".
    static QString TemplatePath(int number);
    /// The number of the template of report item `item` (0 when it has none).
    static int TemplateNumber(int item);
    /// Loads template `number` (or the designer's template being checked), lets `afterLoad` adjust it,
    /// prepares and previews: for the builders of other units.
    void RunTemplate(int number, const std::function<void()> &afterLoad = {}) { runTemplate(number, afterLoad); }
    TDM &Dm() const { return m_dm; }

    report::TfrReport lrp;
    report::TfrDBDataSet frDBDS{QStringLiteral("frDBDS")};
    report::TfrDBDataSet frDBDS2{QStringLiteral("frDBDS2")};
    report::TfrDBDataSet frDBDS3{QStringLiteral("frDBDS3")};
    report::TfrDBDataSet frDBDS4{QStringLiteral("frDBDS4")};

    dataset::TReadOnlyQuery qrRpt1_1{QStringLiteral("qrRpt1_1")};
    dataset::TReadOnlyQuery qrRpt1_2{QStringLiteral("qrRpt1_2")};
    dataset::TReadOnlyQuery qrRpt1_3{QStringLiteral("qrRpt1_3")};
    dataset::TReadOnlyQuery qrRpt1_4{QStringLiteral("qrRpt1_4")};
    dataset::TReadOnlyQuery qrRpt3{QStringLiteral("qrRpt3")};
    dataset::TMemTable bdsRpt1_1{QStringLiteral("bdsRpt1_1")};
    dataset::TMemTable bdsRpt1_2{QStringLiteral("bdsRpt1_2")};
    dataset::TMemTable bdsRpt4_6{QStringLiteral("bdsRpt4_6")};

    /// The work order has more lines than its first page holds.
    bool Rpt5Overflow = false;
    /// The work whose sketch the documents print (0: none).
    int WrkID = 0;

private:
    class RunScope;

    /// Registers a dataset with the report engine under its component name.
    void registerDataSet(dataset::TDataSet &ds);
    /// Loads the template, lets `afterLoad` adjust it, prepares and previews.
    void runTemplate(int number, const std::function<void()> &afterLoad = {});
    void padRcptRows(int materialRows, int workRows);
    int firstFotoWrk();

    TDM &m_dm;
    TRptCnd m_cnd;
    const report::TfrTemplate *m_override = nullptr; ///< the designer's template instead of the file
    QString m_overrideFile;                          ///< the file the designer's template stands for
    std::vector<std::unique_ptr<TDataSetSource>> m_sources;
    std::array<TBuilder, riCount> m_builders;
};

/// Opens the template designer on the cleared report component; its check prepares a template through
/// the builder of the report the file belongs to.
void ShowRptDesigner(QWidget *parent);

/// The one report data module (created at start-up after the data module).
TRDM &RDM();
/// Makes `rdm` (not owned; null: none) the answer of `RDM()`; returns the previous one.
TRDM *SetRDM(TRDM *rdm);
