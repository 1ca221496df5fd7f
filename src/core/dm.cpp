/*
 * Sets up and runs the program's shared data module over one Jet connection. The constructor wires
 * the connection's wait cursor and busy hooks, binds tables and queries to it, assembles the SQL
 * texts from line lists, defines fields, lookups and update objects, and fills three in-memory
 * reference books. OpenDB then connects, refuses a file that cannot be written or has another
 * schema version, and opens the datasets in a fixed order. Any failure goes through failOpen,
 * which by default ends the process. The remaining members convert variants with defaults, post or
 * cancel pending edits and keep settings text in the Cfg table; DM() reaches the module that
 * installDM registered.
 */
#include "core/dm.h"

#include "core/busy.h"
#include "core/dbpassword.h"
#include "core/jetconnection.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/settings.h"
#include "platform/ado/adodefs.h"
#include "platform/base/abort.h"
#include "platform/base/money.h"
#include "platform/dataset/fieldvalue.h"
#include "platform/dbc/updatesql.h"
#include "platform/gui/clock.h"
#include "platform/gui/messageboxes.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TFieldType;

namespace {

// Set by installDM and read by DM(); the destructor clears it only while it still points at that
// module.
TDM *g_dm = nullptr;

// Jet's text columns hold at most 255 characters.
constexpr int kTextSize = 255;

// Keeps each piece on its own line; an empty QString piece adds an empty line, as in kQrLst
// between WHERE and ORDER BY.
QString lines(const QStringList &pieces)
{
    return pieces.join(u'\n');
}

// The double price columns read like money: grouped, two decimals.
QString moneyFormat()
{
    // Grouped digits with two decimals.
    return u",#0.00"_s;
}

constexpr int kLstFirstRows = 256;  // a few screens of the item list
constexpr int kClntFirstRows = 256; // a few screens of the clients book

// Each text filter wraps its column in IIf(... Is Null, '', ...) so rows with a Null column still
// match when the parameter is '%'. A date bound is off while its parameter is Null, because of the
// OR (:p Is Null) branch.
const QStringList kQrLst = {
    u"SELECT Dvc.* "_s,
    u"FROM Dvc "_s,
    u"WHERE (IIf([ClntNm] Is Null,'',[ClntNm]) ALike :pClntNm) AND (IIf([ClntTel] Is Null,'',[ClntTel]) ALike :pClntTel) AND (IIf([N] Is Null,'',[N]) ALike :pN) AND (IIf([ServTp] Is Null,0,[ServTp]) ALike :pServTp) AND (IIf([UIN] Is Null,'',[UIN]) ALike :pUIN) AND ((Dvc.Dt)>=:pFDt OR (:pFDt Is Null)) AND ((Dvc.Dt)<=:pLDt OR (:pLDt Is Null)) "_s,
    QString(),
    u"ORDER BY Dvc.N DESC;"_s,
};

// An item's material lines are reached through its material documents, matched by TMCDoc.Dvc.
const QStringList kQrDvc_TMCMv = {
    u"SELECT TMCMv.*"_s,
    u"FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s,
    u"WHERE (((TMCDoc.Dvc) = :DvcID));"_s,
};

// A cash line belongs to an item in three ways: directly through Csh.Dvc, through its work line,
// or through its material line's document. The right joins keep cash lines that have none of these
// links.
const QStringList kQrDvc_Csh = {
    u"SELECT Csh.*"_s,
    u"FROM TMCDoc RIGHT JOIN (TMCMv RIGHT JOIN (DvcWrk RIGHT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk) ON TMCMv.TMCMvID = Csh.TMCMv) ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s,
    u"WHERE (((Csh.Dvc) = :DvcID)) OR (((DvcWrk.Dvc) = :DvcID)) OR (((TMCDoc.Dvc) = :DvcID))"_s,
    u"ORDER BY Csh.Dt DESC;"_s,
};

// Every cash line, with the item keys reached through its work line and its material line given as
// WrkDvc and TMCDvc.
const QStringList kQrCshAll = {
    u"SELECT Csh.*, DvcWrk.Dvc AS WrkDvc, TMCDoc.Dvc AS TMCDvc"_s,
    u"FROM TMCDoc RIGHT JOIN (TMCMv RIGHT JOIN (DvcWrk RIGHT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk) ON TMCMv.TMCMvID = Csh.TMCMv) ON TMCDoc.TMCDocID = TMCMv.TMCDoc"_s,
    u"ORDER BY Csh.Dt DESC;"_s,
    QString(),
};

// Delete and modify find the row by its old key, while insert and modify bind the edited fields by
// their own names.
const QStringList kUsCshDelete = {u"DELETE FROM Csh"_s, u"WHERE"_s, u"  Csh.CshID = :OLD_CshID"_s};
const QStringList kUsCshInsert = {
    u"INSERT INTO Csh"_s,
    u"  (Dvc, Dt, Amt, Nts, _Dt, _Usr, TMCMv, DvcWrk)"_s,
    u"VALUES"_s,
    u"  (:Dvc, :Dt, :Amt, :Nts, :_Dt, :_Usr, :TMCMv, :DvcWrk)"_s,
};
const QStringList kUsCshModify = {
    u"UPDATE Csh SET"_s,
    u"  Dvc = :Dvc,"_s,
    u"  Dt = :Dt,"_s,
    u"  Amt = :Amt,"_s,
    u"  Nts = :Nts,"_s,
    u"  _Dt = :_Dt,"_s,
    u"  _Usr = :_Usr,"_s,
    u"  TMCMv = :TMCMv,"_s,
    u"  DvcWrk = :DvcWrk"_s,
    u"WHERE"_s,
    u"  Csh.CshID = :OLD_CshID"_s,
};

// The last piece is the WHERE on the group document; setupQueries swaps exactly that piece to
// build the refresh text.
const QStringList kQrGrpDocRec = {
    u"SELECT GrpDocRec.GrpDocRecID, GrpDocRec.GrpDocID, GrpDocRec.DocID, Dvc.Dt, Dvc.N, DvcTp.DvcTpNm, Dvc.DvcNm, Dvc.UIN, Dvc.LSts, Dvc.RecTp, (SELECT First(Wrk.WrkArt) AS Rst"_s,
    u"FROM Wrk INNER JOIN DvcWrk ON Wrk.WrkID = DvcWrk.Wrk"_s,
    u"WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((DvcWrk.Foto)=True));"_s,
    u") AS Art, Dvc.ODt, Dvc.PrtQnt, Sts.StsNm"_s,
    u"FROM Sts RIGHT JOIN (DvcTp RIGHT JOIN (Dvc INNER JOIN GrpDocRec ON Dvc.DvcID = GrpDocRec.DocID) ON DvcTp.DvcTpID = Dvc.DvcTp) ON Sts.StsID = Dvc.LSts"_s,
    u"WHERE (((GrpDocRec.GrpDocID)=:GrpDocID));"_s,
};
const QStringList kUsGrpDocRecDelete = {u"DELETE FROM GrpDocRec"_s, u"WHERE"_s,
                                        u"  GrpDocRec.GrpDocRecID = :NEW_GrpDocRecID"_s};
const QStringList kUsGrpDocRecInsert = {u"INSERT INTO GrpDocRec"_s, u"  (GrpDocID, DocID)"_s, u"VALUES"_s,
                                        u"  (:GrpDocID, :DocID)"_s};
const QStringList kUsGrpDocRecModify = {u"UPDATE GrpDocRec SET"_s, u"  GrpDocID = :GrpDocID,"_s, u"  DocID = :DocID"_s,
                                        u"WHERE"_s, u"  GrpDocRec.GrpDocRecID = :OLD_GrpDocRecID"_s};

// The trailing empty piece gives the text a final empty line.
const QStringList kQrChkGrpDocRecExist = {
    u"SELECT Dvc.DvcID"_s,
    u"FROM GrpDoc INNER JOIN (Dvc INNER JOIN GrpDocRec ON Dvc.DvcID = GrpDocRec.DocID) ON GrpDoc.GrpDocID = GrpDocRec.GrpDocID"_s,
    u"WHERE (((Dvc.PrtIn)=:pPrtIn) AND ((GrpDoc.GrpDocID)=:pGrpDoc) AND ((Dvc.LSts)=:pSts))"_s,
    u"GROUP BY Dvc.DvcID;"_s,
    QString(),
};

const QStringList kQrDocInGrpDoc = {
    u"SELECT GrpDoc.Dt, GrpDoc.N"_s,
    u"FROM GrpDoc INNER JOIN GrpDocRec ON GrpDoc.GrpDocID = GrpDocRec.GrpDocID"_s,
    u"WHERE (((GrpDocRec.DocID)=:DvcID))"_s,
    u"GROUP BY GrpDoc.Dt, GrpDoc.N;"_s,
};

// The middle piece holds the status list.
const QStringList kQrStsDtls = {u"SELECT * FROM Sts WHERE StsID IN ("_s, u"1,2,3,4"_s, u");"_s};

// PrtQnt_In is the batch's own quantity and PrtQnt_Out sums the quantities of record type 4 rows
// pointing at it, with Nulls read as 0. PrtQnt_Rmd is their difference only for record type 3 and
// Null otherwise; pArt equal to '%' turns the article filter off.
const QStringList kQrFindPrt = {
    u"SELECT Dvc.DvcID, Dvc.RecTp, Dvc.Dt, DvcTp.DvcTpNm, (SELECT First(Wrk.WrkArt) AS [First-WrkArt]"_s,
    u"FROM Wrk INNER JOIN DvcWrk ON Wrk.WrkID = DvcWrk.Wrk"_s,
    u"WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]))"_s,
    u"HAVING (((DvcWrk.Foto)=True));"_s,
    u") AS DvcArt, Dvc.DvcNm, Dvc.UIN, Dvc.PrtQnt AS _PrtQnt_In, (SELECT Sum(tbDvc.PrtQnt) AS Rst"_s,
    u"FROM Dvc AS tbDvc"_s,
    u"WHERE (((tbDvc.PrtIn)=[Dvc]![DvcID]) AND ((tbDvc.RecTp)=4));"_s,
    u") AS _PrtQnt_Out, IIf([_PrtQnt_In] Is Null,0,[_PrtQnt_In]) AS PrtQnt_In, IIf([_PrtQnt_Out] Is Null,0,[_PrtQnt_Out]) AS PrtQnt_Out, IIf([RecTp]<>3,Null,[PrtQnt_In]-[PrtQnt_Out]) AS PrtQnt_Rmd, Dvc.LSts"_s,
    u"FROM DvcTp RIGHT JOIN Dvc ON DvcTp.DvcTpID = Dvc.DvcTp"_s,
    u"WHERE (((IIf([ODt] Is Null,\"N\",\"Y\")) ALike :pIssued Or (IIf([ODt] Is Null,\"N\",\"Y\")) ALike :pIssued))"_s,
    u"GROUP BY Dvc.DvcID, Dvc.RecTp, Dvc.Dt, DvcTp.DvcTpNm, Dvc.DvcNm, Dvc.UIN, Dvc.PrtQnt, Dvc.LSts"_s,
    u"HAVING ((((SELECT First(Wrk.WrkArt) AS [First-WrkArt]"_s,
    u"FROM Wrk INNER JOIN DvcWrk ON Wrk.WrkID = DvcWrk.Wrk"_s,
    u"WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]))"_s,
    u"HAVING (((DvcWrk.Foto)=True));"_s,
    u")) ALike :pArt)) OR (((:pArt)=\"%\"))"_s,
    u"ORDER BY Dvc.Dt DESC;"_s,
};

// The name is compared with "=" (no pattern characters), which Jet does without letter case.
const QStringList kQrAuth = {
    u"SELECT Usr.UsrID, Usr.UsrNm, Usr.UsrPwd, Usr.UsrPrm"_s,
    u"FROM Usr"_s,
    u"WHERE ((Usr.UsrNm)=:pUNm) AND ((Usr.Enabled)=True);"_s,
};

// Each call builds a new object, so the two cash queries never share one.
std::shared_ptr<dbc::TUpdateSQL> cshUpdateObject()
{
    auto us = std::make_shared<dbc::TUpdateSQL>();
    us->DeleteSQL = lines(kUsCshDelete);
    us->InsertSQL = lines(kUsCshInsert);
    us->ModifySQL = lines(kUsCshModify);
    return us;
}

// Opens in the given order; a throw leaves the earlier datasets open and the later ones closed.
void openAll(std::initializer_list<TDataSet *> dataSets)
{
    for (TDataSet *ds : dataSets)
        ds->Open();
}

} // namespace

