#include "app/shots/shots.h"

#include "platform/dataset/memtable.h"
#include "printing/frmdmdk.h"
#include "printing/frmfprn.h"
#include "printing/rpt9.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TFRLasDocInfo sampleReceipt()
{
    TFRLasDocInfo info;
    info.OrgName = u"ООО \"Ювелирная мастерская\""_s;
    info.INN = u"7701234567"_s;
    info.Adr = u"г. Москва, ул. Ювелирная, д. 1"_s;
    info.FN = u"9999078900001234"_s;
    info.Shift = u"14"_s;
    info.ChkN = u"318"_s;
    info.ChkDt = QDateTime(QDate(2026, 3, 13), QTime(15, 7));
    info.ChkAm = 12500;
    return info;
}

void dmdkShot(int kind, const QString &text, const QString &name)
{
    TfrmDMDK dlg;
    dlg.Fill(sampleReceipt(), u"6435000012345678"_s);
    dlg.ShowResult(kind, text);
    shots::save(dlg, name);
}

} // namespace

// The fiscal receipt dialog with the one line of an item's amount due, the register switched on.
GMR_SHOT(fiscal_receipt)
{
    dataset::TMemTable qrRpt9(u"qrRpt9"_s);
    DefineRpt9Fields(qrRpt9);
    FillRpt9(qrRpt9, Rpt9Line(Money::fromUnits(12500), u"000318"_s));
    SetFRInUse(true);
    TfrmFPrn dlg(qrRpt9);
    shots::save(dlg, u"fiscal_receipt"_s);
    SetFRInUse(false);
}

GMR_SHOT(fiscal_dmdk_success)
{
    dmdkShot(2, u"Ошибок нет."_s, u"fiscal_dmdk_success"_s);
}

GMR_SHOT(fiscal_dmdk_failure)
{
    dmdkShot(3, u"Ошибка: 12: Изделие с указанным УИН не найдено или уже выбыло из оборота"_s,
             u"fiscal_dmdk_failure"_s);
}

// A long error of many words wraps over several lines, the dialog taller to hold them.
GMR_SHOT(fiscal_dmdk_long_failure)
{
    QStringList words;
    for (int i = 0; i < 40; ++i)
        words << u"адрес%1"_s.arg(i);
    dmdkShot(3, u"Ошибка: Неверный адрес ТМ ДМДК: "_s + words.join(u' '), u"fiscal_dmdk_long_failure"_s);
}
