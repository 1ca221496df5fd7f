#pragma once

#include "platform/base/money.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace dataset {
class TMemTable;
}
class TfrmFPrn;

/// Defines the fields of the fiscal receipt lines `qrRpt9` (N, TpNm, Nm, Prc, Qnt, MsrUnt, MsrUntNm, Amt,
/// DscSum, Tp); the table stays closed.
void DefineRpt9Fields(dataset::TMemTable &qrRpt9);
/// The kind shown for a settlement subject (tag 1212): "Товар", "Работа", "Услуга", any other "?".
QString Rpt9TpNm(int tp);

/// The receipt line of an item's amount due, as report 9 prints it.
struct TRpt9Line
{
    int PayDir = 0; ///< 0: money received (sale receipt); 1: paid out (purchase receipt)
    QString Nm;
    Money Prc; ///< never negative
};
/// A due of 0 or more is received on the work order, a negative one paid out on the receipt; a Null
/// number shows as "--".
TRpt9Line Rpt9Line(Money due, const QVariant &number);
/// Empties and reopens `qrRpt9` with the one line; sets TpNm and the measure of every row.
void FillRpt9(dataset::TMemTable &qrRpt9, const TRpt9Line &line);

/// The receipt totals of the current item (out values of the report data module's receipt totals).
struct TRpt9Totals
{
    Money TotalAmnt;
    Money TotalMRmd;
    Money TotalMAdd;
};

/// Where report 9 (the fiscal receipt of an item's amount due) takes its data: callbacks into the report
/// data module and the main window, which the report data module fills from its own operations.
struct TRpt9Source
{
    /// The receipt data of the current item, prices hidden while it is open; false when not ready.
    std::function<bool()> PrepareRcptData;
    /// The main window shows its list or its details page.
    std::function<bool()> OnListOrDetailsPage = [] { return true; };
    /// Sets the report title.
    std::function<void()> SetTitle = [] {};
    /// The receipt totals with the given mode; false when the receipt data are not open.
    std::function<bool(bool mode, TRpt9Totals &totals)> CalcRcptTotals;
    /// `clcTaxSys` and `clcTaxTp` of the item's header row (Null as -1).
    std::function<int()> TaxSys;
    std::function<int()> TaxTp;
    std::function<void()> ClearRcptData;
};

/// Report 9: the current item's amount due as a one-line fiscal receipt in `qrRpt9`, shown in the
/// fiscal dialog `dlg` (whose grid shows `qrRpt9`).
void ShowRpt9(const TRpt9Source &src, dataset::TMemTable &qrRpt9, TfrmFPrn &dlg);