// Value types are registered before any field is defined. Fields come before events, and
// DataModuleCreate runs last because it fills parameters and in-memory sets that need their
// fields.
TDM::TDM()
{
    dataset::registerValueTypes();
    PasswordSetting = DbPasswordSetting;
    // By default a failed opening ends the process; replacing Terminate lets OpenDB return false
    // instead.
    Terminate = [](int exitCode) { std::exit(exitCode); };
    setupConnection();
    setupTables();
    setupQueries();
    setupFields();
    setupEvents();
    DataModuleCreate();
}

TDM::~TDM()
{
    if (g_dm == this)
        g_dm = nullptr;
}

void TDM::setupConnection()
{
    setupJetConnection(DB);
    DB.SQLHourGlass = true;
    // Does nothing without a QGuiApplication (for example in a console run). The override cursor
    // is a stack, so each on must be paired with an off.
    DB.WaitCursor = [](bool on) {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        if (on)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    };
    // Runs a long read inside a busy scope, which lasts exactly as long as the read.
    DB.LongRead = [](const std::function<void()> &read) {
        const BusyScope wait(u"Обработка...."_s);
        read();
    };
    DB.LongReadPause = [] { busy().ProcessMessages(); };
}

void TDM::setupTables()
{
    // tbSelf and tbClnt both read Clnt: tbSelf is filtered to the own-company row (slf=1), while
    // tbClnt's query keeps slf=0.
    const std::pair<THZTable *, QString> tables[] = {
        {&tbSelf, u"Clnt"_s},     {&tbDvcTp, u"DvcTp"_s}, {&tbBrnd, u"Brnd"_s}, {&tbUnt, u"Unt"_s},
        {&tbTMC, u"TMC"_s},       {&tbWrk, u"Wrk"_s},     {&tbSts, u"Sts"_s},   {&tbServTp, u"ServTp"_s},
        {&tbCfg, u"Cfg"_s},       {&tbUsr, u"Usr"_s},     {&tbADt, u"ADt"_s},   {&tbPrcTMC, u"PrcTMC"_s},
        {&tbPrcWrk, u"PrcWrk"_s},
    };
    for (const auto &[table, name] : tables) {
        table->SetConnection(&DB);
        table->SetTableName(name);
    }
    tbSelf.SetFilter(u"slf=1"_s);
    tbSelf.SetFiltered(true);
    tbSelf.SetSortedFields(u"Nm"_s);
}

