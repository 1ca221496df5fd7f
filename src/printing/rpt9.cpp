/*
 * Builds report 9, the fiscal receipt of the current item's amount due. ShowRpt9 gets the receipt
 * totals through the TRpt9Source callbacks and sums them into one TRpt9Line with Rpt9Line.
 * FillRpt9 writes that line into qrRpt9, and the fiscal dialog then shows it. PrepareRcptData runs
 * before CalcRcptTotals, and ClearRcptData runs only after the dialog returns.
 */
#include "printing/rpt9.h"

#include "core/dm.h"
#include "core/nvl.h"
#include "core/rectypes.h"
#include "platform/dataset/field.h"
#include "platform/dataset/memtable.h"
#include "platform/gui/messageboxes.h"
#include "printing/atolfrdrv.h"
#include "printing/frmfprn.h"

#include <QCheckBox>

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

namespace {
constexpr int kTextSize = 255;
constexpr int kItemIssued = 6; // status of a sold item card or write-off
} // namespace

void DefineRpt9Fields(dataset::TMemTable &qrRpt9)
{
    qrRpt9.AddField(u"N"_s, TFieldType::ftInteger);
    qrRpt9.AddField(u"TpNm"_s, TFieldType::ftString, kTextSize);
    qrRpt9.AddField(u"Nm"_s, TFieldType::ftString, kTextSize);
    qrRpt9.AddField(u"Prc"_s, TFieldType::ftCurrency);
    qrRpt9.AddField(u"Qnt"_s, TFieldType::ftFloat);
    qrRpt9.AddField(u"MsrUnt"_s, TFieldType::ftInteger);
    qrRpt9.AddField(u"MsrUntNm"_s, TFieldType::ftString, kTextSize);
    qrRpt9.AddField(u"Amt"_s, TFieldType::ftCurrency);
    qrRpt9.AddField(u"DscSum"_s, TFieldType::ftCurrency);
    qrRpt9.AddField(u"Tp"_s, TFieldType::ftInteger);
}

QString Rpt9TpNm(int tp)
{
    switch (tp) {
    case 1: return u"Товар"_s;
    case 3: return u"Работа"_s;
    case 4: return u"Услуга"_s;
    default: return u"?"_s;
    }
}

TRpt9Line Rpt9Line(Money due, const QVariant &number)
{
    const QString n = number.isValid() ? number.toString() : u"--"_s;
    // Example: a due of 0 gives PayDir 0, money received on the work order; a due of -150 gives
    // PayDir 1 with Prc 150, so Prc is never negative.
    if (due >= Money())
        return {0, u"Оплата по наряд-заказу № "_s + n, due};
    return {1, u"Оплата по квитанции № "_s + n, -due};
}

void FillRpt9(dataset::TMemTable &qrRpt9, const TRpt9Line &line)
{
    constexpr int kService = 4; // subject of the settlement: a service
    // Closing and recreating empties the table, so it holds this one line only.
    qrRpt9.Close();
    qrRpt9.CreateDataSet();
    qrRpt9.Append();
    qrRpt9.FieldByName(u"Qnt"_s).SetValue(1.0);
    qrRpt9.FieldByName(u"Prc"_s).SetValue(QVariant::fromValue(line.Prc));
    qrRpt9.FieldByName(u"Nm"_s).SetValue(line.Nm);
    qrRpt9.FieldByName(u"DscSum"_s).SetValue(QVariant::fromValue(Money()));
    qrRpt9.FieldByName(u"Tp"_s).SetValue(kService);
    qrRpt9.FieldByName(u"N"_s).SetValue(1);
    qrRpt9.FieldByName(u"Amt"_s).SetValue(QVariant::fromValue(line.Prc));
    qrRpt9.Post();
    // Every row gets the first measure unit of FRMsrUnits.
    const TFRMsrUnit &unit = FRMsrUnits[0];
    for (qrRpt9.First(); !qrRpt9.Eof(); qrRpt9.Next()) {
        qrRpt9.Edit();
        // TpNm is derived from Tp; with the service Tp of 4 it shows "Услуга".
        qrRpt9.FieldByName(u"TpNm"_s).SetValue(Rpt9TpNm(qrRpt9.FieldByName(u"Tp"_s).Value().toInt()));
        qrRpt9.FieldByName(u"MsrUnt"_s).SetValue(unit.Code);
        qrRpt9.FieldByName(u"MsrUntNm"_s).SetValue(QString::fromUtf8(unit.Name));
        qrRpt9.Post();
    }
    qrRpt9.First();
}

void ShowRpt9(const TRpt9Source &src, dataset::TMemTable &qrRpt9, TfrmFPrn &dlg)
{
    TDM &dm = DM();
    // With no open list or no row there is nothing to print, and it returns without a message.
    if (!dm.qrLst.Active() || dm.qrLst.IsEmpty())
        return;
    src.PrepareRcptData();
    if (!src.OnListOrDetailsPage()) {
        gui::boxes().information(&dlg, u"Перейдите на вкладку \"Список\" или \"Подрробно\"."_s);
        return;
    }
    src.SetTitle();
    const int recTp = dm.GetRecTp();
    // mode is on only for a card or a write-off whose status is issued.
    const bool mode = (recTp == rtCard || recTp == rtPrtOut)
                      && dm.qrLst.FieldByName(u"LSts"_s).Value().toInt() == kItemIssued;
    TRpt9Totals totals;
    src.CalcRcptTotals(mode, totals);
    // The due sums the work amounts, the material left (zero or negative) and the material added
    // (zero or positive), and the item's N becomes the receipt number.
    const TRpt9Line line = Rpt9Line(totals.TotalAmnt + totals.TotalMRmd + totals.TotalMAdd,
                                    dm.qrLst.FieldByName(u"N"_s).Value());
    FillRpt9(qrRpt9, line);
    // Only a receipt is handed out to its client; a card or a write-off has statuses of its own.
    dlg.cbSetIssued->setChecked(recTp == rtRcpt);
    dlg.cbSetIssued->setVisible(recTp == rtRcpt);
    dlg.Execute(src.TaxSys(), src.TaxTp(), line.PayDir);
    qrRpt9.Close();
    src.ClearRcptData();
}
