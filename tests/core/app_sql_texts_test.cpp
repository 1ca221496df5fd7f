// Every SQL text the application runs goes through the Jet provider on a small workshop database, with
// plausible parameters, and gives the rows the application relies on.
#include "support/fixturedb.h"

#include "core/dbtool.h"
#include "core/dm.h"
#include "platform/dbc/updatesql.h"
#include "platform/ado/ado.h"
#include "platform/base/oledate.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

/// A statement's outcome, fetched whole.
struct Result
{
    FixtureDb &db;
    bool hasRows = false;
    qint64 affected = -1;
    QStringList columns;
    std::vector<std::vector<OleVariant>> rows;

    int count() const { return int(rows.size()); }
    const OleVariant &at(int row, const QString &column) const
    {
        static const OleVariant missing;
        const qsizetype c = columns.indexOf(column);
        if (row < 0 || row >= count() || c < 0) {
            ADD_FAILURE() << "no cell " << row << "/" << column.toStdString() << " among "
                          << columns.join(u", "_s).toStdString();
            return missing;
        }
        return rows[size_t(row)][size_t(c)];
    }
    QString text(int row, const QString &column) const { return at(row, column).toString(); }
    double num(int row, const QString &column) const { return at(row, column).toDouble(); }
    bool isNull(int row, const QString &column) const { return at(row, column).isEmptyOrNull(); }
    /// The value of `column` in the row whose `keyColumn` equals `key`.
    const OleVariant &where(const QString &keyColumn, qint64 key, const QString &column) const
    {
        static const OleVariant missing;
        for (int r = 0; r < count(); ++r) {
            if (at(r, keyColumn).toInt64() == key)
                return at(r, column);
        }
        ADD_FAILURE() << "no row with " << keyColumn.toStdString() << " = " << key;
        return missing;
    }
};

using Check = std::function<void(const Result &)>;

struct SqlTextCase
{
    std::string name;
    QString text;
    std::vector<NamedValue> params;
    Check check;
};

void PrintTo(const SqlTextCase &c, std::ostream *os)
{
    *os << c.name;
}

QString lines(const QStringList &pieces)
{
    return pieces.join(u'\n');
}

QStringList withLine(QStringList pieces, qsizetype index, const QString &line)
{
    pieces[index] = line;
    return pieces;
}

NamedValue p(const QString &name, const SqlArg &value)
{
    return {name, value.v};
}

Check rowCount(int n)
{
    return [n](const Result &r) {
        ASSERT_TRUE(r.hasRows);
        EXPECT_EQ(r.count(), n);
    };
}

Check affected(qint64 n)
{
    return [n](const Result &r) {
        EXPECT_FALSE(r.hasRows);
        EXPECT_EQ(r.affected, n);
    };
}

QDateTime at(int y, int m, int d, int h)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// The report statement texts, one quoted piece a line.
const QStringList kQrRpt1_2 = {
    u"SELECT TMCMv.TMCMvID, TMC.TMCID, TMC.TMCNm, TMC.Ratio, TMCMv.IQnt, TMCMv.IBQnt, TMCMv.Qnt, TMCMv.BQnt, TMCMv.InArt, TMCMv.Rmd, TMCMv.Loss, TMCMv.Nts, Sum(Csh.Amt) AS Mny, TMCMv.PrcIn, TMCMv.PrcOut"_s,
    u"FROM TMC INNER JOIN (TMCDoc INNER JOIN (TMCMv LEFT JOIN Csh ON TMCMv.TMCMvID = Csh.TMCMv) ON TMCDoc.TMCDocID = TMCMv.TMCDoc) ON TMC.TMCID = TMCMv.TMC"_s,
    u"WHERE (((TMCDoc.Dvc)=:pDvcID))"_s,
    u"GROUP BY TMCMv.TMCMvID, TMC.TMCID, TMC.TMCNm, TMC.Ratio, TMCMv.IQnt, TMCMv.IBQnt, TMCMv.Qnt, TMCMv.BQnt, TMCMv.InArt, TMCMv.Rmd, TMCMv.Loss, TMCMv.Nts, TMCMv.PrcIn, TMCMv.PrcOut;"_s};
const QStringList kQrRpt1_3 = {
    u"SELECT DvcWrk.DvcWrkID, Wrk.WrkID, Wrk.WrkArt, Wrk.WrkNm, DvcWrk.Prc, DvcWrk.Qnt, DvcWrk.Foto, DvcWrk.Cntnt, Sum(Csh.Amt) AS Mny, DvcWrk.Nts"_s,
    u"FROM Wrk INNER JOIN (DvcWrk LEFT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk) ON Wrk.WrkID = DvcWrk.Wrk"_s,
    u"WHERE (((DvcWrk.Dvc)=:pDvcID))"_s,
    u"GROUP BY DvcWrk.DvcWrkID, Wrk.WrkID, Wrk.WrkArt, Wrk.WrkNm, DvcWrk.Prc, DvcWrk.Qnt, DvcWrk.Foto, DvcWrk.Cntnt, DvcWrk.Nts;"_s};
const QStringList kQrRpt1_4 = {
    u"SELECT Dvc.*, ServTp.Code AS ServCode, ServTp.TaxSys AS ServTaxSys, ServTp.TaxTp AS ServTaxTp, (SELECT Sum(Csh.Amt) AS [Sum-Amt] FROM Csh WHERE (((Csh.Dvc)=[Dvc]![DvcID]) AND ((Csh.TMCMv) Is Null) AND ((Csh.DvcWrk) Is Null));) AS OtherMny"_s,
    u"FROM ServTp RIGHT JOIN Dvc ON ServTp.ServTpID = Dvc.ServTp"_s, u"WHERE (((Dvc.DvcID)=:pDvcID));"_s};
const QStringList kQrRpt2_1 = {
    u"SELECT TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio, Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IQnt] Is Null,0,[IQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([Qnt] Is Null,0,[Qnt]),0))) AS NRmd, Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IBQnt] Is Null,0,[IBQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([BQnt] Is Null,0,[BQnt]),0))) AS Rmd"_s,
    u"FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN (Unt RIGHT JOIN ((TMC AS tbCls INNER JOIN TMC ON tbCls.TMCID = TMC.UpID) INNER JOIN TMCMv ON TMC.TMCID = TMCMv.TMC) ON Unt.UntID = TMC.Unt) ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s,
    u"WHERE (((Dvc.Dt)<:pDt And Not (Dvc.Dt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls)) OR (((Abs([tbCls.ClsID]))=:pCls) AND ((Dvc.ODt)<:pDt And Not (Dvc.ODt) Is Null))"_s,
    u"GROUP BY TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio"_s,
    u"HAVING (((Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IQnt] Is Null,0,[IQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([Qnt] Is Null,0,[Qnt]),0))))<>0)) OR (((Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IBQnt] Is Null,0,[IBQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([BQnt] Is Null,0,[BQnt]),0))))<>0));"_s};
