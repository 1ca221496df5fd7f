/*
 * Builds the period reports 2, 4, 8 and 12. The constructor gives each query its SQL, connection
 * and calculated fields, and it registers the report datasets with m_sources. InstallPeriodReports
 * makes one shared TRptPeriod the builder of these four items. Each builder sets the parameters
 * from the TRptCnd snapshot and opens or fills its datasets. It then points the report bridges at
 * them and runs its template.
 */
#include "printing/rptperiod.h"

#include "core/busy.h"
#include "core/dm.h"
#include "core/treelookup.h"
#include "platform/dataset/params.h"
#include "printing/rdm.h"

#include <QDateTime>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;

namespace {

constexpr int kTextSize = 255;
const QString kBusyText = u"Обработка...."_s;

// Material balances before :pDt for materials whose parent has class Abs(ClsID) = :pCls. Each
// balance is received minus issued: NRmd from IQnt and Qnt, and Rmd from IBQnt and BQnt.
// Quantities of items of RecTp 3 or 4 are multiplied by PrtQnt, with Null as 1. Rows whose two
// sums are both zero are dropped.
const QStringList kRpt2_1 = {
    u"SELECT TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio, Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IQnt] Is Null,0,[IQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([Qnt] Is Null,0,[Qnt]),0))) AS NRmd, Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IBQnt] Is Null,0,[IBQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([BQnt] Is Null,0,[BQnt]),0))) AS Rmd"_s,
    u"FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN (Unt RIGHT JOIN ((TMC AS tbCls INNER JOIN TMC ON tbCls.TMCID = TMC.UpID) INNER JOIN TMCMv ON TMC.TMCID = TMCMv.TMC) ON Unt.UntID = TMC.Unt) ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s,
    u"WHERE (((Dvc.Dt)<:pDt And Not (Dvc.Dt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls)) OR (((Abs([tbCls.ClsID]))=:pCls) AND ((Dvc.ODt)<:pDt And Not (Dvc.ODt) Is Null))"_s,
    u"GROUP BY TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio"_s,
    u"HAVING (((Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IQnt] Is Null,0,[IQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([Qnt] Is Null,0,[Qnt]),0))))<>0)) OR (((Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IBQnt] Is Null,0,[IBQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([BQnt] Is Null,0,[BQnt]),0))))<>0));"_s,
};

const QString kRpt2From =
    u"FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN (Unt RIGHT JOIN ((TMC AS tbCls INNER JOIN TMC ON tbCls.TMCID = TMC.UpID) INNER JOIN TMCMv ON TMC.TMCID = TMCMv.TMC) ON Unt.UntID = TMC.Unt) ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s;

// A movement's in quantity counts only when Dt is in the period, and its out quantity only when
// ODt is. So an item received before the period and issued in it shows 0 in InNQnt and InQnt.
const QStringList kRpt2_2 = {
    u"SELECT Dvc.Dt, Dvc.DvcID, Dvc.N, Dvc.ODt, TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio, IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS InNQnt, IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[Qnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS OutNQnt, IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IBQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS InQnt, IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[BQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS OutQnt, Dvc.ClntNm"_s,
    u"FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN (Unt RIGHT JOIN ((TMC AS tbCls INNER JOIN TMC ON tbCls.TMCID = TMC.UpID) INNER JOIN TMCMv ON TMC.TMCID = TMCMv.TMC) ON Unt.UntID = TMC.Unt) ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s,
    u"WHERE (((Dvc.Dt)>=:pFDt And (Dvc.Dt)<=:pLDt And Not (Dvc.Dt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls)) OR (((Dvc.ODt)>=:pFDt And (Dvc.ODt)<=:pLDt And Not (Dvc.ODt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls))"_s,
    u"ORDER BY Dvc.Dt, Dvc.DvcID;"_s,
};

// The movements of kRpt2_2, summed per material.
const QStringList kRpt2_3 = {
    u"SELECT TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio, Sum(IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS InNQnt, Sum(IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[Qnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS OutNQnt, Sum(IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IBQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS InQnt, Sum(IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[BQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS OutQnt"_s,
    kRpt2From,
    u"WHERE (((Dvc.Dt)>=:pFDt And (Dvc.Dt)<=:pLDt And Not (Dvc.Dt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls)) OR (((Abs([tbCls.ClsID]))=:pCls) AND ((Dvc.ODt)>=:pFDt And (Dvc.ODt)<=:pLDt And Not (Dvc.ODt) Is Null))"_s,
    u"GROUP BY TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio;"_s,
};

const QStringList kRpt4_1 = {
    u"SELECT Sum(Csh.[Amt]) AS Am"_s,
    u"FROM Csh"_s,
    u"WHERE (((Csh.Dt) < :pDt));"_s,
};

// Cash rows with the item each is linked to: directly (Dvc), through a work line (Dvc_1) or
// through a material movement (Dvc_2). A row stays when any of the three service types, Null as 0,
// matches :pServTp by ALike, so "%" keeps every row.
const QStringList kRpt4_2 = {
    u"SELECT Csh.*, DvcWrk.Dvc AS WrkDvc, TMCDoc.Dvc AS TMCDvc, IIf([Dvc]![ServTp] Is Null,0,[Dvc]![ServTp]) AS ServTp_Dvc, IIf([Dvc_1]![ServTp] Is Null,0,[Dvc_1]![ServTp]) AS ServTp_Wrk, IIf([Dvc_2]![ServTp] Is Null,0,[Dvc_2]![ServTp]) AS ServTp_TMC"_s,
    u"FROM Dvc AS Dvc_2 RIGHT JOIN (Dvc AS Dvc_1 RIGHT JOIN (Dvc RIGHT JOIN (TMCDoc RIGHT JOIN (TMCMv RIGHT JOIN (DvcWrk RIGHT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk) ON TMCMv.TMCMvID = Csh.TMCMv) ON TMCDoc.TMCDocID = TMCMv.TMCDoc) ON Dvc.DvcID = Csh.Dvc) ON Dvc_1.DvcID = DvcWrk.Dvc) ON Dvc_2.DvcID = TMCDoc.Dvc"_s,
    u"WHERE"_s,
    u"("_s,
    u" (Csh.Dt)>=:pFDt And (Csh.Dt)<:pLDt"_s,
    u")"_s,
    u"AND"_s,
    u"("_s,
    u" (IIf([Dvc]![ServTp] Is Null,0,[Dvc]![ServTp]) ALike :pServTp)"_s,
    u" OR"_s,
    u" (IIf([Dvc_1]![ServTp] Is Null,0,[Dvc_1]![ServTp]) ALike :pServTp)"_s,
    u" OR"_s,
    u" (IIf([Dvc_2]![ServTp] Is Null,0,[Dvc_2]![ServTp]) ALike :pServTp)"_s,
    u")"_s,
    u"ORDER BY Csh.Dt;  "_s,
};

// Lookup tables for the link text of qrRpt4_2; seek indexes them by DvcID, TMCMvID and DvcWrkID.
const QStringList kRpt4_3 = {
    u"SELECT DvcID, Dt, N FROM Dvc;"_s,
};

const QStringList kRpt4_4 = {
    u"SELECT TMCMv.TMCMvID, TMCMv.IQnt, TMCMv.Qnt, TMCMv.TMC, Dvc.Dt, Dvc.N"_s,
    u"FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc;"_s,
};

const QStringList kRpt4_5 = {
    u"SELECT DvcWrk.DvcWrkID, Wrk.WrkNm, Wrk.WrkPrc, DvcWrk.Qnt, Dvc.Dt, Dvc.N, DvcWrk.Prc"_s,
    u"FROM Wrk INNER JOIN (Dvc INNER JOIN DvcWrk ON Dvc.DvcID = DvcWrk.Dvc) ON Wrk.WrkID = DvcWrk.Wrk;"_s,
};

// Works with a nonzero Foto on items of RecTp 1 whose materials have a parent of class 3, with
// received weights summed. HAVING keeps the items whose ODt falls in [:pFDt, :pLDt).
const QStringList kRpt8 = {
    u"SELECT Dvc.Dt, Dvc.ODt, Dvc.N, Wrk.WrkArt, Wrk.WrkNm, Sum(TMCMv.IBQnt) AS InQnt, DvcWrk.Nts"_s,
    u"FROM Wrk INNER JOIN (TMC INNER JOIN (((Dvc INNER JOIN DvcWrk ON Dvc.DvcID = DvcWrk.Dvc) INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc) ON TMC.TMCID = TMCMv.TMC) ON Wrk.WrkID = DvcWrk.Wrk"_s,
    u"WHERE ((((SELECT Abs([ClsID]) AS Rslt FROM TMC AS tb WHERE tb.TMCID=[TMC]![UpID];))=3) AND ((DvcWrk.Foto)<>0) AND ((Dvc.RecTp)=1))"_s,
    u"GROUP BY Dvc.Dt, Dvc.ODt, Dvc.N, Wrk.WrkArt, Wrk.WrkNm, DvcWrk.Nts"_s,
    u"HAVING (((Dvc.ODt)>=:pFDt And (Dvc.ODt)<:pLDt And (Dvc.ODt) Is Not Null))"_s,
    u"ORDER BY Dvc.ODt, Dvc.N;"_s,
};

/// Line 6 (the status list) is rewritten before every run.
const QStringList kRpt12_1 = {
    u"SELECT Dvc.DvcID, Dvc.Dt, Dvc.N, Dvc.ODt, Sts.StsNm, ServTp.Nm AS ServNm, Sum(TMCMv.IBQnt) AS WghIn, Sum(TMCMv.BQnt) AS WghOut, (SELECT Sum(Csh.Amt) AS Rslt"_s,
    u"FROM TMCDoc RIGHT JOIN (TMCMv RIGHT JOIN (DvcWrk RIGHT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk) ON TMCMv.TMCMvID = Csh.TMCMv) ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s,
    u"WHERE (((Csh.Dvc)=[Dvc]![DvcID])) OR (((DvcWrk.Dvc)=[Dvc]![DvcID])) OR (((TMCDoc.Dvc)=[Dvc]![DvcID]));"_s,
    u") AS Mny, Dvc.RecTp, Dvc.LSts"_s,
    u"FROM (Sts RIGHT JOIN ((ServTp RIGHT JOIN Dvc ON ServTp.ServTpID = Dvc.ServTp) LEFT JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) ON Sts.StsID = Dvc.LSts) LEFT JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s,
    u"WHERE (((Dvc.RecTp)=1) AND ((Dvc.LSts) In ("_s,
    u"1,2,3,4,5,6"_s,
    u")) AND ((Dvc.ServTp)=:pServTp))"_s,
    u"GROUP BY Dvc.DvcID, Dvc.Dt, Dvc.N, Dvc.ODt, Sts.StsNm, ServTp.Nm, Dvc.RecTp, Dvc.LSts"_s,
    u"HAVING (((Dvc.Dt)>=:pFDt And (Dvc.Dt)<:pLDt))"_s,
    u"ORDER BY Dvc.Dt, Dvc.N;"_s,
};
// The index counts from 0, so it names the "1,2,3,4,5,6" line between "In (" and ")".
constexpr int kRpt12StsLine = 6;

// Midnight of the day. With a "<" bound the builders pass the day after LDt, so the whole last day
// counts.
QVariant dayParam(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

void setParam(dataset::TDataSet &ds, const QString &name, const QVariant &value)
{
    // The cast is unchecked, so ds must be a TQuery.
    static_cast<dataset::TQuery &>(ds).Params().ParamByName(name).Value = value;
}

/// The statuses checked in the print dialog as the query's list: "1,2,3"; none: "null" (nothing matches).
QString stsList(const QList<int> &ids)
{
    // Example: ids 2 and 5 give "2,5", and the WHERE reads Dvc.LSts In (2,5).
    QStringList out;
    for (const int id : ids)
        out << QString::number(id);
    return out.isEmpty() ? u"null"_s : out.join(u',');
}

} // namespace

TRptPeriod::TRptPeriod(TRDM &rdm) : m_rdm(rdm), m_dm(rdm.Dm()), m_sources(rdm)
{
    // qrRpt2_1 and qrRpt2_4 share one SQL. With different :pDt they give the balance before the
    // period and the balance at its end.
    qrRpt2_1.SQL = kRpt2_1;
    qrRpt2_4.SQL = kRpt2_1;
    qrRpt2_2.SQL = kRpt2_2;
    qrRpt2_3.SQL = kRpt2_3;
    qrRpt4_1.SQL = kRpt4_1;
    qrRpt4_2.SQL = kRpt4_2;
    qrRpt4_3.SQL = kRpt4_3;
    qrRpt4_4.SQL = kRpt4_4;
    qrRpt4_5.SQL = kRpt4_5;
    qrRpt8.SQL = kRpt8;
    qrRpt12_1.SQL = kRpt12_1;
    for (auto *q : {&qrRpt2_1, &qrRpt2_2, &qrRpt2_3, &qrRpt2_4, &qrRpt4_1, &qrRpt4_2, &qrRpt4_3, &qrRpt4_4, &qrRpt4_5,
                    &qrRpt8, &qrRpt12_1})
        q->SetConnection(&m_dm.DB);

    for (auto *q : {&qrRpt2_1, &qrRpt2_2, &qrRpt2_3, &qrRpt2_4}) {
        q->AddCalcField(u"clcFullTMCNm"_s, TFieldType::ftString, kTextSize);
        q->OnCalcFields = [this](dataset::TDataSet &ds) { qrRpt2_1CalcFields(ds); };
    }
    qrRpt4_2.AddCalcField(u"clcLnk"_s, TFieldType::ftString, kTextSize);
    qrRpt4_2.OnCalcFields = [this](dataset::TDataSet &ds) { qrRpt4_2CalcFields(ds); };
    qrRpt4_4.AddCalcField(u"clcFullTMCNm"_s, TFieldType::ftString, kTextSize);
    qrRpt4_4.AddCalcField(u"clcUntNm"_s, TFieldType::ftString, kTextSize);
    qrRpt4_4.OnCalcFields = [this](dataset::TDataSet &ds) { qrRpt4_4CalcFields(ds); };

    // This column order must match the value order of AppendRecord in ShowRpt12.
    bdsRpt12_1.AddField(u"DvcID"_s, TFieldType::ftInteger);
    bdsRpt12_1.AddField(u"Dt"_s, TFieldType::ftDateTime);
    bdsRpt12_1.AddField(u"N"_s, TFieldType::ftString, kTextSize);
    bdsRpt12_1.AddField(u"ODt"_s, TFieldType::ftDateTime);
    bdsRpt12_1.AddField(u"StsNm"_s, TFieldType::ftString, kTextSize);
    bdsRpt12_1.AddField(u"ServNm"_s, TFieldType::ftString, kTextSize);
    bdsRpt12_1.AddField(u"WghIn"_s, TFieldType::ftFloat);
    bdsRpt12_1.AddField(u"WghOut"_s, TFieldType::ftFloat);
    bdsRpt12_1.AddField(u"Amnt"_s, TFieldType::ftCurrency);
    bdsRpt12_1.AddField(u"Mny"_s, TFieldType::ftCurrency);

    // The lookups qrRpt4_3 to qrRpt4_5 get no source. bdsRpt4_6 belongs to the report data module,
    // so ShowRpt4 finds its source by name.
    for (dataset::TDataSet *ds : std::initializer_list<dataset::TDataSet *>{&qrRpt2_1, &qrRpt2_2, &qrRpt2_3, &qrRpt2_4,
                                                                            &qrRpt4_1, &qrRpt4_2, &qrRpt8, &bdsRpt12_1})
        m_sources.Add(*ds);
}

void TRptPeriod::ShowRpt2(const TRptCnd &cnd)
{
    const TRptRun run(m_rdm, cnd, {&qrRpt2_1, &qrRpt2_2, &qrRpt2_3, &qrRpt2_4});
    // "Изделия" is class 1 here; the dialog's `vTMCCls` keeps 0 for it.
    const int cls = cnd.TMCCls == 3 ? 3 : cnd.TMCCls == 2 ? 2 : 1;
    setParam(qrRpt2_1, u"pDt"_s, dayParam(cnd.FDt));
    setParam(qrRpt2_1, u"pCls"_s, cls);
    qrRpt2_1.Open();
    for (auto *q : {&qrRpt2_2, &qrRpt2_3}) {
        setParam(*q, u"pFDt"_s, dayParam(cnd.FDt));
        setParam(*q, u"pLDt"_s, dayParam(cnd.LDt));
        setParam(*q, u"pCls"_s, cls);
        q->Open();
    }
    // One day after LDt, so the last day's movements count. Example: LDt on the 30th gives :pDt
    // the 31st at midnight.
    setParam(qrRpt2_4, u"pDt"_s, dayParam(cnd.LDt.addDays(1)));
    setParam(qrRpt2_4, u"pCls"_s, cls);
    qrRpt2_4.Open();
    m_rdm.frDBDS.DataSet = m_sources.Of(qrRpt2_1);
    m_rdm.frDBDS2.DataSet = m_sources.Of(qrRpt2_2);
    m_rdm.frDBDS3.DataSet = m_sources.Of(qrRpt2_3);
    m_rdm.frDBDS4.DataSet = m_sources.Of(qrRpt2_4);
    m_rdm.RunTemplate(2);
}

void TRptPeriod::ShowRpt4(const TRptCnd &cnd)
{
    auto &buckets = m_rdm.bdsRpt4_6;
    const TRptRun run(m_rdm, cnd, {&qrRpt4_1, &qrRpt4_2, &qrRpt4_3, &qrRpt4_4, &qrRpt4_5, &buckets});
    BusyScope wait(kBusyText);
    // seek builds these indexes only when they are empty, so record numbers from an earlier run
    // must go.
    m_idx4_3.clear();
    m_idx4_4.clear();
    m_idx4_5.clear();
    setParam(qrRpt4_1, u"pDt"_s, dayParam(cnd.FDt));
    qrRpt4_1.Open();
    // The lookups open before qrRpt4_2 because its calculated link text seeks in them, and seek
    // finds nothing in a closed dataset.
    qrRpt4_3.Open();
    qrRpt4_4.Open();
    qrRpt4_5.Open();

    setParam(qrRpt4_2, u"pFDt"_s, dayParam(cnd.FDt));
    setParam(qrRpt4_2, u"pLDt"_s, dayParam(cnd.LDt.addDays(1)));
    // With no service type chosen, "%" lets ALike match every value.
    setParam(qrRpt4_2, u"pServTp"_s, cnd.Rpt4Serv ? cnd.Rpt4ServTp.toString() : u"%"_s);
    qrRpt4_2.Open();

    // Works, materials, the rest: money in and out of the period.
    Money in[3], out[3];
    // A work line's money goes to row 0, a material line's to row 1 and any other kind to row 2.
    // Example: +500 on a work line and -200 on a material line give in[0] 500 and out[1] 200. A
    // zero amount changes nothing.
    for (qrRpt4_2.First(); !qrRpt4_2.Eof(); qrRpt4_2.Next()) {
        const Money amt = TDM::VarToCurr(qrRpt4_2.FieldByName(u"Amt"_s).Value());
        const TCshLnk kind = TDM::GetCshLnkKind(qrRpt4_2.FieldByName(u"Dvc"_s).Value(),
                                                qrRpt4_2.FieldByName(u"TMCMv"_s).Value(),
                                                qrRpt4_2.FieldByName(u"DvcWrk"_s).Value());
        const int row = kind == lnkWrkLine ? 0 : kind == lnkMatLine ? 1 : 2;
        if (amt > Money())
            in[row] += amt;
        else
            out[row] -= amt; // amt <= 0: its absolute value
    }
    qrRpt4_2.First();
    // Emptied first, then three rows go in, one per bucket in the order of names.
    buckets.Close();
    buckets.CreateDataSet();
    const QString names[3] = {u"Работы"_s, u"Материалы"_s, u"Прочее"_s};
    for (int i = 0; i < 3; ++i)
        buckets.AppendRecord({names[i], QVariant::fromValue(in[i]), QVariant::fromValue(out[i])});
    buckets.First();

    m_rdm.frDBDS.DataSet = m_sources.Of(qrRpt4_2);
    // The source the report component holds under the buckets' table name.
    m_rdm.frDBDS2.DataSet = m_rdm.lrp.Data.Find(buckets.Name());
    wait.end();
    m_rdm.RunTemplate(4);
}

void TRptPeriod::ShowRpt8(const TRptCnd &cnd)
{
    const TRptRun run(m_rdm, cnd, {&qrRpt8});
    setParam(qrRpt8, u"pFDt"_s, dayParam(cnd.FDt));
    setParam(qrRpt8, u"pLDt"_s, dayParam(cnd.LDt.addDays(1)));
    qrRpt8.Open();
    m_rdm.frDBDS.DataSet = m_sources.Of(qrRpt8);
    m_rdm.RunTemplate(6);
}

void TRptPeriod::ShowRpt12(const TRptCnd &cnd)
{
    const TRptRun run(m_rdm, cnd, {&bdsRpt12_1, &qrRpt12_1});
    BusyScope wait(kBusyText);
    // A copy of kRpt12_1 with the checked statuses in its status line. With none checked the list
    // is null and no row matches.
    QStringList sql = kRpt12_1;
    sql[kRpt12StsLine] = stsList(cnd.Rpt12StsIDs);
    qrRpt12_1.SQL = sql;

    bdsRpt12_1.Close();
    bdsRpt12_1.CreateDataSet();
    setParam(qrRpt12_1, u"pFDt"_s, dayParam(cnd.FDt));
    setParam(qrRpt12_1, u"pLDt"_s, dayParam(cnd.LDt.addDays(1)));
    setParam(qrRpt12_1, u"pServTp"_s, cnd.Rpt12ServTp);
    qrRpt12_1.Open();

    // When count is 0 the loop never runs, so the division below never sees it.
    const int count = qrRpt12_1.FetchAllAndCount();
    int rowNo = 0;
    for (qrRpt12_1.First(); !qrRpt12_1.Eof(); qrRpt12_1.Next()) {
        const auto val = [this](const char *f) { return qrRpt12_1.FieldByName(QLatin1String(f)).Value(); };
        const int dvc = TDM::VarToID(val("DvcID"));
        Money amnt;
        // Each item's totals come from the report data module's shared receipt data, prepared for
        // this item and cleared before the next row. If preparing or totalling fails, Amnt stays
        // zero.
        if (m_rdm.PrepareRcptData(false, dvc)) {
            const int recTp = TDM::VarToID(val("RecTp"));
            const bool mode = (recTp == 2 || recTp == 4) && TDM::VarToID(val("LSts")) == 6;
            TRcptTotals t;
            if (m_rdm.CalcRcptTotals(mode, t))
                amnt = t.TotalAmnt + t.TotalMRmd + t.TotalMAdd;
            m_rdm.ClearRcptData();
        }
        bdsRpt12_1.AppendRecord({dvc, val("Dt"), val("N"), val("ODt"), val("StsNm"), val("ServNm"), val("WghIn"),
                                 val("WghOut"), QVariant::fromValue(amnt),
                                 QVariant::fromValue(TDM::VarToCurr(val("Mny")))});
        ++rowNo;
        // Example: row 3 of 7 gives 300 / 7 = 42 by integer division, and the last row gives 100.
        const int p = rowNo * 100 / count;
        busy().DoText(kBusyText + u' ' + QString::number(p) + u'%');
        busy().SetProgress(p);
    }
    bdsRpt12_1.First();
    m_rdm.frDBDS.DataSet = m_sources.Of(bdsRpt12_1);
    wait.end();
    m_rdm.RunTemplate(12);
}

// Used by all four report 2 queries. The full name comes from GetFullNm over tbTMC with its name,
// key and parent fields.
void TRptPeriod::qrRpt2_1CalcFields(dataset::TDataSet &DataSet)
{
    const int tmc = TDM::VarToID(DataSet.FieldByName(u"TMCID"_s).Value());
    DataSet.FieldByName(u"clcFullTMCNm"_s).SetValue(GetFullNm(tmc, m_dm.tbTMC, u"TMCNm"_s, u"TMCID"_s, u"UpID"_s));
}

void TRptPeriod::qrRpt4_4CalcFields(dataset::TDataSet &DataSet)
{
    const QVariant tmc = DataSet.FieldByName(u"TMC"_s).Value();
    DataSet.FieldByName(u"clcFullTMCNm"_s)
        .SetValue(GetFullNm(TDM::VarToID(tmc), m_dm.tbTMC, u"TMCNm"_s, u"TMCID"_s, u"UpID"_s));
    m_dm.FillQntFields(tmc, DataSet.FieldByName(u"IQnt"_s).Value(), nullptr, nullptr, nullptr, nullptr,
                       &DataSet.FieldByName(u"clcUntNm"_s));
}

// Makes the row whose keyField equals key current in ds, not in the dataset being calculated.
// After index is cleared, the first call fetches every row and maps each key to its 1-based record
// number; later calls only look up. With duplicate keys the last record wins. A closed dataset or
// an invalid key gives false and leaves the cursor where it was.
bool TRptPeriod::seek(dataset::TDataSet &ds, QHash<int, int> &index, const QString &keyField, const QVariant &key)
{
    if (!ds.Active() || !key.isValid())
        return false;
    if (index.isEmpty()) {
        const dataset::TField &f = ds.FieldByName(keyField);
        for (int i = 1, n = ds.FetchAllAndCount(); i <= n; ++i) {
            ds.SetRecNo(i);
            index.insert(TDM::VarToID(f.Value()), i);
        }
    }
    // 0 is never a record number, so it marks a key that ds does not have.
    const int recNo = index.value(TDM::VarToID(key), 0);
    if (recNo > 0)
        ds.SetRecNo(recNo);
    return recNo > 0;
}

void TRptPeriod::qrRpt4_2CalcFields(dataset::TDataSet &DataSet)
{
    const auto val = [&](const QString &f) { return DataSet.FieldByName(f).Value(); };
    const auto rcpt = [](dataset::TDataSet &ds) {
        return u"Квитанция № %1 от %2"_s.arg(ds.FieldByName(u"N"_s).AsString(), ds.FieldByName(u"Dt"_s).AsString());
    };
    QString lnk;
    switch (TDM::GetCshLnkKind(val(u"Dvc"_s), val(u"TMCDvc"_s), val(u"WrkDvc"_s))) {
    case lnkNone: lnk = u"-"_s; break;
    case lnkItem:
        if (seek(qrRpt4_3, m_idx4_3, u"DvcID"_s, val(u"Dvc"_s)))
            lnk = rcpt(qrRpt4_3);
        break;
    case lnkMatLine:
        if (seek(qrRpt4_4, m_idx4_4, u"TMCMvID"_s, val(u"TMCMv"_s))) {
            const auto s = [this](const char *f) { return qrRpt4_4.FieldByName(QLatin1String(f)).AsString(); };
            // The receipt heading, a line break, then the material's full name with "( +IQnt unit;
            // -Qnt unit)".
            lnk = rcpt(qrRpt4_4) + u", \n"_s + s("clcFullTMCNm") + u" ( +"_s + s("IQnt") + s("clcUntNm") + u"; -"_s
                  + s("Qnt") + s("clcUntNm") + u')';
        }
        break;
    case lnkWrkLine:
        if (seek(qrRpt4_5, m_idx4_5, u"DvcWrkID"_s, val(u"DvcWrk"_s))) {
            const auto s = [this](const char *f) { return qrRpt4_5.FieldByName(QLatin1String(f)).AsString(); };
            lnk = rcpt(qrRpt4_5) + u", \n"_s + s("WrkNm") + u" ("_s + s("Qnt") + u'x' + s("Prc") + u')';
        } else {
            lnk = u"??"_s;
        }
        break;
    case lnkMany: break;
    }
    DataSet.FieldByName(u"clcLnk"_s).SetValue(lnk);
}

void InstallPeriodReports(TRDM &rdm)
{
    // The four lambdas share one TRptPeriod through this pointer, so it lives as long as any of
    // these builders is set.
    auto reports = std::make_shared<TRptPeriod>(rdm);
    rdm.SetBuilder(riRpt2, [reports](TRDM &, const TRptCnd &cnd) { reports->ShowRpt2(cnd); });
    rdm.SetBuilder(riRpt4, [reports](TRDM &, const TRptCnd &cnd) { reports->ShowRpt4(cnd); });
    rdm.SetBuilder(riRpt8, [reports](TRDM &, const TRptCnd &cnd) { reports->ShowRpt8(cnd); });
    rdm.SetBuilder(riRpt12, [reports](TRDM &, const TRptCnd &cnd) { reports->ShowRpt12(cnd); });
}
