/*
 * Wires the fiscal part into the report data module at start-up and unwires it at the end. The
 * constructor defines the receipt-line table, registers report 9's builder, installs the shift
 * open and close operations that run on the global driver, hooks the fiscal switch, and starts the
 * register. The destructor clears the builder and the shift operations before it frees the dialog
 * and the driver. Report 9 reaches the report data module only through the closures that
 * Rpt9SourceOf builds.
 */
#include "printing/fiscalpart.h"

#include "core/dm.h"
#include "platform/dataset/field.h"
#include "printing/atolfrdrv.h"
#include "printing/frmfprn.h"
#include "printing/frmprn.h"
#include "printing/rdm.h"
#include "printing/rpt9.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a driver shift operation with an empty second argument and returns the message it left,
// which becomes the shift operation's result.
QString shiftOp(void (*op)(TAtolFRDrv *, const QString &, QString &))
{
    QString msg;
    op(FRDrv.get(), {}, msg);
    return msg;
}

// Yields -1 when the tax query is inactive or the field's value is invalid, and otherwise the
// value converted by TDM::VarToID.
int taxKey(TRDM &rdm, const QString &field)
{
    const QVariant v = rdm.qrRpt1_4.Active() ? rdm.qrRpt1_4.FieldByName(field).Value() : QVariant();
    return v.isValid() ? TDM::VarToID(v) : -1;
}

} // namespace

TRpt9Source Rpt9SourceOf(TRDM &rdm, const TRptCnd &cnd)
{
    TRpt9Source src;
    // The conditions are captured by value, so each closure keeps its own copy whenever report 9
    // calls it.
    src.PrepareRcptData = [&rdm, cnd] {
        rdm.SetCnd(cnd); // the header's tax fields read the default tax settings of the conditions
        return rdm.PrepareRcptData(true);
    };
    src.SetTitle = [&rdm, cnd] { rdm.lrp.Title = cnd.Title; };
    src.CalcRcptTotals = [&rdm](bool mode, TRpt9Totals &totals) {
        TRcptTotals all;
        if (!rdm.CalcRcptTotals(mode, all))
            return false;
        // Only the three totals report 9 uses are copied out; on failure `totals` is left as the
        // caller passed it.
        totals = {all.TotalAmnt, all.TotalMRmd, all.TotalMAdd};
        return true;
    };
    src.TaxSys = [&rdm] { return taxKey(rdm, u"clcTaxSys"_s); };
    src.TaxTp = [&rdm] { return taxKey(rdm, u"clcTaxTp"_s); };
    src.ClearRcptData = [&rdm] { rdm.ClearRcptData(); };
    return src;
}

TFiscalPart::TFiscalPart(TRDM &rdm) : m_rdm(rdm)
{
    DefineRpt9Fields(qrRpt9);
    // Each build goes through fprn(), so the fiscal dialog is made by the first build of report 9.
    rdm.SetBuilder(riRpt9, [this](TRDM &r, const TRptCnd &cnd) { ShowRpt9(Rpt9SourceOf(r, cnd), qrRpt9, fprn()); });
    FRShiftOps() = {.Open = [] { return shiftOp(&FROpenShift); }, .Close = [] { return shiftOp(&FRCloseShift); }};
    OnFRInUseChanged().push_back([](bool inUse) { SetFRInUse(inUse); }); // safe after the dialog is gone
    StartFR();
}

TFiscalPart::~TFiscalPart()
{
    // The builder captures this part and the shift operations use the driver, so both are cleared
    // before the dialog and the driver are freed.
    m_rdm.SetBuilder(riRpt9, {});
    FRShiftOps() = {};
    frmFPrn.reset();
    FreeFR();
}

TfrmFPrn &TFiscalPart::fprn()
{
    if (!frmFPrn)
        frmFPrn = std::make_unique<TfrmFPrn>(qrRpt9);
    return *frmFPrn;
}