const QStringList kQrRpt2_2 = {
    u"SELECT Dvc.Dt, Dvc.DvcID, Dvc.N, Dvc.ODt, TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio, IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS InNQnt, IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[Qnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS OutNQnt, IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IBQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS InQnt, IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[BQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS OutQnt, Dvc.ClntNm"_s,
    u"FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN (Unt RIGHT JOIN ((TMC AS tbCls INNER JOIN TMC ON tbCls.TMCID = TMC.UpID) INNER JOIN TMCMv ON TMC.TMCID = TMCMv.TMC) ON Unt.UntID = TMC.Unt) ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s,
    u"WHERE (((Dvc.Dt)>=:pFDt And (Dvc.Dt)<=:pLDt And Not (Dvc.Dt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls)) OR (((Dvc.ODt)>=:pFDt And (Dvc.ODt)<=:pLDt And Not (Dvc.ODt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls))"_s,
    u"ORDER BY Dvc.Dt, Dvc.DvcID;"_s};
const QStringList kQrRpt2_3 =
    QStringList{
        u"SELECT TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio, Sum(IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS InNQnt, Sum(IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[Qnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS OutNQnt, Sum(IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IBQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS InQnt, Sum(IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[BQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS OutQnt"_s}
    + QStringList{kQrRpt2_2[1]}
    + QStringList{
        u"WHERE (((Dvc.Dt)>=:pFDt And (Dvc.Dt)<=:pLDt And Not (Dvc.Dt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls)) OR (((Abs([tbCls.ClsID]))=:pCls) AND ((Dvc.ODt)>=:pFDt And (Dvc.ODt)<=:pLDt And Not (Dvc.ODt) Is Null))"_s,
        u"GROUP BY TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio;"_s};
const QStringList kQrRpt3 = {
    u"SELECT Format([Clnt]![AddDate],\"yyyymm\") AS Prd, Format([Clnt]![AddDate],\"mmmm yyyy\") AS PrdNm, Count(Clnt.ClntID) AS Cnt"_s,
    u"FROM Clnt"_s, u"WHERE (((Clnt.slf)=0))"_s,
    u"GROUP BY Format([Clnt]![AddDate],\"yyyymm\"), Format([Clnt]![AddDate],\"mmmm yyyy\")"_s,
    u"ORDER BY Format([Clnt]![AddDate],\"yyyymm\");"_s};
const QStringList kQrRpt4_1 = {u"SELECT Sum(Csh.[Amt]) AS Am"_s, u"FROM Csh"_s, u"WHERE (((Csh.Dt) < :pDt));"_s};
const QStringList kQrRpt4_2 = {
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
    u"ORDER BY Csh.Dt;  "_s};
const QStringList kQrRpt4_3 = {u"SELECT DvcID, Dt, N FROM Dvc;"_s};
const QStringList kQrRpt4_4 = {
    u"SELECT TMCMv.TMCMvID, TMCMv.IQnt, TMCMv.Qnt, TMCMv.TMC, Dvc.Dt, Dvc.N"_s,
    u"FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc;"_s};
const QStringList kQrRpt4_5 = {
    u"SELECT DvcWrk.DvcWrkID, Wrk.WrkNm, Wrk.WrkPrc, DvcWrk.Qnt, Dvc.Dt, Dvc.N, DvcWrk.Prc"_s,
    u"FROM Wrk INNER JOIN (Dvc INNER JOIN DvcWrk ON Dvc.DvcID = DvcWrk.Dvc) ON Wrk.WrkID = DvcWrk.Wrk;"_s};
const QStringList kQrRpt8 = {
    u"SELECT Dvc.Dt, Dvc.ODt, Dvc.N, Wrk.WrkArt, Wrk.WrkNm, Sum(TMCMv.IBQnt) AS InQnt, DvcWrk.Nts"_s,
    u"FROM Wrk INNER JOIN (TMC INNER JOIN (((Dvc INNER JOIN DvcWrk ON Dvc.DvcID = DvcWrk.Dvc) INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc) ON TMC.TMCID = TMCMv.TMC) ON Wrk.WrkID = DvcWrk.Wrk"_s,
    u"WHERE ((((SELECT Abs([ClsID]) AS Rslt FROM TMC AS tb WHERE tb.TMCID=[TMC]![UpID];))=3) AND ((DvcWrk.Foto)<>0) AND ((Dvc.RecTp)=1))"_s,
    u"GROUP BY Dvc.Dt, Dvc.ODt, Dvc.N, Wrk.WrkArt, Wrk.WrkNm, DvcWrk.Nts"_s,
    u"HAVING (((Dvc.ODt)>=:pFDt And (Dvc.ODt)<:pLDt And (Dvc.ODt) Is Not Null))"_s,
    u"ORDER BY Dvc.ODt, Dvc.N;"_s};
const QStringList kQrRpt12_1 = {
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
    u"ORDER BY Dvc.Dt, Dvc.N;"_s};
const QStringList kQrRpt6 = {
    u"SELECT Dvc.Dt, Dvc.N, Dvc.ClntNm, Dvc.ClntTel, ServTp.Nm, Dvc.Nts, (SELECT Sum(IIf([DvcWrk]![Qnt] Is Null,0,[DvcWrk]![Qnt])*IIf([DvcWrk]![Prc] Is Null,0,[DvcWrk]![Prc])) AS Amt FROM DvcWrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID])); ) AS Wrk, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM DvcWrk INNER JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((IIf([Amt] Is Null,0,[Amt]))>0));) AS WrkCshIn, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM DvcWrk INNER JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((IIf([Amt] Is Null,0,[Amt]))<0));) AS WrkCshOut, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM (TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc) INNER JOIN Csh ON TMCMv.TMCMvID = Csh.TMCMv WHERE (((IIf([Amt] Is Null,0,[Amt]))>0) AND ((TMCDoc.Dvc)=[Dvc]![DvcID])); ) AS TMCCshIn, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM (TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc) INNER JOIN Csh ON TMCMv.TMCMvID = Csh.TMCMv WHERE (((IIf([Amt] Is Null,0,[Amt]))<0) AND ((TMCDoc.Dvc)=[Dvc]![DvcID])); ) AS TMCCshOut"_s,
    u"FROM ServTp RIGHT JOIN Dvc ON ServTp.ServTpID = Dvc.ServTp"_s,
    u"WHERE (((Dvc.Dt)>=:pFDt And (Dvc.Dt)<:pLDt) AND ((Dvc.RecTp)=1))"_s, u"ORDER BY Dvc.Dt;"_s};