void TDM::setupQueries()
{
    const std::pair<dataset::TQuery *, QStringList> queries[] = {
        {&tbClnt, {u"SELECT * FROM Clnt WHERE slf=0 ORDER BY Nm;"_s}},
        {&qrLst, kQrLst},
        {&qrDvc_TMCDoc, {u"select * from TMCDoc where (Dvc = :DvcID);"_s}},
        {&qrDvc_TMCMv, kQrDvc_TMCMv},
        {&qrDvc_Wrk, {u"select * from DvcWrk where (Dvc = :DvcID);"_s}},
        {&qrDvc_Csh, kQrDvc_Csh},
        {&qrDvc_ADt, {u"SELECT * FROM DocADt WHERE (DocID = :DvcID);"_s}},
        {&qrCshAll, kQrCshAll},
        {&qrCshAll_Dvc, {u"SELECT * FROM Dvc;"_s}},
        {&qrGrpDoc, {u"SELECT * FROM GrpDoc ORDER BY Dt DESC;"_s}},
        {&qrGrpDocRec, kQrGrpDocRec},
        {&qrChkGrpDocRecExist, kQrChkGrpDocRecExist},
        {&qrDocInGrpDoc, kQrDocInGrpDoc},
        {&qrStsDtls, kQrStsDtls},
        {&qrFindPrt, kQrFindPrt},
        {&qrDBInfo, {u"select * from DBInfo"_s}},
        {&qrAuth, kQrAuth},
        {&qrCurrUsrSthPrm, {u"SELECT UsrSthPrm.* FROM UsrSthPrm WHERE (((UsrSthPrm.Usr)=:pUsrID));"_s}},
    };
    for (const auto &[query, text] : queries) {
        query->SetConnection(&DB);
        query->SQL = text;
    }

    tbClnt.SetSortedFields(u"Nm"_s);
    // The clients book opens with its first screens, read through the index ClntNm in the sort's order (the
    // provider's NOCASE orders as the client sort does), and the rest as a grid or a search asks.
    tbClnt.SetFirstRows(kClntFirstRows);
    qrLst.SetSortedFields(u"N DESC"_s);
    // The list opens with its first screens and reads the rest as the grid asks and in idle turns: the index
    // DvcN gives its order, so the first rows come without reading the table.
    qrLst.SetFirstRows(kLstFirstRows);
    qrDvc_Csh.SetSortedFields(u"Dt DESC"_s);
    qrCshAll.SetSortedFields(u"Dt DESC"_s);
    qrGrpDoc.SetSortedFields(u"Dt DESC"_s);

    // These six details bind :DvcID and take dsLst as their data source, tying them to the list's
    // current item.
    const std::initializer_list<dataset::TQuery *> details = {&qrDvc_TMCDoc, &qrDvc_TMCMv, &qrDvc_Wrk,
                                                              &qrDvc_Csh,    &qrDvc_ADt,   &qrDocInGrpDoc};
    for (dataset::TQuery *detail : details)
        detail->SetDataSource(&dsLst);
    qrGrpDocRec.SetDataSource(&dsGrpDoc);

    // The two cash queries get separate update objects built from the same texts.
    usDvc_Csh = cshUpdateObject();
    usCshAll = cshUpdateObject();
    qrDvc_Csh.SetUpdateObject(usDvc_Csh);
    qrCshAll.SetUpdateObject(usCshAll);

    usGrpDocRec = std::make_shared<dbc::TUpdateSQL>();
    usGrpDocRec->DeleteSQL = lines(kUsGrpDocRecDelete);
    usGrpDocRec->InsertSQL = lines(kUsGrpDocRecInsert);
    usGrpDocRec->ModifySQL = lines(kUsGrpDocRecModify);
    // A copy of the select whose last piece is replaced by a WHERE on the new row's key, so a
    // refresh re-reads only that row with its joined item columns.
    QStringList refresh = kQrGrpDocRec;
    refresh.last() = u"WHERE (((GrpDocRec.GrpDocRecID)=:NEW_GrpDocRecID));"_s;
    usGrpDocRec->RefreshSQL = lines(refresh);
    qrGrpDocRec.SetUpdateObject(usGrpDocRec);
}

