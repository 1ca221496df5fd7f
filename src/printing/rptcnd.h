#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

/// Items of the print dialog's report list (`rgRpt`), by index.
enum TRptItem {
    riRpt1 = 0,
    riRpt2,
    riRpt3,
    riRpt4,
    riRpt5,
    riRpt6,
    riRpt7,
    riRpt8,
    riRpt9,
    riRpt10,
    riRpt11,
    riRpt12,
    riCount
};

/// The captions of the twelve reports; the builders use the chosen one as the report title.
const QStringList &RptCaptions();

/// The report's conditions (Rpt: report, Cnd: conditions): what the report builders read of the print dialog and the
/// settings, taken as one snapshot before a builder runs, so builders run headless from a plain value.
struct TRptCnd
{
    int Item = riRpt1;      ///< index in `rgRpt`
    QString Title;          ///< caption of that item
    QDate FDt;              ///< first day of the period (`deFDt`)
    QDate LDt;              ///< last day of the period (`deLDt`)
    int TMCCls = 3;         ///< report 2's material class: 3 metals `rbRpt2_M`, 2 stones `rbRpt2_S`, 0 `rbRpt2_P`
    int PrnMode = 2;        ///< reports 1, 5, 10: 0 on a blank, 1 blank only, 2 blank and content
    bool Rpt4Serv = false;  ///< report 4 only for one service type (`cbRpt4_Serv`)
    QVariant Rpt4ServTp;    ///< that service type's key (`lcbRpt4_Serv`)
    QString Rpt4ServText;   ///< text shown by `lcbRpt4_Serv`
    QVariant Rpt12ServTp;   ///< report 12's service type key (`lcbRpt12_Serv`)
    QString Rpt12ServText;  ///< text shown by `lcbRpt12_Serv`
    QStringList Rpt12Sts;   ///< names of the checked statuses, in dataset order
    QList<int> Rpt12StsIDs; ///< their keys
    QVariant DvcID;         ///< the item the documents print; Null: the current row of `DM.qrLst`
    QVariant GrpDocID;      ///< report 11: the group document; Null: the current row of `DM.qrGrpDoc`

    // Settings the builders read (the settings window's live controls).
    bool NotShowZeroWrk = true; ///< works of price 0 are left out (`cbNotShowZeroWrk`)
    QVariant TaxSysDflt;        ///< default taxation system (`lcbTaxSysDflt`)
    QVariant TaxTpDflt;         ///< default VAT rate (`lcbTaxTpDflt`)

    /// A snapshot for report `item` with its caption as title and the settings window's live values.
    static TRptCnd ForItem(int item);
};