const QStringList kQrRpt7 = {
    u"SELECT Csh.Dt, IIf(([LnkWrk]>0) And ([Amt]>=0),[Amt],Null) AS WrkCshIn, IIf(([LnkWrk]>0) And ([Amt]<0),[Amt],Null) AS WrkCshOut, IIf(([LnkTMC]>0) And ([Amt]>=0),[Amt],Null) AS TMCCshIn, IIf(([LnkTMC]>0) And ([Amt]<0),[Amt],Null) AS TMCCshOut, IIf([LnkWrk]>0,[tbWrkDvc].[Dt],IIf([LnkTMC]>0,[tbTMCDvc].[Dt],Null)) AS DvcDt, IIf([LnkWrk]>0,[tbWrkDvc].[N],IIf([LnkTMC]>0,[tbTMCDvc].[N],Null)) AS DvcN, IIf([LnkWrk]>0,[tbWrkDvc].[ClntNm],IIf([LnkTMC]>0,[tbTMCDvc].[ClntNm],Null)) AS DvcClnt, IIf([LnkWrk]>0,[tbWrkDvc].[ClntTel],IIf([LnkTMC]>0,[tbTMCDvc].[ClntTel],Null)) AS DvcTel, Trim(IIf([LnkWrk]>0,[tbWrkServTp].[Nm],IIf([LnkTMC]>0,[tbTMCServTp].[Nm],Null))) AS DvcServ, IIf([LnkWrk]>0,[tbWrkDvc].[Nts],IIf([LnkTMC]>0,[tbTMCDvc].[Nts],Null)) AS DvcNts, Csh.CshID, (SELECT Count(Dvc.DvcID) AS [Count-DvcID]"_s,
    u"FROM Dvc INNER JOIN DvcWrk ON Dvc.DvcID = DvcWrk.Dvc"_s,
    u"WHERE (((DvcWrk.DvcWrkID)=[Csh]![DvcWrk]));"_s,
    u") AS LnkWrk, (SELECT Count(Dvc.DvcID) AS [Count-DvcID] FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc WHERE (((TMCMv.TMCMvID)=[Csh]![TMCMv]));) AS LnkTMC"_s,
    u"FROM ServTp AS tbWrkServTp RIGHT JOIN (ServTp AS tbTMCServTp RIGHT JOIN ((((Csh LEFT JOIN TMCMv ON Csh.TMCMv = TMCMv.TMCMvID) LEFT JOIN (TMCDoc LEFT JOIN Dvc AS tbTMCDvc ON TMCDoc.Dvc = tbTMCDvc.DvcID) ON TMCMv.TMCDoc = TMCDoc.TMCDocID) LEFT JOIN DvcWrk ON Csh.DvcWrk = DvcWrk.DvcWrkID) LEFT JOIN Dvc AS tbWrkDvc ON DvcWrk.Dvc = tbWrkDvc.DvcID) ON tbTMCServTp.ServTpID = tbTMCDvc.ServTp) ON tbWrkServTp.ServTpID = tbWrkDvc.ServTp"_s,
    u"WHERE (((Csh.Dt)>=:pFDt And (Csh.Dt)<:pLDt) AND ((((([Csh].[TMCMv]) Is Not Null)) Xor ((([Csh].[DvcWrk]) Is Not Null)))<>False))"_s,
    u"ORDER BY Csh.Dt;"_s};
const QStringList kQrRpt11_3 = {
    u"SELECT GrpDoc.Dt, GrpDoc.N, Clnt.Nm, Clnt.INN, Clnt.OGRN, Clnt.Adr, Clnt.Tel, Clnt.Eml, Clnt.WWW"_s,
    u"FROM Clnt RIGHT JOIN GrpDoc ON Clnt.ClntID = GrpDoc.ClntID"_s, u"WHERE (((GrpDoc.GrpDocID)=:pGrpDocID));"_s};
const QStringList kQrRpt11_Tbl = {
    u"SELECT Dvc.DvcID, Dvc.RecTp, Dvc.LSts, DvcTp.DvcTpNm, (SELECT First(Wrk.WrkArt) AS Rst FROM Wrk INNER JOIN DvcWrk ON Wrk.WrkID = DvcWrk.Wrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((DvcWrk.Foto)=True)); ) AS Art, Dvc.UIN, Dvc.PrtQnt, ServTp.TaxSys AS ServTaxSys, ServTp.TaxTp AS ServTaxTp"_s,
    u"FROM ServTp RIGHT JOIN (DvcTp RIGHT JOIN (Dvc INNER JOIN GrpDocRec ON Dvc.DvcID = GrpDocRec.DocID) ON DvcTp.DvcTpID = Dvc.DvcTp) ON ServTp.ServTpID = Dvc.ServTp"_s,
    u"WHERE (((GrpDocRec.GrpDocID)=:pGrpDocID))"_s, u"ORDER BY DvcTp.DvcTpNm;"_s, u""_s};