void TDM::setupFields()
{
    // Every lookup is a string field of 255 characters.
    const auto lookup = [](TDataSet &ds, const QString &name, const QString &key, TDataSet &source,
                           const QString &sourceKey, const QString &result) {
        ds.AddLookupField(name, TFieldType::ftString, key, &source, sourceKey, result, kTextSize);
    };
    const auto readOnly = [](TDataSet &ds, const QString &name, TFieldType type, int size = 0) {
        ds.AddField(name, type, size).SetReadOnly(true);
    };

    // The in-memory books get their fields here, before DataModuleCreate creates and fills them.
    tbFRTaxSys.AddField(u"TaxSysID"_s, TFieldType::ftInteger);
    tbFRTaxSys.AddField(u"TaxSysNm"_s, TFieldType::ftString, kTextSize);
    tbFRTaxTp.AddField(u"TaxTpID"_s, TFieldType::ftInteger);
    tbFRTaxTp.AddField(u"TaxTpNm"_s, TFieldType::ftString, kTextSize);
    tbFRTaxTp.AddField(u"TaxRate"_s, TFieldType::ftFloat);
    tbRecTp.AddField(u"RecTpID"_s, TFieldType::ftInteger);
    tbRecTp.AddField(u"RecTpNm"_s, TFieldType::ftString, kTextSize);

    // Fields with change events are defined here, so their handlers are in place before the first opening.
    qrLst.AddField(u"LSts"_s, TFieldType::ftInteger);
    qrLst.AddField(u"ODt"_s, TFieldType::ftDateTime);
    qrLst.AddField(u"PrtQnt"_s, TFieldType::ftInteger);
    lookup(qrLst, u"luDvcTp"_s, u"DvcTp"_s, tbDvcTp, u"DvcTpID"_s, u"DvcTpNm"_s);
    lookup(qrLst, u"luBrnd"_s, u"Brnd"_s, tbBrnd, u"BrndID"_s, u"BrndNm"_s);
    lookup(qrLst, u"luSts"_s, u"LSts"_s, tbSts, u"StsID"_s, u"StsNm"_s);
    lookup(qrLst, u"luServTp"_s, u"ServTp"_s, tbServTp, u"ServTpID"_s, u"Nm"_s);
    lookup(qrLst, u"luRecTp"_s, u"RecTp"_s, tbRecTp, u"RecTpID"_s, u"RecTpNm"_s);

    // Ratios show three decimals, e.g. 0.585.
    tbTMC.AddField(u"Ratio"_s, TFieldType::ftFloat).SetDisplayFormat(u",#0.000"_s);
    lookup(tbTMC, u"luUnt"_s, u"Unt"_s, tbUnt, u"UntID"_s, u"UntNm"_s);
    tbWrk.AddField(u"WrkPrc"_s, TFieldType::ftFloat).SetDisplayFormat(moneyFormat());
    // Boolean flags that users edit are required, so a post cannot leave them Null.
    tbUsr.AddField(u"Enabled"_s, TFieldType::ftBoolean).SetRequired(true);

    lookup(tbServTp, u"luTaxSys"_s, u"TaxSys"_s, tbFRTaxSys, u"TaxSysID"_s, u"TaxSysNm"_s);
    lookup(tbServTp, u"luTaxTp"_s, u"TaxTp"_s, tbFRTaxTp, u"TaxTpID"_s, u"TaxTpNm"_s);
    lookup(tbPrcTMC, u"luDvcTpNm"_s, u"DvcTp"_s, tbDvcTp, u"DvcTpID"_s, u"DvcTpNm"_s);
    tbPrcTMC.AddCalcField(u"clcFullTMCNm"_s, TFieldType::ftString, kTextSize);
    lookup(tbPrcWrk, u"luDvcTpNm"_s, u"DvcTp"_s, tbDvcTp, u"DvcTpID"_s, u"DvcTpNm"_s);

    // Base quantities edit with three decimals; the other quantity fields keep the default format.
    qrDvc_TMCMv.AddField(u"IBQnt"_s, TFieldType::ftFloat).SetEditFormat(u",#0.000"_s);
    qrDvc_TMCMv.AddField(u"BQnt"_s, TFieldType::ftFloat).SetEditFormat(u",#0.000"_s);
    for (const QString &name : {u"IQnt"_s, u"Qnt"_s, u"InArt"_s, u"Rmd"_s, u"Loss"_s})
        qrDvc_TMCMv.AddField(name, TFieldType::ftFloat);
    qrDvc_TMCMv.AddField(u"PrcIn"_s, TFieldType::ftFloat).SetDisplayFormat(moneyFormat());
    qrDvc_TMCMv.AddField(u"PrcOut"_s, TFieldType::ftFloat).SetDisplayFormat(moneyFormat());
    // Calculated fields are only declared here; they get their values elsewhere.
    qrDvc_TMCMv.AddCalcField(u"clcAmnt"_s, TFieldType::ftCurrency);
    for (const QString &name : {u"clcLog"_s, u"clcTMCDoc"_s, u"clcFullTMCNm"_s, u"clcBUntNm"_s, u"clcUntNm"_s})
        qrDvc_TMCMv.AddCalcField(name, TFieldType::ftString, kTextSize);
    qrDvc_TMCMv.AddCalcField(u"clcLoss"_s, TFieldType::ftFloat);
    qrDvc_TMCMv.AddCalcField(u"clcTMCCls"_s, TFieldType::ftInteger);

    qrDvc_Wrk.AddField(u"Wrk"_s, TFieldType::ftInteger);
    qrDvc_Wrk.AddField(u"Foto"_s, TFieldType::ftBoolean).SetRequired(true);
    lookup(qrDvc_Wrk, u"luWrk"_s, u"Wrk"_s, tbWrk, u"WrkID"_s, u"WrkNm"_s);
    lookup(qrDvc_Wrk, u"luArt"_s, u"Wrk"_s, tbWrk, u"WrkID"_s, u"WrkArt"_s);
    qrDvc_Wrk.AddCalcField(u"clcAmnt"_s, TFieldType::ftCurrency);

    qrDvc_Csh.AddCalcField(u"clcLnk"_s, TFieldType::ftString, kTextSize);
    readOnly(qrCshAll, u"WrkDvc"_s, TFieldType::ftInteger);
    readOnly(qrCshAll, u"TMCDvc"_s, TFieldType::ftInteger);
    qrCshAll.AddCalcField(u"clcLnk"_s, TFieldType::ftString, kTextSize);
    // The cash desk's link texts read an item's number and date by its key, nothing else of it.
    qrCshAll_Dvc.AddField(u"DvcID"_s, TFieldType::ftInteger);
    qrCshAll_Dvc.AddField(u"Dt"_s, TFieldType::ftDateTime);
    qrCshAll_Dvc.AddField(u"N"_s, TFieldType::ftString, kTextSize);
    // Only the three fields above are read from the query's rows.
    qrCshAll_Dvc.SetOnlyDefinedFields(true);

    lookup(qrDvc_ADt, u"luADtNm"_s, u"ADtID"_s, tbADt, u"ADtID"_s, u"ADtNm"_s);
    lookup(qrFindPrt, u"luRecTp"_s, u"RecTp"_s, tbRecTp, u"RecTpID"_s, u"RecTpNm"_s);
    lookup(qrGrpDoc, u"luClnt"_s, u"ClntID"_s, tbClnt, u"ClntID"_s, u"Nm"_s);

    // The item columns joined into a group document's lines are there to be read only.
    readOnly(qrGrpDocRec, u"Dt"_s, TFieldType::ftDateTime);
    readOnly(qrGrpDocRec, u"N"_s, TFieldType::ftString, kTextSize);
    readOnly(qrGrpDocRec, u"DvcTpNm"_s, TFieldType::ftString, kTextSize);
    readOnly(qrGrpDocRec, u"DvcNm"_s, TFieldType::ftString, kTextSize);
    readOnly(qrGrpDocRec, u"UIN"_s, TFieldType::ftString, kTextSize);
    readOnly(qrGrpDocRec, u"LSts"_s, TFieldType::ftInteger);
    readOnly(qrGrpDocRec, u"RecTp"_s, TFieldType::ftInteger);
    readOnly(qrGrpDocRec, u"Art"_s, TFieldType::ftString, kTextSize);
    readOnly(qrGrpDocRec, u"ODt"_s, TFieldType::ftDateTime);
    readOnly(qrGrpDocRec, u"PrtQnt"_s, TFieldType::ftInteger);
    readOnly(qrGrpDocRec, u"StsNm"_s, TFieldType::ftString, kTextSize);
    lookup(qrGrpDocRec, u"luRecTp"_s, u"RecTp"_s, tbRecTp, u"RecTpID"_s, u"RecTpNm"_s);
    lookup(qrGrpDocRec, u"luSts"_s, u"LSts"_s, tbSts, u"StsID"_s, u"StsNm"_s);
}