const QStringList kQrRpt11_1 = {
    u"SELECT TMCMv.TMC, TMCMv.IBQnt, TMCMv.BQnt, TMCMv.InArt, TMCMv.Rmd, TMCMv.Loss, TMCMv.PrcIn, TMCMv.PrcOut"_s,
    u"FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s, u"WHERE (((TMCDoc.Dvc)=:pDvcID));"_s};
const QStringList kQrRpt11_2 = {u"SELECT DvcWrk.Prc, DvcWrk.Qnt"_s, u"FROM DvcWrk"_s,
                                u"WHERE (((DvcWrk.Dvc)=:pDvcID));"_s};

const QDate kMar1(2025, 3, 1);
const QDate kApr1(2025, 4, 1);

/// Parameters of the item list that let every record through, as the data module sets them first.
std::vector<NamedValue> listParams(const QString &clntNm = u"%"_s, const SqlArg &fDt = nullptr,
                                   const SqlArg &lDt = nullptr)
{
    return {p(u"pClntNm"_s, clntNm), p(u"pClntTel"_s, u"%"_s), p(u"pN"_s, u"%"_s), p(u"pServTp"_s, u"%"_s),
            p(u"pUIN"_s, u"%"_s),    p(u"pFDt"_s, fDt),        p(u"pLDt"_s, lDt)};
}

std::vector<NamedValue> cshParams(const SqlArg &dvc, Money amt, const QString &nts)
{
    return {p(u"Dvc"_s, dvc),       p(u"Dt"_s, at(2025, 3, 15, 9)),  p(u"Amt"_s, amt),
            p(u"Nts"_s, nts),       p(u"_Dt"_s, at(2025, 3, 15, 9)), p(u"_Usr"_s, u"Admin"_s),
            p(u"TMCMv"_s, nullptr), p(u"DvcWrk"_s, nullptr)};
}

std::vector<SqlTextCase> sqlTextCases()
{
    // The data module's own texts, read from its datasets and update objects.
    const TDM dm;
    const QStringList &kQrLst = dm.qrLst.SQL;
    const QStringList &kQrDvcTMCMv = dm.qrDvc_TMCMv.SQL;
    const QStringList &kQrDvcCsh = dm.qrDvc_Csh.SQL;
    const QStringList &kQrCshAll = dm.qrCshAll.SQL;
    const QStringList &kQrGrpDocRec = dm.qrGrpDocRec.SQL;
    const QStringList &kQrChkGrpDocRecExist = dm.qrChkGrpDocRecExist.SQL;
    const QStringList &kQrDocInGrpDoc = dm.qrDocInGrpDoc.SQL;
    const QStringList &kQrStsDtls = dm.qrStsDtls.SQL;
    const QStringList &kQrFindPrt = dm.qrFindPrt.SQL;
    const dbc::TUpdateSQL &usCsh = *dm.usDvc_Csh;
    const dbc::TUpdateSQL &usGrpDocRec = *dm.usGrpDocRec;
    const auto sql = [](const auto &q) { return lines(q.SQL); };
    std::vector<SqlTextCase> c;
    // Data module: the item list and its filters.
    c.push_back({"qrLst every record, newest number first", lines(kQrLst), listParams(), [](const Result &r) {
                     ASSERT_EQ(r.count(), 6);
                     EXPECT_EQ(r.text(0, u"N"_s), u"С-2"_s);
                     EXPECT_EQ(r.text(5, u"N"_s), u"25-0001"_s);
                 }});
    c.push_back({"qrLst client name, Cyrillic ALike ignores case", lines(kQrLst), listParams(u"%петрова анна"_s),
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 2);
                 }});
    c.push_back({"qrLst client name prefix", lines(kQrLst), listParams(u"иванов%"_s), [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"ClntNm"_s), u"Иванов Пётр"_s);
                 }});
    c.push_back({"qrLst period bounds included", lines(kQrLst),
                 listParams(u"%"_s, QDate(2025, 3, 3), QDate(2025, 3, 5)), rowCount(3)});
    c.push_back({"qrLst service type number ALike text",
                 lines(kQrLst),
                 {p(u"pClntNm"_s, u"%"_s), p(u"pClntTel"_s, u"%"_s), p(u"pN"_s, u"%"_s), p(u"pServTp"_s, u"1"_s),
                  p(u"pUIN"_s, u"%"_s), p(u"pFDt"_s, nullptr), p(u"pLDt"_s, nullptr)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 1);
                 }});
    c.push_back({"qrLst record-type condition line", lines(withLine(kQrLst, 3, u"AND (RecTp In (3,4))"_s)),
                 listParams(), rowCount(3)});
    c.push_back({"qrDvc_TMCDoc", sql(dm.qrDvc_TMCDoc), {p(u"DvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"N"_s), u"L-25-0001"_s);
                 }});
    c.push_back({"qrDvc_TMCMv", lines(kQrDvcTMCMv), {p(u"DvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_DOUBLE_EQ(r.num(0, u"InArt"_s), 4.8);
                 }});
    c.push_back({"qrDvc_Wrk", sql(dm.qrDvc_Wrk), {p(u"DvcID"_s, 1)}, rowCount(2)});
    c.push_back({"qrDvc_Csh lines linked to the item, its works and its materials",
                 lines(kQrDvcCsh),
                 {p(u"DvcID"_s, 1)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 3);
                     EXPECT_EQ(r.at(0, u"CshID"_s).toInt64(), 3); // Dt descending
                     EXPECT_EQ(r.at(2, u"CshID"_s).toInt64(), 1);
                 }});
    c.push_back({"qrDvc_ADt", sql(dm.qrDvc_ADt), {p(u"DvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"Vle"_s), u"жёлтый"_s);
                 }});
    c.push_back({"qrCshAll", lines(kQrCshAll), {}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 4);
                     EXPECT_EQ(r.at(0, u"CshID"_s).toInt64(), 4);
                     EXPECT_EQ(r.where(u"CshID"_s, 2, u"WrkDvc"_s).toInt64(), 1);
                     EXPECT_TRUE(r.where(u"CshID"_s, 2, u"TMCDvc"_s).isEmptyOrNull());
                     EXPECT_EQ(r.where(u"CshID"_s, 3, u"TMCDvc"_s).toInt64(), 1);
                 }});
    c.push_back({"qrCshAll_Dvc", sql(dm.qrCshAll_Dvc), {}, rowCount(6)});
    c.push_back({"tbClnt", sql(dm.tbClnt), {}, rowCount(2)});
    c.push_back({"qrGrpDoc", sql(dm.qrGrpDoc), {}, rowCount(1)});
    c.push_back({"qrDBInfo", sql(dm.qrDBInfo), {}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"DBVer"_s), u"20230228"_s);
                 }});
    c.push_back({"qrCurrUsrSthPrm", sql(dm.qrCurrUsrSthPrm), {p(u"pUsrID"_s, 1)}, rowCount(0)});
    c.push_back(
        {"usDvc_Csh insert", usCsh.InsertSQL, cshParams(2, Money::fromRaw(2507500), u"аванс"_s), [](const Result &r) {
             EXPECT_EQ(r.affected, 1);
             const OleVariant amt = r.db.scalar(u"SELECT Amt FROM Csh WHERE Nts = 'аванс'"_s);
             EXPECT_EQ(amt.type(), vtCy);
             EXPECT_EQ(amt.toMoney(), Money::fromRaw(2507500));
         }});
    {
        auto params = cshParams(nullptr, Money::fromUnits(20), u"сдача"_s);
        params.push_back(p(u"OLD_CshID"_s, 4));
        c.push_back({"usDvc_Csh modify", usCsh.ModifySQL, params, [](const Result &r) {
                         EXPECT_EQ(r.affected, 1);
                         EXPECT_EQ(r.db.scalar(u"SELECT Nts FROM Csh WHERE CshID = 4"_s).toString(), u"сдача"_s);
                     }});
    }
    c.push_back({"usDvc_Csh delete", usCsh.DeleteSQL, {p(u"OLD_CshID"_s, 4)}, affected(1)});
    c.push_back(
        {"qrGrpDocRec article of the photo work", lines(kQrGrpDocRec), {p(u"GrpDocID"_s, 1)}, [](const Result &r) {
             ASSERT_EQ(r.count(), 2);
             EXPECT_EQ(r.where(u"DocID"_s, 1, u"Art"_s).toString(), u"А-100"_s);
             EXPECT_EQ(r.where(u"DocID"_s, 1, u"StsNm"_s).toString(), u"Выдан"_s);
             EXPECT_EQ(r.where(u"DocID"_s, 1, u"DvcTpNm"_s).toString(), u"Кольцо"_s);
             EXPECT_TRUE(r.where(u"DocID"_s, 4, u"Art"_s).isEmptyOrNull());
         }});
    c.push_back({"usGrpDocRec delete", usGrpDocRec.DeleteSQL, {p(u"NEW_GrpDocRecID"_s, 2)}, affected(1)});
    c.push_back({"usGrpDocRec insert", usGrpDocRec.InsertSQL, {p(u"GrpDocID"_s, 1), p(u"DocID"_s, 5)}, affected(1)});
    c.push_back({"usGrpDocRec modify",
                 usGrpDocRec.ModifySQL,
                 {p(u"GrpDocID"_s, 1), p(u"DocID"_s, 6), p(u"OLD_GrpDocRecID"_s, 1)},
                 [](const Result &r) {
                     EXPECT_EQ(r.affected, 1);
                     EXPECT_EQ(r.db.scalar(u"SELECT DocID FROM GrpDocRec WHERE GrpDocRecID = 1"_s).toInt64(), 6);
                 }});
    c.push_back({"usGrpDocRec refresh", usGrpDocRec.RefreshSQL, {p(u"NEW_GrpDocRecID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"DocID"_s).toInt64(), 1);
                 }});
    c.push_back({"qrChkGrpDocRecExist finds the write-off",
                 lines(kQrChkGrpDocRecExist),
                 {p(u"pPrtIn"_s, 3), p(u"pGrpDoc"_s, 1), p(u"pSts"_s, 5)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 4);
                 }});
    c.push_back({"qrChkGrpDocRecExist other status",
                 lines(kQrChkGrpDocRecExist),
                 {p(u"pPrtIn"_s, 3), p(u"pGrpDoc"_s, 1), p(u"pSts"_s, 6)},
                 rowCount(0)});
    c.push_back({"qrDocInGrpDoc", lines(kQrDocInGrpDoc), {p(u"DvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"N"_s), u"Д-1"_s);
                 }});
    c.push_back({"qrStsDtls receipt", lines(kQrStsDtls), {}, rowCount(4)});
    c.push_back({"qrStsDtls write-off", lines(withLine(kQrStsDtls, 1, u"5,6"_s)), {}, rowCount(2)});
    c.push_back({"qrFindPrt remainders and articles",
                 lines(kQrFindPrt),
                 {p(u"pIssued"_s, u"%"_s), p(u"pArt"_s, u"%"_s)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 6);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 5); // Dt descending
                     EXPECT_EQ(r.where(u"DvcID"_s, 3, u"PrtQnt_In"_s).toInt64(), 10);
                     EXPECT_EQ(r.where(u"DvcID"_s, 3, u"PrtQnt_Out"_s).toInt64(), 5);
                     EXPECT_EQ(r.where(u"DvcID"_s, 3, u"PrtQnt_Rmd"_s).toInt64(), 5);
                     EXPECT_EQ(r.where(u"DvcID"_s, 3, u"DvcArt"_s).toString(), u"Р-1"_s);
                     EXPECT_TRUE(r.where(u"DvcID"_s, 1, u"PrtQnt_Rmd"_s).isEmptyOrNull());
                     EXPECT_EQ(r.where(u"DvcID"_s, 1, u"DvcArt"_s).toString(), u"А-100"_s);
                     EXPECT_TRUE(r.where(u"DvcID"_s, 2, u"DvcArt"_s).isEmptyOrNull());
                 }});
    c.push_back(
        {"qrFindPrt not issued", lines(kQrFindPrt), {p(u"pIssued"_s, u"N"_s), p(u"pArt"_s, u"%"_s)}, rowCount(3)});
    c.push_back({"qrFindPrt article, Cyrillic ALike ignores case",
                 lines(kQrFindPrt),
                 {p(u"pIssued"_s, u"%"_s), p(u"pArt"_s, u"%а-1%"_s)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 1);
                 }});

    // Reports.
    c.push_back({"qrRpt1_1", u"SELECT * FROM Clnt WHERE slf=1;"_s, {}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"ClntID"_s).toInt64(), 1);
                 }});
    c.push_back({"qrRpt1_2 money per material line", lines(kQrRpt1_2), {p(u"pDvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"TMCNm"_s), u"Золото 585"_s);
                     EXPECT_EQ(r.at(0, u"Mny"_s).toMoney(), Money::fromUnits(-50));
                 }});
    c.push_back({"qrRpt1_3 money per work line", lines(kQrRpt1_3), {p(u"pDvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 2);
                     EXPECT_EQ(r.where(u"WrkID"_s, 1, u"Mny"_s).toMoney(), Money::fromUnits(1000));
                     EXPECT_TRUE(r.where(u"WrkID"_s, 2, u"Mny"_s).isEmptyOrNull());
                     EXPECT_TRUE(r.where(u"WrkID"_s, 1, u"Foto"_s).toBool());
                 }});
    c.push_back({"qrRpt1_4 money not linked to a line", lines(kQrRpt1_4), {p(u"pDvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"ServCode"_s), u"R1"_s);
                     EXPECT_EQ(r.at(0, u"ServTaxTp"_s).toInt64(), 3);
                     EXPECT_EQ(r.at(0, u"OtherMny"_s).type(), vtCy);
                     EXPECT_EQ(r.at(0, u"OtherMny"_s).toMoney(), Money::fromUnits(500));
                 }});
    c.push_back({"qrRpt2_1 opening balance counts batch pieces",
                 lines(kQrRpt2_1),
                 {p(u"pDt"_s, QDate(2025, 3, 5)), p(u"pCls"_s, 3)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_DOUBLE_EQ(r.num(0, u"NRmd"_s), 25.0); // 5 received + 10 pieces x 2
                     EXPECT_DOUBLE_EQ(r.num(0, u"Rmd"_s), 25.0);
                     EXPECT_EQ(r.text(0, u"UntNm"_s), u"грамм"_s);
                 }});
    c.push_back(
        {"qrRpt2_4 closing balance", lines(kQrRpt2_1), {p(u"pDt"_s, kApr1), p(u"pCls"_s, 3)}, [](const Result &r) {
             ASSERT_EQ(r.count(), 1);
             EXPECT_DOUBLE_EQ(r.num(0, u"NRmd"_s), 20.0); // the receipt's 5 grams went out on 10 March
         }});
    c.push_back({"qrRpt2_1 other class", lines(kQrRpt2_1), {p(u"pDt"_s, kApr1), p(u"pCls"_s, 2)}, rowCount(0)});
    c.push_back({"qrRpt2_2 movements",
                 lines(kQrRpt2_2),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1), p(u"pCls"_s, 3)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_DOUBLE_EQ(r.num(0, u"InQnt"_s), 5.0);
                     EXPECT_DOUBLE_EQ(r.num(0, u"OutQnt"_s), 5.0);
                     EXPECT_EQ(r.text(0, u"ClntNm"_s), u"Иванов Пётр"_s);
                 }});
    c.push_back({"qrRpt2_3 totals",
                 lines(kQrRpt2_3),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1), p(u"pCls"_s, 3)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_DOUBLE_EQ(r.num(0, u"InNQnt"_s), 5.0);
                     EXPECT_DOUBLE_EQ(r.num(0, u"OutQnt"_s), 5.0);
                 }});
    c.push_back({"qrRpt3 clients per month", lines(kQrRpt3), {}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 2);
                     EXPECT_EQ(r.text(0, u"Prd"_s), u"202501"_s);
                     EXPECT_EQ(r.at(0, u"Cnt"_s).toInt64(), 1);
                 }});
    c.push_back({"qrRpt4_1 balance before the period",
                 lines(kQrRpt4_1),
                 {p(u"pDt"_s, QDate(2025, 3, 10))},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"Am"_s).toMoney(), Money::fromUnits(500));
                 }});
    c.push_back({"qrRpt4_2 every service",
                 lines(kQrRpt4_2),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1), p(u"pServTp"_s, u"%"_s)},
                 rowCount(4)});
    c.push_back({"qrRpt4_2 service through item, work or material",
                 lines(kQrRpt4_2),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1), p(u"pServTp"_s, u"1"_s)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 3);
                     EXPECT_EQ(r.where(u"CshID"_s, 2, u"ServTp_Wrk"_s).toInt64(), 1);
                     EXPECT_EQ(r.where(u"CshID"_s, 3, u"ServTp_TMC"_s).toInt64(), 1);
                 }});
    c.push_back({"qrRpt4_3", lines(kQrRpt4_3), {}, rowCount(6)});
    c.push_back({"qrRpt4_4", lines(kQrRpt4_4), {}, rowCount(2)});
    c.push_back({"qrRpt4_5", lines(kQrRpt4_5), {}, rowCount(3)});
    c.push_back({"qrRpt8 manufacturing orders",
                 lines(kQrRpt8),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"WrkArt"_s), u"А-100"_s);
                     EXPECT_DOUBLE_EQ(r.num(0, u"InQnt"_s), 5.0);
                 }});
    c.push_back({"qrRpt12_1 receipts of the period",
                 lines(kQrRpt12_1),
                 {p(u"pServTp"_s, 1), p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"StsNm"_s), u"Выдан"_s);
                     EXPECT_EQ(r.text(0, u"ServNm"_s), u"Ремонт"_s);
                     EXPECT_DOUBLE_EQ(r.num(0, u"WghIn"_s), 5.0);
                     EXPECT_EQ(r.at(0, u"Mny"_s).toMoney(), Money::fromUnits(1450));
                 }});
    c.push_back({"qrRpt12_1 empty status list",
                 lines(withLine(kQrRpt12_1, 6, u"null"_s)),
                 {p(u"pServTp"_s, 1), p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1)},
                 rowCount(0)});
    c.push_back(
        {"qrRpt6 receipts export", lines(kQrRpt6), {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1)}, [](const Result &r) {
             ASSERT_EQ(r.count(), 2);
             EXPECT_EQ(r.text(0, u"N"_s), u"25-0001"_s);
             EXPECT_DOUBLE_EQ(r.num(0, u"Wrk"_s), 1200.0);
             EXPECT_EQ(r.at(0, u"WrkCshIn"_s).toMoney(), Money::fromUnits(1000));
             EXPECT_TRUE(r.isNull(0, u"WrkCshOut"_s));
             EXPECT_EQ(r.at(0, u"TMCCshOut"_s).toMoney(), Money::fromUnits(-50));
         }});
    c.push_back({"qrRpt7 sums by work and material",
                 lines(kQrRpt7),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 2);
                     EXPECT_EQ(r.at(0, u"WrkCshIn"_s).toMoney(), Money::fromUnits(1000));
                     EXPECT_EQ(r.text(0, u"DvcN"_s), u"25-0001"_s);
                     EXPECT_EQ(r.text(0, u"DvcServ"_s), u"Ремонт"_s);
                     EXPECT_EQ(r.at(1, u"TMCCshOut"_s).toMoney(), Money::fromUnits(-50));
                     EXPECT_TRUE(r.isNull(1, u"WrkCshIn"_s));
                 }});
    c.push_back({"qrRpt11_3", lines(kQrRpt11_3), {p(u"pGrpDocID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"Nm"_s), u"ООО Ромашка"_s);
                 }});
    c.push_back({"qrRpt11_Tbl", lines(kQrRpt11_Tbl), {p(u"pGrpDocID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 2);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 1); // "Кольцо" sorts before "Серьги"
                     EXPECT_EQ(r.text(0, u"Art"_s), u"А-100"_s);
                     EXPECT_EQ(r.at(0, u"ServTaxTp"_s).toInt64(), 3);
                 }});
    c.push_back({"qrRpt11_1", lines(kQrRpt11_1), {p(u"pDvcID"_s, 1)}, rowCount(1)});
    c.push_back({"qrRpt11_2", lines(kQrRpt11_2), {p(u"pDvcID"_s, 1)}, rowCount(2)});

    // Texts the windows put together around a key.
    c.push_back(
        {"spreadsheet import material document", u"SELECT * FROM TMCDoc WHERE Dvc="_s + u"1"_s, {}, rowCount(1)});
    c.push_back({"FillFromPrt batch", u"SELECT * FROM Dvc WHERE DvcID="_s + u"3"_s, {}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"PrtQnt"_s).toInt64(), 10);
                 }});
    c.push_back(
        {"FillFromPrt material lines",
         u"SELECT TMCMv.* FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc WHERE (((TMCDoc.Dvc)="_s
             + u"3"_s + u"));"_s,
         {},
         rowCount(1)});
    c.push_back({"FillFromPrt work lines", u"SELECT * FROM DvcWrk WHERE Dvc="_s + u"3"_s, {}, rowCount(1)});
    c.push_back({"FillFromPrt other data", u"SELECT * FROM DocADt WHERE DocID="_s + u"3"_s, {}, rowCount(0)});
    c.push_back({"tree reference book parent of InitialID",
                 u"SELECT "_s + u"UpID"_s + u" FROM "_s + u"TMC"_s + u" WHERE "_s + u"TMCID"_s + u" = "_s + u"4"_s,
                 {},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"UpID"_s).toInt64(), 1);
                 }});
    c.push_back(
        {"tree folders", u"SELECT * FROM "_s + u"TMC"_s + u" WHERE "_s + u"IsFld"_s + u" > 0"_s, {}, rowCount(3)});
    c.push_back({"tree children of a node",
                 u"SELECT * FROM "_s + u"TMC"_s + u" WHERE "_s + u"UpID"_s + u" = "_s + u"0"_s + u" AND "_s + u"IsFld"_s
                     + u" > 0 ORDER BY "_s + u"TMCNm"_s,
                 {},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 3);
                     EXPECT_EQ(r.text(0, u"TMCNm"_s), u"ДК"_s);
                 }});
    c.push_back({"tree folder rename",
                 u"UPDATE "_s + u"TMC"_s + u" SET "_s + u"TMCNm"_s + u" = :pNm WHERE "_s + u"TMCID"_s + u" = "_s
                     + u"4"_s + u" ;"_s,
                 {p(u"pNm"_s, u"Золото 750"_s)},
                 [](const Result &r) {
                     EXPECT_EQ(r.affected, 1);
                     EXPECT_EQ(r.db.scalar(u"SELECT TMCNm FROM TMC WHERE TMCID = 4"_s).toString(), u"Золото 750"_s);
                 }});
    c.push_back(
        {"tree folder copy source",
         u"SELECT * FROM "_s + u"TMC"_s + u" WHERE "_s + u"UpID"_s + u" = "_s + u"1"_s + u" ORDER BY "_s + u"TMCNm"_s,
         {},
         rowCount(1)});
    c.push_back({"tree folder copy target",
                 u"SELECT * FROM "_s + u"TMC"_s + u" WHERE "_s + u"TMCID"_s + u" = 0"_s,
                 {},
                 rowCount(0)});
    c.push_back({"tree folder delete check",
                 u"SELECT Count("_s + u"TMCID"_s + u") AS Cnt FROM "_s + u"TMC"_s + u" WHERE "_s + u"UpID"_s + u" = "_s
                     + u"1"_s,
                 {},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"Cnt"_s).toInt64(), 1);
                 }});
    c.push_back({"tree folder move subfolders",
                 u"SELECT * FROM "_s + u"TMC"_s + u" WHERE "_s + u"UpID"_s + u" = "_s + u"1"_s + u" AND "_s + u"IsFld"_s
                     + u" > 0"_s,
                 {},
                 rowCount(0)});

    // Updater.
    c.push_back({"updater DBUpdateSQL", u"UPDATE DBInfo SET DBInfo.DBVer = \"20230228\";"_s, {}, affected(1)});
    c.push_back({"updater MigrateUsrPrm", u"SELECT * FROM Usr"_s, {}, rowCount(1)});
    return c;
}