void TDM::DataModuleCreate()
{
    // '%' matches everything, so the list first shows all items.
    for (const QString &name : {u"pClntNm"_s, u"pServTp"_s, u"pClntTel"_s, u"pN"_s, u"pUIN"_s})
        qrLst.ParamByName(name).SetAsString(u"%"_s);
    // Cleared dates are Null, which switches both date bounds off.
    qrLst.ParamByName(u"pFDt"_s).Clear();
    qrLst.ParamByName(u"pLDt"_s).Clear();

    const std::pair<int, QString> taxSystems[] = {
        {0, u"ОСН"_s}, {1, u"УСН доход"_s}, {2, u"УСН доход-расход"_s}, {3, u"ЕНВД"_s}, {4, u"ЕСН"_s}, {5, u"ПСН"_s},
    };
    // Close before CreateDataSet so that running this again starts from an empty set instead of
    // adding duplicates.
    tbFRTaxSys.Close();
    tbFRTaxSys.CreateDataSet();
    for (const auto &[id, name] : taxSystems)
        tbFRTaxSys.AppendRecord({id, name});

    struct TaxRate
    {
        int id;
        QString name;
        double rate;
    };
    const TaxRate taxRates[] = {
        {0, u"НДС 0%"_s, 0},      {1, u"НДС 10%"_s, 10},    {2, u"НДС 18%"_s, 18}, {3, u"без НДС"_s, 0},
        {4, u"НДС 10/110"_s, 10}, {5, u"НДС 18/118"_s, 18}, {6, u"НДС 20%"_s, 20}, {7, u"НДС 20/120"_s, 20},
    };
    tbFRTaxTp.Close();
    tbFRTaxTp.CreateDataSet();
    for (const auto &r : taxRates)
        tbFRTaxTp.AppendRecord({r.id, r.name, r.rate});

    // The same codes appear in the SQL texts: kQrFindPrt takes 3 as a batch receipt and 4 as a
    // write-off.
    const std::pair<int, QString> recordTypes[] = {
        {1, u"Квитанция"_s},
        {2, u"Карточка изделия"_s},
        {3, u"Оприходование партии"_s},
        {4, u"Списание из партии"_s},
    };
    tbRecTp.Close();
    tbRecTp.CreateDataSet();
    for (const auto &[id, name] : recordTypes)
        tbRecTp.AppendRecord({id, name});
}

bool TDM::OpenDB()
{
    try {
        // Opening again first closes the current connection.
        if (DB.Connected())
            CloseDB();
        // The stored password is decoded before it goes into the connection string; with no
        // setting the decoded text of an empty string is used.
        DB.Database = connectionString(AppPaths::dbPath(), DecodeStr(PasswordSetting ? PasswordSetting() : QString()));
        DB.Connect();
        // A file this user may not write opens read-only without a word, and a folder that refuses the
        // journal fails only at the first write: both would be found out only when a change is lost.
        if (const QString notWritable = notWritableText(AppPaths::dbPath()); !notWritable.isEmpty()) {
            CloseDB();
            failOpen(notWritable, false);
            return false;
        }
        // The version comes first: nothing opens or writes in a database of another version, and one
        // without the table or its column is of another version too. Any other failure of the read (a
        // damaged file, a failed read) is no version question: it shows its own text below.
        QVariant version;
        // Only a missing table is tolerated here: the version then stays invalid and is reported
        // as a version mismatch, while any other error goes to the outer catch.
        try {
            qrDBInfo.Open();
        } catch (const dbc::DbError &e) {
            if (e.code() != ado::kDbNoTable)
                throw;
        }
        if (qrDBInfo.Active() && !qrDBInfo.IsEmpty())
            if (const dataset::TField *field = qrDBInfo.FindField(u"DBVer"_s))
                version = field->Value();
        // The version is compared as text, so a missing DBVer field, an empty table or a Null
        // value all count as a mismatch.
        if (!version.isValid() || version.toString() != QLatin1StringView(kDbVersion)) {
            CloseDB();
            failOpen(u"Неверная версия БД."_s, true);
            return false;
        }
        // tbTMC must be open before ChkTMCCls, which locates and appends in it; the rest opens
        // only after the class folders exist.
        openAll({&tbUsr, &tbSelf, &tbClnt, &tbDvcTp, &tbBrnd, &tbADt, &tbUnt, &tbTMC});
        ChkTMCCls();
        openAll({&tbWrk, &tbSts, &qrLst, &tbPrcTMC, &tbPrcWrk, &tbServTp, &tbCfg});
    } catch (const std::exception &e) {
        // Every failure of the opening shows its text and ends the program.
        const auto *dbError = dynamic_cast<const dbc::DbError *>(&e);
        const QString text = dbError ? dbError->message() : QString::fromUtf8(e.what());
        CloseDB();
        // A sentence the user can act on; the provider's own words follow as the detail.
        failOpen(openFailureText(AppPaths::dbPath(), text), false);
        return false;
    }
    return true;
}