/// Rolls back what a case wrote, so that every case sees the same data.
class RollbackScope final
{
public:
    explicit RollbackScope(ado::Connection &conn) : m_conn(conn) { m_conn.beginTrans(); }
    RollbackScope(const RollbackScope &) = delete;
    RollbackScope &operator=(const RollbackScope &) = delete;
    ~RollbackScope()
    {
        try {
            m_conn.rollbackTrans();
        } catch (const dbc::DbError &e) {
            ADD_FAILURE() << "rollback failed, later cases see this one's writes: " << e.what();
        }
    }

private:
    ado::Connection &m_conn;
};

class AppSqlTexts : public ::testing::TestWithParam<SqlTextCase>
{
protected:
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<FixtureDb>();
        fill(*s_db);
    }
    static void TearDownTestSuite() { s_db.reset(); }

    /// A receipt issued with a metal line, two works and money on each kind of link; a batch of ten
    /// with two write-offs (3 and 2 pieces); a second receipt and an item card; one group document.
    static void fill(FixtureDb &db)
    {
        db.insert(u"DvcTp"_s, {{u"DvcTpNm"_s, u"Кольцо"_s}});
        db.insert(u"DvcTp"_s, {{u"DvcTpNm"_s, u"Серьги"_s}});
        db.insert(u"Unt"_s, {{u"UntNm"_s, u"грамм"_s}});
        db.insert(u"ServTp"_s,
                  {{u"Nm"_s, u"Ремонт"_s}, {u"Code"_s, u"R1"_s}, {u"Loss"_s, 0.0}, {u"TaxSys"_s, 1}, {u"TaxTp"_s, 3}});
        db.insert(u"ServTp"_s, {{u"Nm"_s, u"Изготовление"_s}, {u"Code"_s, u"M1"_s}, {u"TaxSys"_s, 0}, {u"TaxTp"_s, 6}});
        db.insert(u"ADt"_s, {{u"ADtNm"_s, u"Цвет"_s}});
        db.client(u"ООО Ромашка"_s, QDate(2025, 1, 15));
        db.client(u"Сидоров"_s, QDate(2025, 2, 20));
        const int gold = db.material(u"Золото 585"_s, 1, 1.0, Money::fromUnits(100), Money::fromUnits(150));
        db.exec(u"UPDATE TMC SET Unt = 1 WHERE TMCID = :pID"_s, {{u"pID"_s, gold}});
        db.material(u"Бриллиант"_s, 2, 0.2);
        db.work(u"Изготовление кольца"_s, u"А-100"_s, 1000);
        db.work(u"Чистка"_s, u"Р-1"_s, 200);

        db.item({.lSts = 4,
                 .dt = QDate(2025, 3, 3),
                 .n = u"25-0001"_s,
                 .clntNm = u"Иванов Пётр"_s,
                 .clntTel = u"+7 900 111"_s,
                 .dvcNm = u"Кольцо с камнем"_s,
                 .dvcTp = 1,
                 .servTp = 1,
                 .oDt = QDate(2025, 3, 10)});
        db.item({.lSts = 2,
                 .dt = QDate(2025, 3, 5),
                 .n = u"25-0002"_s,
                 .clntNm = u"ПЕТРОВА АННА"_s,
                 .clntTel = u"+7 900 222"_s,
                 .servTp = 2});
        db.item({.recTp = rtPrtIn,
                 .dt = QDate(2025, 2, 1),
                 .n = u"П-1"_s,
                 .dvcNm = u"Серьги партия"_s,
                 .uin = u"1234567890123456"_s,
                 .dvcTp = 2,
                 .prtQnt = 10});
        db.item({.recTp = rtPrtOut,
                 .lSts = 5,
                 .dt = QDate(2025, 3, 4),
                 .n = u"С-1"_s,
                 .dvcTp = 2,
                 .oDt = QDate(2025, 3, 4),
                 .prtQnt = 3,
                 .prtIn = 3});
        db.item({.recTp = rtPrtOut,
                 .lSts = 6,
                 .dt = QDate(2025, 3, 6),
                 .n = u"С-2"_s,
                 .dvcTp = 2,
                 .oDt = QDate(2025, 3, 6),
                 .prtQnt = 2,
                 .prtIn = 3});
        db.item({.recTp = rtCard, .dt = QDate(2025, 1, 20), .n = u"К-1"_s, .dvcTp = 1});

        db.insert(u"TMCDoc"_s, {{u"Dvc"_s, 1}, {u"Dt"_s, QDate(2025, 3, 3)}, {u"N"_s, u"L-25-0001"_s}});
        db.insert(u"TMCMv"_s, {{u"TMCDoc"_s, 1},
                               {u"TMC"_s, gold},
                               {u"IQnt"_s, 5.0},
                               {u"IBQnt"_s, 5.0},
                               {u"Qnt"_s, 5.0},
                               {u"BQnt"_s, 5.0},
                               {u"InArt"_s, 4.8},
                               {u"Rmd"_s, 0.2},
                               {u"Loss"_s, 0.0},
                               {u"PrcIn"_s, 100.0},
                               {u"PrcOut"_s, 150.0}});
        db.insert(u"TMCDoc"_s, {{u"Dvc"_s, 3}, {u"Dt"_s, QDate(2025, 2, 1)}, {u"N"_s, u"P-П-1"_s}});
        db.insert(u"TMCMv"_s, {{u"TMCDoc"_s, 2}, {u"TMC"_s, gold}, {u"IQnt"_s, 2.0}, {u"IBQnt"_s, 2.0}});
        db.insert(
            u"DvcWrk"_s,
            {{u"Dvc"_s, 1}, {u"Wrk"_s, 1}, {u"Prc"_s, Money::fromUnits(1000)}, {u"Qnt"_s, 1.0}, {u"Foto"_s, true}});
        db.insert(
            u"DvcWrk"_s,
            {{u"Dvc"_s, 1}, {u"Wrk"_s, 2}, {u"Prc"_s, Money::fromUnits(200)}, {u"Qnt"_s, 1.0}, {u"Foto"_s, false}});
        db.insert(u"DvcWrk"_s,
                  {{u"Dvc"_s, 3}, {u"Wrk"_s, 2}, {u"Prc"_s, Money::fromUnits(50)}, {u"Qnt"_s, 1.0}, {u"Foto"_s, true}});
        db.insert(u"Csh"_s, {{u"Dvc"_s, 1}, {u"Dt"_s, at(2025, 3, 3, 12)}, {u"Amt"_s, Money::fromUnits(500)}});
        db.insert(u"Csh"_s, {{u"DvcWrk"_s, 1}, {u"Dt"_s, at(2025, 3, 10, 10)}, {u"Amt"_s, Money::fromUnits(1000)}});
        db.insert(u"Csh"_s, {{u"TMCMv"_s, 1}, {u"Dt"_s, at(2025, 3, 10, 11)}, {u"Amt"_s, Money::fromUnits(-50)}});
        db.insert(u"Csh"_s, {{u"Dt"_s, at(2025, 3, 11, 9)}, {u"Amt"_s, Money::fromUnits(10)}});
        db.insert(u"DocADt"_s, {{u"DocID"_s, 1}, {u"ADtID"_s, 1}, {u"Vle"_s, u"жёлтый"_s}});
        db.insert(u"GrpDoc"_s, {{u"Dt"_s, QDate(2025, 3, 12)}, {u"N"_s, u"Д-1"_s}, {u"ClntID"_s, 2}});
        db.insert(u"GrpDocRec"_s, {{u"GrpDocID"_s, 1}, {u"DocID"_s, 1}});
        db.insert(u"GrpDocRec"_s, {{u"GrpDocID"_s, 1}, {u"DocID"_s, 4}});
    }

    static std::unique_ptr<FixtureDb> s_db;
};

std::unique_ptr<FixtureDb> AppSqlTexts::s_db;

TEST_P(AppSqlTexts, RunsThroughTheProviderWithTheRowsTheApplicationExpects)
{
    const SqlTextCase &c = GetParam();
    ASSERT_TRUE(s_db) << "the fixture database could not be made";
    const RollbackScope rollback(s_db->conn());
    Result result{*s_db};
    const auto rs = runJetSql(s_db->connection(), c.text, c.params, &result.affected);
    result.hasRows = rs && rs->state() == ado::adStateOpen;
    if (result.hasRows) {
        ado::Fields &fields = rs->fields();
        for (int i = 0; i < fields.count(); ++i)
            result.columns.append(fields.item(i).name());
        for (; !rs->eof(); rs->moveNext()) {
            auto &row = result.rows.emplace_back();
            for (int i = 0; i < fields.count(); ++i)
                row.push_back(fields.item(i).value());
        }
    }
    c.check(result);
}

std::string caseName(const ::testing::TestParamInfo<SqlTextCase> &info)
{
    std::string name;
    for (const char ch : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Texts, AppSqlTexts, ::testing::ValuesIn(sqlTextCases()), caseName);

} // namespace