// A version mismatch is a warning and any other failure an error. If Terminate is empty or
// returns, the caller goes on and returns false.
void TDM::failOpen(const QString &text, bool versionMismatch)
{
    if (versionMismatch)
        gui::boxes().warning(nullptr, text);
    else
        gui::boxes().error(nullptr, text);
    if (Terminate)
        Terminate(1);
}

void TDM::CloseDB()
{
    DB.Disconnect();
}

void TDM::PostIfEdit(TDataSet &dataSet)
{
    if (editing(dataSet))
        dataSet.Post();
}

void TDM::CancelIfEdit(TDataSet &dataSet)
{
    if (editing(dataSet))
        dataSet.Cancel();
}

// An invalid variant gives a zero Money; otherwise the value goes through the same coercion as a
// currency field.
Money TDM::VarToCurr(const QVariant &value)
{
    return value.isValid() ? dataset::coerceValue(value, TFieldType::ftCurrency).value<Money>() : Money();
}

// An invalid variant gives 0, so a missing key reads as 0.
int TDM::VarToID(const QVariant &value)
{
    return value.isValid() ? dataset::coerceValue(value, TFieldType::ftInteger).toInt() : 0;
}

QString TDM::VarToStrDef(const QVariant &value)
{
    return value.isValid() ? dataset::coerceValue(value, TFieldType::ftString).toString() : QString();
}

double TDM::VarToFloatDef(const QVariant &value)
{
    return value.isValid() ? dataset::coerceValue(value, TFieldType::ftFloat).toDouble() : 0.0;
}

// The stored text uses CRLF; it is normalised to '\n' before splitting. Empty text gives no lines
// rather than one empty line, which split would give.
void TDM::LoadCfg(bool Refresh)
{
    if (Refresh) {
        tbCfg.Close();
        tbCfg.Open();
    }
    QString text = tbCfg.FieldByName(u"Data"_s).AsString();
    text.replace(u"\r\n"_s, u"\n"_s);
    SharedIni().setLines(text.isEmpty() ? QStringList() : text.split(u'\n'));
}

// Mirrors LoadCfg by joining with CRLF. It writes the current Cfg row and does nothing while
// disconnected.
void TDM::SaveCfg()
{
    if (!DB.Connected())
        return;
    tbCfg.Edit();
    tbCfg.FieldByName(u"Data"_s).SetAsString(SharedIni().lines().join(u"\r\n"_s));
    tbCfg.Post();
}

void TDM::ChkTMCCls()
{
    // Class folders have negative ClsID values at the top of the tree; their subfolders store the
    // class as a positive number.
    const std::pair<int, QString> classes[] = {{-3, u"ДМ"_s}, {-2, u"ДК"_s}, {-1, u"Изделия"_s}};
    for (const auto &[cls, name] : classes) {
        // Matches a folder row (IsFld 1) with that class, so only missing class folders are added
        // and running this again adds none.
        if (tbTMC.Locate(u"IsFld;ClsID"_s, QVariantList{1, cls}))
            continue;
        tbTMC.Append();
        tbTMC.FieldByName(u"ClsID"_s).SetAsInteger(cls);
        tbTMC.FieldByName(u"IsFld"_s).SetAsInteger(1);
        tbTMC.FieldByName(u"TMCNm"_s).SetAsString(name);
        tbTMC.FieldByName(u"UpID"_s).SetAsInteger(0);
        tbTMC.Post();
    }
}

bool TDM::editing(const TDataSet &dataSet)
{
    // A closed dataset never counts as editing, whatever its last state.
    return dataSet.Active() && (dataSet.State() == TDataSetState::dsEdit || dataSet.State() == TDataSetState::dsInsert);
}

QDateTime TDM::today()
{
    // Midnight at the start of the clock's current date.
    return QDateTime(gui::clock().now().date(), QTime(0, 0));
}

TDM &DM()
{
    // Valid only after installDM has registered a module that still exists.
    Q_ASSERT(g_dm);
    return *g_dm;
}

TDM *installDM(TDM *dm)
{
    // Returns the module that was registered before, so a caller can restore it later.
    return std::exchange(g_dm, dm);
}
