#include "platform/ado/jet/jetsql.h"

#include "platform/ado/ado.h"

#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using ado::jet::SchemaChange;
using ado::jet::translate;

namespace {

/// The message of the error a text raises, or "<translated>" when it translates.
QString errorOf(const QString &jet)
{
    try {
        translate(jet);
    } catch (const ado::OleError &e) {
        EXPECT_EQ(e.code(), ado::kDbErrorsInCommand);
        return e.message();
    }
    return u"<translated>"_s;
}

// ---- a throwaway SQLite schema with stand-ins for the Jet functions ---------------------------

void nullFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_null(ctx);
}

void roundFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_double(ctx, std::nearbyint(sqlite3_value_double(argv[0]))); // half to even
}

// Enough of Jet's Like for the tests: SQLite's own pattern rules, -1 for a match.
void likeFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *pattern = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const auto *value = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    sqlite3_result_int(ctx, sqlite3_strlike(pattern, value, 0) == 0 ? -1 : 0);
}

struct FirstState
{
    sqlite3_value *value;
    bool seen;
};

void firstStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *s = static_cast<FirstState *>(sqlite3_aggregate_context(ctx, sizeof(FirstState)));
    if (s && !s->seen) {
        s->seen = true;
        s->value = sqlite3_value_dup(argv[0]);
    }
}

void firstFinal(sqlite3_context *ctx)
{
    auto *s = static_cast<FirstState *>(sqlite3_aggregate_context(ctx, 0));
    if (s && s->value) {
        sqlite3_result_value(ctx, s->value);
        sqlite3_value_free(s->value);
    } else {
        sqlite3_result_null(ctx);
    }
}

// The 23 tables of the application, written in Jet DDL: creating them also exercises the DDL path.
const char *const kSchema[] = {
    "CREATE TABLE Dvc (DvcID COUNTER, Dt DATETIME, N TEXT(255), ClntNm TEXT(255), ClntTel TEXT(255), "
    "ClntAdr TEXT(255), ClntEml TEXT(255), DvcNm TEXT(255), DmgNm MEMO, Nts MEMO, LSts LONG NOT NULL, Wrnt LONG, "
    "DvcTp LONG, Brnd LONG, PNts MEMO, WrntBgn DATETIME, WrntEnd DATETIME, ODt DATETIME, ServTp LONG, RecTp LONG, "
    "UIN TEXT(255), PrcIn CURRENCY, PrtQnt LONG, PrtIn LONG, CONSTRAINT PrimaryKey PRIMARY KEY (DvcID))",
    "CREATE TABLE TMCDoc (TMCDocID COUNTER, Dvc LONG, Dt DATETIME, N TEXT(255), Nts MEMO, [_Dt] DATETIME, "
    "[_Usr] TEXT(255))",
    "CREATE TABLE TMCMv (TMCMvID COUNTER, TMCDoc LONG NOT NULL, TMC LONG NOT NULL, IQnt DOUBLE, IBQnt DOUBLE, "
    "Qnt DOUBLE, BQnt DOUBLE, InArt DOUBLE, Rmd DOUBLE, Loss DOUBLE, PrcIn DOUBLE, PrcOut DOUBLE, "
    "CurPrcIn CURRENCY, Dsc LONG, Nts TEXT(255), _Dt DATETIME, _Usr TEXT(255))",
    "CREATE TABLE DvcWrk (DvcWrkID COUNTER, Dvc LONG NOT NULL, Wrk LONG NOT NULL, Prc CURRENCY, Qnt DOUBLE, "
    "Dsc LONG, Foto YESNO NOT NULL DEFAULT False, Nts TEXT(255), Cntnt TEXT(255), _Usr TEXT(255), _Dt DATETIME)",
    "CREATE TABLE Csh (CshID COUNTER, Dvc LONG, TMCMv LONG, DvcWrk LONG, Dt DATETIME, Amt CURRENCY, "
    "Nts TEXT(255), _Dt DATETIME, _Usr TEXT(255))",
    "CREATE TABLE DocADt (DocADtID COUNTER, DocID LONG, ADtID LONG, Vle TEXT(255))",
    "CREATE TABLE GrpDoc (GrpDocID COUNTER, Dt DATETIME, N TEXT(255), ClntID LONG)",
    "CREATE TABLE GrpDocRec (GrpDocRecID COUNTER, GrpDocID LONG, DocID LONG)",
    "CREATE TABLE Clnt (ClntID COUNTER, Nm TEXT(255), INN TEXT(255), OGRN TEXT(255), Adr TEXT(255), "
    "Tel TEXT(255), Eml TEXT(255), WWW TEXT(255), slf LONG NOT NULL DEFAULT 0, AddDate DATETIME)",
    "CREATE TABLE DvcTp (DvcTpID COUNTER, DvcTpNm TEXT(255))",
    "CREATE TABLE Brnd (BrndID COUNTER, BrndNm TEXT(255))",
    "CREATE TABLE Unt (UntID COUNTER, UntNm TEXT(255))",
    "CREATE TABLE Sts (StsID LONG, StsNm TEXT(255), CONSTRAINT PrimaryKey PRIMARY KEY (StsID))",
    "CREATE TABLE ServTp (ServTpID COUNTER, Nm TEXT(255), Code TEXT(255), Loss DOUBLE, TaxSys LONG, TaxTp LONG)",
    "CREATE TABLE ADt (ADtID COUNTER, ADtNm TEXT(255))",
    "CREATE TABLE TMC (TMCID COUNTER, TMCArt TEXT(255), TMCNm TEXT(255), UpID LONG NOT NULL, IsFld LONG NOT NULL, "
    "Dsc TEXT(255), Unt LONG, Ratio DOUBLE, ClsID LONG, PrcIn CURRENCY, PrcOut CURRENCY)",
    "CREATE TABLE Wrk (WrkID COUNTER, WrkNm TEXT(255), WrkArt TEXT(255), WrkPrc DOUBLE, UpID LONG NOT NULL, "
    "IsFld LONG NOT NULL)",
    "CREATE TABLE PrcTMC (PrcTMCID COUNTER, TMC LONG, DvcTp LONG, PrcIn CURRENCY, PrcOut CURRENCY)",
    "CREATE TABLE PrcWrk (PrcWrkID COUNTER, DvcTp LONG, Prc CURRENCY)",
    "CREATE TABLE Usr (UsrID COUNTER, UsrNm TEXT(255), UsrPwd TEXT(255), UsrPrm MEMO, SubDiv LONG, "
    "Enabled YESNO NOT NULL DEFAULT True)",
    "CREATE TABLE UsrSthPrm (Usr LONG, Sth LONG, Prm TEXT(255))",
    "CREATE TABLE Cfg (CfgID COUNTER, Data MEMO, DocCntr LONG)",
    "CREATE TABLE DBInfo (DBVer TEXT(255), UChk LONGBINARY, UChkDt DATETIME)",
};

const char *const kTables[] = {"Dvc",  "TMCDoc", "TMCMv",  "DvcWrk", "Csh",       "DocADt", "GrpDoc", "GrpDocRec",
                               "Clnt", "DvcTp",  "Brnd",   "Unt",    "Sts",       "ServTp", "ADt",    "TMC",
                               "Wrk",  "PrcTMC", "PrcWrk", "Usr",    "UsrSthPrm", "Cfg",    "DBInfo"};

class Db
{
public:
    Db()
    {
        sqlite3_open(":memory:", &m_db);
        for (const char *name : {"Format", "Trim", "Nz", "Left", "Mid", "Now", "CStr"})
            sqlite3_create_function(m_db, name, -1, SQLITE_UTF8, nullptr, nullFunction, nullptr, nullptr);
        sqlite3_create_function(m_db, "Round", 1, SQLITE_UTF8, nullptr, roundFunction, nullptr, nullptr);
        sqlite3_create_function(m_db, "jet_like", 2, SQLITE_UTF8, nullptr, likeFunction, nullptr, nullptr);
        sqlite3_create_function(m_db, "jet_alike", 2, SQLITE_UTF8, nullptr, likeFunction, nullptr, nullptr);
        sqlite3_create_function(m_db, "First", 1, SQLITE_UTF8, nullptr, nullptr, firstStep, firstFinal);
        for (const char *ddl : kSchema)
            run(QString::fromUtf8(ddl));
    }
    ~Db() { sqlite3_close(m_db); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    /// SQLite's complaint about the translation, empty when it prepares as exactly one statement
    /// with one SQL parameter per translated parameter.
    QString prepareError(const ado::jet::Translation &tr) const
    {
        const QByteArray sql = tr.sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(m_db));
        const int count = sqlite3_bind_parameter_count(stmt);
        sqlite3_finalize(stmt);
        if (tail && *tail)
            return u"more than one statement"_s;
        if (count != int(tr.params.size()))
            return u"parameter count %1, expected %2"_s.arg(count).arg(tr.params.size());
        return {};
    }

    /// Translates and runs a Jet text; parameters by position in `Translation::params`. Rows come
    /// back as text, Null as "NULL", columns joined with "|".
    QStringList run(const QString &jet, const QVariantList &params = {}) const
    {
        const auto tr = translate(jet);
        const QByteArray sql = tr.sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db) << "\n" << sql.constData();
            return {};
        }
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params[i];
            if (v.isNull())
                sqlite3_bind_null(stmt, i + 1);
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(stmt, i + 1, v.toDouble());
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            else
                sqlite3_bind_text(stmt, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        QStringList rows;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList cols;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                cols << (sqlite3_column_type(stmt, c) == SQLITE_NULL
                             ? u"NULL"_s
                             : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))));
            }
            rows << cols.join(u'|');
        }
        if (rc != SQLITE_DONE)
            ADD_FAILURE() << sqlite3_errmsg(m_db) << "\n" << sql.constData();
        sqlite3_finalize(stmt);
        return rows;
    }

    QString one(const QString &jet, const QVariantList &params = {}) const
    {
        const QStringList rows = run(jet, params);
        return rows.size() == 1 ? rows.front() : u"<%1 rows>"_s.arg(rows.size());
    }

private:
    sqlite3 *m_db = nullptr;
};

// ---- the program's own texts ----------------------------------------------------------------

struct ProgramText
{
    const char *name;
    const char *jet;
};

const ProgramText kProgramTexts[] = {
    {"tbClnt", "SELECT * FROM Clnt WHERE slf=0;"},
    {"qrDvc_TMCDoc", "select * from TMCDoc where (Dvc = :DvcID);"},
    {"qrDvc_Wrk", "select * from DvcWrk where (Dvc = :DvcID);"},
    {"qrDvc_ADt", "SELECT * FROM DocADt WHERE (DocID = :DvcID);"},
    {"qrCshAll_Dvc", "SELECT * FROM Dvc;"},
    {"qrGrpDoc", "SELECT * FROM GrpDoc ORDER BY Dt DESC;"},
    {"qrDBInfo", "select * from DBInfo"},
    {"qrCurrUsrSthPrm", "SELECT UsrSthPrm.* FROM UsrSthPrm WHERE (((UsrSthPrm.Usr)=:pUsrID));"},
    {"qrAuth", "SELECT Usr.UsrID, Usr.UsrNm, Usr.UsrPwd, Usr.UsrPrm FROM Usr WHERE (Usr.UsrNm = :pUNm) AND "
               "(Usr.Enabled = True);"},
    {"qrStsDtls type 2", "SELECT * FROM Sts WHERE StsID IN (\n1,5,6\n);"},
    {"qrRpt1_1", "SELECT * FROM Clnt WHERE slf=1;"},
    {"import TMCDoc", "SELECT * FROM TMCDoc WHERE Dvc=15"},
    {"write-off batch", "SELECT * FROM Dvc WHERE DvcID=15"},
    {"write-off materials",
     "SELECT TMCMv.* FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc WHERE (((TMCDoc.Dvc)=15));"},
    {"write-off works", "SELECT * FROM DvcWrk WHERE Dvc=15"},
    {"write-off other data", "SELECT * FROM DocADt WHERE DocID=15"},
    {"tree parent", "SELECT UpID FROM TMC WHERE TMCID = 7"},
    {"tree roots", "SELECT * FROM TMC WHERE IsFld > 0"},
    {"tree children", "SELECT * FROM Wrk WHERE UpID = 3 AND IsFld > 0 ORDER BY WrkNm"},
    {"tree rename", "UPDATE TMC SET TMCNm = :pNm WHERE TMCID = 3 ;"},
    {"tree copy source", "SELECT * FROM TMC WHERE UpID = 3 ORDER BY TMCNm"},
    {"tree copy target", "SELECT * FROM Wrk WHERE WrkID = 0"},
    {"tree count", "SELECT Count(WrkID) AS Cnt FROM Wrk WHERE UpID = 3"},
    {"updater step", "UPDATE DBInfo SET DBInfo.DBVer = \"20230228\";"},
    {"updater users", "SELECT * FROM Usr"},
};

// Multi-line texts as the datasets hold them (lines joined by line breaks).
const ProgramText kProgramQueries[] = {
    {"qrLst", R"jet(SELECT Dvc.* 
FROM Dvc 
WHERE (IIf([ClntNm] Is Null,'',[ClntNm]) ALike :pClntNm) AND (IIf([ClntTel] Is Null,'',[ClntTel]) ALike :pClntTel) AND (IIf([N] Is Null,'',[N]) ALike :pN) AND (IIf([ServTp] Is Null,0,[ServTp]) ALike :pServTp) AND (IIf([UIN] Is Null,'',[UIN]) ALike :pUIN) AND ((Dvc.Dt)>=:pFDt OR (:pFDt Is Null)) AND ((Dvc.Dt)<=:pLDt OR (:pLDt Is Null)) 

ORDER BY Dvc.N DESC;)jet"},
    {"qrLst record types", R"jet(SELECT Dvc.* 
FROM Dvc 
WHERE (IIf([ClntNm] Is Null,'',[ClntNm]) ALike :pClntNm) AND (IIf([ClntTel] Is Null,'',[ClntTel]) ALike :pClntTel) AND (IIf([N] Is Null,'',[N]) ALike :pN) AND (IIf([ServTp] Is Null,0,[ServTp]) ALike :pServTp) AND (IIf([UIN] Is Null,'',[UIN]) ALike :pUIN) AND ((Dvc.Dt)>=:pFDt OR (:pFDt Is Null)) AND ((Dvc.Dt)<=:pLDt OR (:pLDt Is Null)) 
AND (RecTp In (1,3,4))
ORDER BY Dvc.N DESC;)jet"},
    {"qrDvc_TMCMv", R"jet(SELECT TMCMv.*
FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc
WHERE (((TMCDoc.Dvc) = :DvcID));)jet"},
    {"qrDvc_Csh", R"jet(SELECT Csh.*
FROM TMCDoc RIGHT JOIN (TMCMv RIGHT JOIN (DvcWrk RIGHT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk) ON TMCMv.TMCMvID = Csh.TMCMv) ON TMCDoc.TMCDocID = TMCMv.TMCDoc
WHERE (((Csh.Dvc) = :DvcID)) OR (((DvcWrk.Dvc) = :DvcID)) OR (((TMCDoc.Dvc) = :DvcID))
ORDER BY Csh.Dt DESC;)jet"},
    {"qrCshAll", R"jet(SELECT Csh.*, DvcWrk.Dvc AS WrkDvc, TMCDoc.Dvc AS TMCDvc
FROM TMCDoc RIGHT JOIN (TMCMv RIGHT JOIN (DvcWrk RIGHT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk) ON TMCMv.TMCMvID = Csh.TMCMv) ON TMCDoc.TMCDocID = TMCMv.TMCDoc
ORDER BY Csh.Dt DESC;
)jet"},
    {"usDvc_Csh delete", R"jet(DELETE FROM Csh
WHERE
  Csh.CshID = :OLD_CshID)jet"},
    {"usDvc_Csh insert", R"jet(INSERT INTO Csh
  (Dvc, Dt, Amt, Nts, _Dt, _Usr, TMCMv, DvcWrk)
VALUES
  (:Dvc, :Dt, :Amt, :Nts, :_Dt, :_Usr, :TMCMv, :DvcWrk))jet"},
    {"usDvc_Csh modify", R"jet(UPDATE Csh SET
  Dvc = :Dvc,
  Dt = :Dt,
  Amt = :Amt,
  Nts = :Nts,
  _Dt = :_Dt,
  _Usr = :_Usr,
  TMCMv = :TMCMv,
  DvcWrk = :DvcWrk
WHERE
  Csh.CshID = :OLD_CshID)jet"},
    {"qrGrpDocRec",
     R"jet(SELECT GrpDocRec.GrpDocRecID, GrpDocRec.GrpDocID, GrpDocRec.DocID, Dvc.Dt, Dvc.N, DvcTp.DvcTpNm, Dvc.DvcNm, Dvc.UIN, Dvc.LSts, Dvc.RecTp, (SELECT First(Wrk.WrkArt) AS Rst
FROM Wrk INNER JOIN DvcWrk ON Wrk.WrkID = DvcWrk.Wrk
WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((DvcWrk.Foto)=True));
) AS Art, Dvc.ODt, Dvc.PrtQnt, Sts.StsNm
FROM Sts RIGHT JOIN (DvcTp RIGHT JOIN (Dvc INNER JOIN GrpDocRec ON Dvc.DvcID = GrpDocRec.DocID) ON DvcTp.DvcTpID = Dvc.DvcTp) ON Sts.StsID = Dvc.LSts
WHERE (((GrpDocRec.GrpDocID)=:GrpDocID));)jet"},
    {"usGrpDocRec delete", R"jet(DELETE FROM GrpDocRec
WHERE
  GrpDocRec.GrpDocRecID = :NEW_GrpDocRecID)jet"},
    {"usGrpDocRec insert", R"jet(INSERT INTO GrpDocRec
  (GrpDocID, DocID)
VALUES
  (:GrpDocID, :DocID))jet"},
    {"usGrpDocRec modify", R"jet(UPDATE GrpDocRec SET
  GrpDocID = :GrpDocID,
  DocID = :DocID
WHERE
  GrpDocRec.GrpDocRecID = :OLD_GrpDocRecID)jet"},
    {"usGrpDocRec refresh",
     R"jet(SELECT GrpDocRec.GrpDocRecID, GrpDocRec.GrpDocID, GrpDocRec.DocID, Dvc.Dt, Dvc.N, DvcTp.DvcTpNm, Dvc.DvcNm, Dvc.UIN, Dvc.LSts, Dvc.RecTp, (SELECT First(Wrk.WrkArt) AS Rst
FROM Wrk INNER JOIN DvcWrk ON Wrk.WrkID = DvcWrk.Wrk
WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((DvcWrk.Foto)=True));
) AS Art, Dvc.ODt, Dvc.PrtQnt, Sts.StsNm
FROM Sts RIGHT JOIN (DvcTp RIGHT JOIN (Dvc INNER JOIN GrpDocRec ON Dvc.DvcID = GrpDocRec.DocID) ON DvcTp.DvcTpID = Dvc.DvcTp) ON Sts.StsID = Dvc.LSts
WHERE (((GrpDocRec.GrpDocRecID)=:NEW_GrpDocRecID));)jet"},
    {"qrChkGrpDocRecExist", R"jet(SELECT Dvc.DvcID
FROM GrpDoc INNER JOIN (Dvc INNER JOIN GrpDocRec ON Dvc.DvcID = GrpDocRec.DocID) ON GrpDoc.GrpDocID = GrpDocRec.GrpDocID
WHERE (((Dvc.PrtIn)=:pPrtIn) AND ((GrpDoc.GrpDocID)=:pGrpDoc) AND ((Dvc.LSts)=:pSts))
GROUP BY Dvc.DvcID;
)jet"},
    {"qrDocInGrpDoc", R"jet(SELECT GrpDoc.Dt, GrpDoc.N
FROM GrpDoc INNER JOIN GrpDocRec ON GrpDoc.GrpDocID = GrpDocRec.GrpDocID
WHERE (((GrpDocRec.DocID)=:DvcID))
GROUP BY GrpDoc.Dt, GrpDoc.N;)jet"},
    {"qrStsDtls", R"jet(SELECT * FROM Sts WHERE StsID IN (
1,2,3,4
);)jet"},
    {"qrFindPrt", R"jet(SELECT Dvc.DvcID, Dvc.RecTp, Dvc.Dt, DvcTp.DvcTpNm, (SELECT First(Wrk.WrkArt) AS [First-WrkArt]
FROM Wrk INNER JOIN DvcWrk ON Wrk.WrkID = DvcWrk.Wrk
WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]))
HAVING (((DvcWrk.Foto)=True));
) AS DvcArt, Dvc.DvcNm, Dvc.UIN, Dvc.PrtQnt AS _PrtQnt_In, (SELECT Sum(tbDvc.PrtQnt) AS Rst
FROM Dvc AS tbDvc
WHERE (((tbDvc.PrtIn)=[Dvc]![DvcID]) AND ((tbDvc.RecTp)=4));
) AS _PrtQnt_Out, IIf([_PrtQnt_In] Is Null,0,[_PrtQnt_In]) AS PrtQnt_In, IIf([_PrtQnt_Out] Is Null,0,[_PrtQnt_Out]) AS PrtQnt_Out, IIf([RecTp]<>3,Null,[PrtQnt_In]-[PrtQnt_Out]) AS PrtQnt_Rmd, Dvc.LSts
FROM DvcTp RIGHT JOIN Dvc ON DvcTp.DvcTpID = Dvc.DvcTp
WHERE (((IIf([ODt] Is Null,"N","Y")) ALike :pIssued Or (IIf([ODt] Is Null,"N","Y")) ALike :pIssued))
GROUP BY Dvc.DvcID, Dvc.RecTp, Dvc.Dt, DvcTp.DvcTpNm, Dvc.DvcNm, Dvc.UIN, Dvc.PrtQnt, Dvc.LSts
HAVING ((((SELECT First(Wrk.WrkArt) AS [First-WrkArt]
FROM Wrk INNER JOIN DvcWrk ON Wrk.WrkID = DvcWrk.Wrk
WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]))
HAVING (((DvcWrk.Foto)=True));
)) ALike :pArt)) OR (((:pArt)="%"))
ORDER BY Dvc.Dt DESC;)jet"},
    {"qrRpt1_2",
     R"jet(SELECT TMCMv.TMCMvID, TMC.TMCID, TMC.TMCNm, TMC.Ratio, TMCMv.IQnt, TMCMv.IBQnt, TMCMv.Qnt, TMCMv.BQnt, TMCMv.InArt, TMCMv.Rmd, TMCMv.Loss, TMCMv.Nts, Sum(Csh.Amt) AS Mny, TMCMv.PrcIn, TMCMv.PrcOut
FROM TMC INNER JOIN (TMCDoc INNER JOIN (TMCMv LEFT JOIN Csh ON TMCMv.TMCMvID = Csh.TMCMv) ON TMCDoc.TMCDocID = TMCMv.TMCDoc) ON TMC.TMCID = TMCMv.TMC
WHERE (((TMCDoc.Dvc)=:pDvcID))
GROUP BY TMCMv.TMCMvID, TMC.TMCID, TMC.TMCNm, TMC.Ratio, TMCMv.IQnt, TMCMv.IBQnt, TMCMv.Qnt, TMCMv.BQnt, TMCMv.InArt, TMCMv.Rmd, TMCMv.Loss, TMCMv.Nts, TMCMv.PrcIn, TMCMv.PrcOut;)jet"},
    {"qrRpt1_3",
     R"jet(SELECT DvcWrk.DvcWrkID, Wrk.WrkID, Wrk.WrkArt, Wrk.WrkNm, DvcWrk.Prc, DvcWrk.Qnt, DvcWrk.Foto, DvcWrk.Cntnt, Sum(Csh.Amt) AS Mny, DvcWrk.Nts
FROM Wrk INNER JOIN (DvcWrk LEFT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk) ON Wrk.WrkID = DvcWrk.Wrk
WHERE (((DvcWrk.Dvc)=:pDvcID))
GROUP BY DvcWrk.DvcWrkID, Wrk.WrkID, Wrk.WrkArt, Wrk.WrkNm, DvcWrk.Prc, DvcWrk.Qnt, DvcWrk.Foto, DvcWrk.Cntnt, DvcWrk.Nts;)jet"},
    {"qrRpt1_4",
     R"jet(SELECT Dvc.*, ServTp.Code AS ServCode, ServTp.TaxSys AS ServTaxSys, ServTp.TaxTp AS ServTaxTp, (SELECT Sum(Csh.Amt) AS [Sum-Amt] FROM Csh WHERE (((Csh.Dvc)=[Dvc]![DvcID]) AND ((Csh.TMCMv) Is Null) AND ((Csh.DvcWrk) Is Null));) AS OtherMny
FROM ServTp RIGHT JOIN Dvc ON ServTp.ServTpID = Dvc.ServTp
WHERE (((Dvc.DvcID)=:pDvcID));)jet"},
    {"qrRpt2_1",
     R"jet(SELECT TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio, Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IQnt] Is Null,0,[IQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([Qnt] Is Null,0,[Qnt]),0))) AS NRmd, Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IBQnt] Is Null,0,[IBQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([BQnt] Is Null,0,[BQnt]),0))) AS Rmd
FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN (Unt RIGHT JOIN ((TMC AS tbCls INNER JOIN TMC ON tbCls.TMCID = TMC.UpID) INNER JOIN TMCMv ON TMC.TMCID = TMCMv.TMC) ON Unt.UntID = TMC.Unt) ON TMCDoc.TMCDocID = TMCMv.TMCDoc
WHERE (((Dvc.Dt)<:pDt And Not (Dvc.Dt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls)) OR (((Abs([tbCls.ClsID]))=:pCls) AND ((Dvc.ODt)<:pDt And Not (Dvc.ODt) Is Null))
GROUP BY TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio
HAVING (((Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IQnt] Is Null,0,[IQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([Qnt] Is Null,0,[Qnt]),0))))<>0)) OR (((Sum(IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1)*(IIf([Dvc.Dt]<:pDt,IIf([IBQnt] Is Null,0,[IBQnt]),0)-IIf([Dvc.ODt]<:pDt,IIf([BQnt] Is Null,0,[BQnt]),0))))<>0));)jet"},
    {"qrRpt2_2",
     R"jet(SELECT Dvc.Dt, Dvc.DvcID, Dvc.N, Dvc.ODt, TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio, IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS InNQnt, IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[Qnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS OutNQnt, IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IBQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS InQnt, IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[BQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0) AS OutQnt, Dvc.ClntNm
FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN (Unt RIGHT JOIN ((TMC AS tbCls INNER JOIN TMC ON tbCls.TMCID = TMC.UpID) INNER JOIN TMCMv ON TMC.TMCID = TMCMv.TMC) ON Unt.UntID = TMC.Unt) ON TMCDoc.TMCDocID = TMCMv.TMCDoc
WHERE (((Dvc.Dt)>=:pFDt And (Dvc.Dt)<=:pLDt And Not (Dvc.Dt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls)) OR (((Dvc.ODt)>=:pFDt And (Dvc.ODt)<=:pLDt And Not (Dvc.ODt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls))
ORDER BY Dvc.Dt, Dvc.DvcID;)jet"},
    {"qrRpt3",
     R"jet(SELECT Format([Clnt]![AddDate],"yyyymm") AS Prd, Format([Clnt]![AddDate],"mmmm yyyy") AS PrdNm, Count(Clnt.ClntID) AS Cnt
FROM Clnt
WHERE (((Clnt.slf)=0))
GROUP BY Format([Clnt]![AddDate],"yyyymm"), Format([Clnt]![AddDate],"mmmm yyyy")
ORDER BY Format([Clnt]![AddDate],"yyyymm");)jet"},
    {"qrRpt4_1", R"jet(SELECT Sum(Csh.[Amt]) AS Am
FROM Csh
WHERE (((Csh.Dt) < :pDt));)jet"},
    {"qrRpt4_2",
     R"jet(SELECT Csh.*, DvcWrk.Dvc AS WrkDvc, TMCDoc.Dvc AS TMCDvc, IIf([Dvc]![ServTp] Is Null,0,[Dvc]![ServTp]) AS ServTp_Dvc, IIf([Dvc_1]![ServTp] Is Null,0,[Dvc_1]![ServTp]) AS ServTp_Wrk, IIf([Dvc_2]![ServTp] Is Null,0,[Dvc_2]![ServTp]) AS ServTp_TMC
FROM Dvc AS Dvc_2 RIGHT JOIN (Dvc AS Dvc_1 RIGHT JOIN (Dvc RIGHT JOIN (TMCDoc RIGHT JOIN (TMCMv RIGHT JOIN (DvcWrk RIGHT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk) ON TMCMv.TMCMvID = Csh.TMCMv) ON TMCDoc.TMCDocID = TMCMv.TMCDoc) ON Dvc.DvcID = Csh.Dvc) ON Dvc_1.DvcID = DvcWrk.Dvc) ON Dvc_2.DvcID = TMCDoc.Dvc
WHERE
(
 (Csh.Dt)>=:pFDt And (Csh.Dt)<:pLDt
)
AND
(
 (IIf([Dvc]![ServTp] Is Null,0,[Dvc]![ServTp]) ALike :pServTp)
 OR
 (IIf([Dvc_1]![ServTp] Is Null,0,[Dvc_1]![ServTp]) ALike :pServTp)
 OR
 (IIf([Dvc_2]![ServTp] Is Null,0,[Dvc_2]![ServTp]) ALike :pServTp)
)
ORDER BY Csh.Dt;  )jet"},
    {"qrRpt4_3", R"jet(SELECT DvcID, Dt, N FROM Dvc;)jet"},
    {"qrRpt4_4", R"jet(SELECT TMCMv.TMCMvID, TMCMv.IQnt, TMCMv.Qnt, TMCMv.TMC, Dvc.Dt, Dvc.N
FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc;)jet"},
    {"qrRpt4_5", R"jet(SELECT DvcWrk.DvcWrkID, Wrk.WrkNm, Wrk.WrkPrc, DvcWrk.Qnt, Dvc.Dt, Dvc.N, DvcWrk.Prc
FROM Wrk INNER JOIN (Dvc INNER JOIN DvcWrk ON Dvc.DvcID = DvcWrk.Dvc) ON Wrk.WrkID = DvcWrk.Wrk;)jet"},
    {"qrRpt8", R"jet(SELECT Dvc.Dt, Dvc.ODt, Dvc.N, Wrk.WrkArt, Wrk.WrkNm, Sum(TMCMv.IBQnt) AS InQnt, DvcWrk.Nts
FROM Wrk INNER JOIN (TMC INNER JOIN (((Dvc INNER JOIN DvcWrk ON Dvc.DvcID = DvcWrk.Dvc) INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc) ON TMC.TMCID = TMCMv.TMC) ON Wrk.WrkID = DvcWrk.Wrk
WHERE ((((SELECT Abs([ClsID]) AS Rslt FROM TMC AS tb WHERE tb.TMCID=[TMC]![UpID];))=3) AND ((DvcWrk.Foto)<>0) AND ((Dvc.RecTp)=1))
GROUP BY Dvc.Dt, Dvc.ODt, Dvc.N, Wrk.WrkArt, Wrk.WrkNm, DvcWrk.Nts
HAVING (((Dvc.ODt)>=:pFDt And (Dvc.ODt)<:pLDt And (Dvc.ODt) Is Not Null))
ORDER BY Dvc.ODt, Dvc.N;)jet"},
    {"qrRpt6",
     R"jet(SELECT Dvc.Dt, Dvc.N, Dvc.ClntNm, Dvc.ClntTel, ServTp.Nm, Dvc.Nts, (SELECT Sum(IIf([DvcWrk]![Qnt] Is Null,0,[DvcWrk]![Qnt])*IIf([DvcWrk]![Prc] Is Null,0,[DvcWrk]![Prc])) AS Amt FROM DvcWrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID])); ) AS Wrk, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM DvcWrk INNER JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((IIf([Amt] Is Null,0,[Amt]))>0));) AS WrkCshIn, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM DvcWrk INNER JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((IIf([Amt] Is Null,0,[Amt]))<0));) AS WrkCshOut, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM (TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc) INNER JOIN Csh ON TMCMv.TMCMvID = Csh.TMCMv WHERE (((IIf([Amt] Is Null,0,[Amt]))>0) AND ((TMCDoc.Dvc)=[Dvc]![DvcID])); ) AS TMCCshIn, (SELECT Sum(IIf([Amt] Is Null,0,[Amt])) AS Rst FROM (TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc) INNER JOIN Csh ON TMCMv.TMCMvID = Csh.TMCMv WHERE (((IIf([Amt] Is Null,0,[Amt]))<0) AND ((TMCDoc.Dvc)=[Dvc]![DvcID])); ) AS TMCCshOut
FROM ServTp RIGHT JOIN Dvc ON ServTp.ServTpID = Dvc.ServTp
WHERE (((Dvc.Dt)>=:pFDt And (Dvc.Dt)<:pLDt) AND ((Dvc.RecTp)=1))
ORDER BY Dvc.Dt;)jet"},
    {"qrRpt7",
     R"jet(SELECT Csh.Dt, IIf(([LnkWrk]>0) And ([Amt]>=0),[Amt],Null) AS WrkCshIn, IIf(([LnkWrk]>0) And ([Amt]<0),[Amt],Null) AS WrkCshOut, IIf(([LnkTMC]>0) And ([Amt]>=0),[Amt],Null) AS TMCCshIn, IIf(([LnkTMC]>0) And ([Amt]<0),[Amt],Null) AS TMCCshOut, IIf([LnkWrk]>0,[tbWrkDvc].[Dt],IIf([LnkTMC]>0,[tbTMCDvc].[Dt],Null)) AS DvcDt, IIf([LnkWrk]>0,[tbWrkDvc].[N],IIf([LnkTMC]>0,[tbTMCDvc].[N],Null)) AS DvcN, IIf([LnkWrk]>0,[tbWrkDvc].[ClntNm],IIf([LnkTMC]>0,[tbTMCDvc].[ClntNm],Null)) AS DvcClnt, IIf([LnkWrk]>0,[tbWrkDvc].[ClntTel],IIf([LnkTMC]>0,[tbTMCDvc].[ClntTel],Null)) AS DvcTel, Trim(IIf([LnkWrk]>0,[tbWrkServTp].[Nm],IIf([LnkTMC]>0,[tbTMCServTp].[Nm],Null))) AS DvcServ, IIf([LnkWrk]>0,[tbWrkDvc].[Nts],IIf([LnkTMC]>0,[tbTMCDvc].[Nts],Null)) AS DvcNts, Csh.CshID, (SELECT Count(Dvc.DvcID) AS [Count-DvcID]
FROM Dvc INNER JOIN DvcWrk ON Dvc.DvcID = DvcWrk.Dvc
WHERE (((DvcWrk.DvcWrkID)=[Csh]![DvcWrk]));
) AS LnkWrk, (SELECT Count(Dvc.DvcID) AS [Count-DvcID] FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc WHERE (((TMCMv.TMCMvID)=[Csh]![TMCMv]));) AS LnkTMC
FROM ServTp AS tbWrkServTp RIGHT JOIN (ServTp AS tbTMCServTp RIGHT JOIN ((((Csh LEFT JOIN TMCMv ON Csh.TMCMv = TMCMv.TMCMvID) LEFT JOIN (TMCDoc LEFT JOIN Dvc AS tbTMCDvc ON TMCDoc.Dvc = tbTMCDvc.DvcID) ON TMCMv.TMCDoc = TMCDoc.TMCDocID) LEFT JOIN DvcWrk ON Csh.DvcWrk = DvcWrk.DvcWrkID) LEFT JOIN Dvc AS tbWrkDvc ON DvcWrk.Dvc = tbWrkDvc.DvcID) ON tbTMCServTp.ServTpID = tbTMCDvc.ServTp) ON tbWrkServTp.ServTpID = tbWrkDvc.ServTp
WHERE (((Csh.Dt)>=:pFDt And (Csh.Dt)<:pLDt) AND ((((([Csh].[TMCMv]) Is Not Null)) Xor ((([Csh].[DvcWrk]) Is Not Null)))<>False))
ORDER BY Csh.Dt;)jet"},
    {"qrRpt11_3", R"jet(SELECT GrpDoc.Dt, GrpDoc.N, Clnt.Nm, Clnt.INN, Clnt.OGRN, Clnt.Adr, Clnt.Tel, Clnt.Eml, Clnt.WWW
FROM Clnt RIGHT JOIN GrpDoc ON Clnt.ClntID = GrpDoc.ClntID
WHERE (((GrpDoc.GrpDocID)=:pGrpDocID));)jet"},
    {"qrRpt11_1",
     R"jet(SELECT TMCMv.TMC, TMCMv.IBQnt, TMCMv.BQnt, TMCMv.InArt, TMCMv.Rmd, TMCMv.Loss, TMCMv.PrcIn, TMCMv.PrcOut
FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc
WHERE (((TMCDoc.Dvc)=:pDvcID));)jet"},
    {"qrRpt11_2", R"jet(SELECT DvcWrk.Prc, DvcWrk.Qnt
FROM DvcWrk
WHERE (((DvcWrk.Dvc)=:pDvcID));)jet"},
    {"qrRpt2_3",
     R"jet(SELECT TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio, Sum(IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS InNQnt, Sum(IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[Qnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS OutNQnt, Sum(IIf([Dvc.Dt]>=:pFDt And [Dvc.Dt]<=:pLDt,[IBQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS InQnt, Sum(IIf([Dvc.ODt]>=:pFDt And [Dvc.ODt]<=:pLDt,[BQnt]*IIf([Dvc]![RecTp] In (3,4),IIf([Dvc]![PrtQnt] Is Null,1,[Dvc]![PrtQnt]),1),0)) AS OutQnt
FROM (Dvc INNER JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) INNER JOIN (Unt RIGHT JOIN ((TMC AS tbCls INNER JOIN TMC ON tbCls.TMCID = TMC.UpID) INNER JOIN TMCMv ON TMC.TMCID = TMCMv.TMC) ON Unt.UntID = TMC.Unt) ON TMCDoc.TMCDocID = TMCMv.TMCDoc
WHERE (((Dvc.Dt)>=:pFDt And (Dvc.Dt)<=:pLDt And Not (Dvc.Dt) Is Null) AND ((Abs([tbCls.ClsID]))=:pCls)) OR (((Abs([tbCls.ClsID]))=:pCls) AND ((Dvc.ODt)>=:pFDt And (Dvc.ODt)<=:pLDt And Not (Dvc.ODt) Is Null))
GROUP BY TMC.TMCID, TMC.TMCNm, Unt.UntNm, TMC.Ratio;)jet"},
    {"qrRpt12_1",
     R"jet(SELECT Dvc.DvcID, Dvc.Dt, Dvc.N, Dvc.ODt, Sts.StsNm, ServTp.Nm AS ServNm, Sum(TMCMv.IBQnt) AS WghIn, Sum(TMCMv.BQnt) AS WghOut, (SELECT Sum(Csh.Amt) AS Rslt
FROM TMCDoc RIGHT JOIN (TMCMv RIGHT JOIN (DvcWrk RIGHT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk) ON TMCMv.TMCMvID = Csh.TMCMv) ON TMCDoc.TMCDocID = TMCMv.TMCDoc
WHERE (((Csh.Dvc)=[Dvc]![DvcID])) OR (((DvcWrk.Dvc)=[Dvc]![DvcID])) OR (((TMCDoc.Dvc)=[Dvc]![DvcID]));
) AS Mny, Dvc.RecTp, Dvc.LSts
FROM (Sts RIGHT JOIN ((ServTp RIGHT JOIN Dvc ON ServTp.ServTpID = Dvc.ServTp) LEFT JOIN TMCDoc ON Dvc.DvcID = TMCDoc.Dvc) ON Sts.StsID = Dvc.LSts) LEFT JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc
WHERE (((Dvc.RecTp)=1) AND ((Dvc.LSts) In (
1,2,3,4,5,6
)) AND ((Dvc.ServTp)=:pServTp))
GROUP BY Dvc.DvcID, Dvc.Dt, Dvc.N, Dvc.ODt, Sts.StsNm, ServTp.Nm, Dvc.RecTp, Dvc.LSts
HAVING (((Dvc.Dt)>=:pFDt And (Dvc.Dt)<:pLDt))
ORDER BY Dvc.Dt, Dvc.N;)jet"},
    {"qrRpt11_Tbl",
     R"jet(SELECT Dvc.DvcID, Dvc.RecTp, Dvc.LSts, DvcTp.DvcTpNm, (SELECT First(Wrk.WrkArt) AS Rst FROM Wrk INNER JOIN DvcWrk ON Wrk.WrkID = DvcWrk.Wrk WHERE (((DvcWrk.Dvc)=[Dvc]![DvcID]) AND ((DvcWrk.Foto)=True)); ) AS Art, Dvc.UIN, Dvc.PrtQnt, ServTp.TaxSys AS ServTaxSys, ServTp.TaxTp AS ServTaxTp
FROM ServTp RIGHT JOIN (DvcTp RIGHT JOIN (Dvc INNER JOIN GrpDocRec ON Dvc.DvcID = GrpDocRec.DocID) ON DvcTp.DvcTpID = Dvc.DvcTp) ON ServTp.ServTpID = Dvc.ServTp
WHERE (((GrpDocRec.GrpDocID)=:pGrpDocID))
ORDER BY DvcTp.DvcTpNm;
)jet"},
};

TEST(JetSqlProgramTexts, EveryTextTranslatesAndPrepares)
{
    const Db db;
    std::vector<std::pair<QString, QString>> texts;
    for (const auto &text : kProgramTexts)
        texts.emplace_back(QString::fromUtf8(text.name), QString::fromUtf8(text.jet));
    for (const auto &text : kProgramQueries)
        texts.emplace_back(QString::fromUtf8(text.name), QString::fromUtf8(text.jet));
    for (const char *table : kTables)
        texts.emplace_back(u"table dataset"_s, u"SELECT * FROM "_s + QString::fromLatin1(table));
    for (const auto &[name, jet] : texts) {
        SCOPED_TRACE(name.toStdString());
        SCOPED_TRACE(jet.toStdString());
        ado::jet::Translation tr;
        ASSERT_NO_THROW(tr = translate(jet));
        EXPECT_EQ(db.prepareError(tr), QString()) << tr.sql.toStdString();
    }
}

TEST(JetSqlProgramTexts, WindowsLineBreaksAndTrailingBlanksDoNotMatter)
{
    const Db db;
    for (const auto &text : kProgramQueries) {
        SCOPED_TRACE(text.name);
        const QString lf = QString::fromUtf8(text.jet);
        QString crlf = lf;
        crlf.replace(u"\n"_s, u"\r\n"_s);
        EXPECT_EQ(translate(crlf + u"\r\n  "_s).sql, translate(lf).sql);
    }
}

// ---- constructs -----------------------------------------------------------------------------

struct Case
{
    const char *name;
    const char *jet;
    const char *sqlite;
};

const Case kConstructs[] = {
    {"bracketed names, quote inside", R"(SELECT [Order Details].[Unit "Price"] FROM [Order Details])",
     R"(SELECT "Order Details"."Unit ""Price""" FROM "Order Details")"},
    {"both quote kinds, doubled quotes", R"(SELECT "it's" AS a, 'say "hi"' AS b, "a""b" AS c FROM T)",
     R"(SELECT 'it''s' AS "a", 'say "hi"' AS "b", 'a"b' AS "c" FROM "T")"},
    {"bang and dotted bracket name", "SELECT x FROM T WHERE [T]![C] = T!D AND [T.E] = 1",
     R"(SELECT "x" FROM "T" WHERE ("T"."C" = "T"."D") AND ("T"."E" = 1))"},
    {"truth words", "SELECT * FROM T WHERE a = True OR b = No OR c = On OR d Is Null",
     R"(SELECT * FROM "T" WHERE ((("a" = -1) OR ("b" = 0)) OR ("c" = -1)) OR ("d" IS NULL))"},
    {"& keeps Null only when all parts are Null", "SELECT a & b AS x FROM T",
     R"(SELECT CASE WHEN "a" IS NULL AND "b" IS NULL THEN NULL ELSE coalesce("a", '') || coalesce("b", '') END AS "x" FROM "T")"},
    {"& with a literal is never Null", R"(SELECT a & ", " & b AS x FROM T)",
     R"(SELECT (coalesce("a", '') || ', ' || coalesce("b", '')) AS "x" FROM "T")"},
    {"+ joins two text literals only", R"(SELECT "a" + "b" AS x, a + b AS y FROM T)",
     R"(SELECT 'a' || 'b' AS "x", "a" + "b" AS "y" FROM "T")"},
    {"/ divides as real", "SELECT a / 2 AS x FROM T", R"(SELECT CAST("a" AS REAL) / 2 AS "x" FROM "T")"},
    {"\\ and Mod round first", "SELECT a \\ b AS x, a Mod 3 AS y FROM T",
     R"(SELECT CAST("Round"("a") AS INTEGER) / CAST("Round"("b") AS INTEGER) AS "x", CAST("Round"("a") AS INTEGER) % CAST("Round"(3) AS INTEGER) AS "y" FROM "T")"},
    {"-- is two minus signs", "SELECT a--1 AS x, - -a AS y FROM T",
     R"(SELECT "a" - (-1) AS "x", -(-("a")) AS "y" FROM "T")"},
    {"a comparison as a value is Jet's -1", "SELECT (a > b) AS x FROM T", R"(SELECT -("a" > "b") AS "x" FROM "T")"},
    {"Xor compares truths", "SELECT * FROM T WHERE (a Is Null) Xor (b Is Null)",
     R"(SELECT * FROM "T" WHERE (("a" IS NULL) <> 0) <> (("b" IS NULL) <> 0))"},
    {"Like and Not Like call the function, pattern first", R"(SELECT * FROM T WHERE a Like "x%" AND b Not Like :p)",
     R"(SELECT * FROM "T" WHERE (jet_like('x%', "a")) AND (NOT jet_like(?1, "b")))"},
    {"ALike", "SELECT * FROM T WHERE a ALike '%x'", R"(SELECT * FROM "T" WHERE jet_alike('%x', "a"))"},
    {"Between, In, Not In", "SELECT * FROM T WHERE a Between 1 And 2 AND b Not In (1, 2)",
     R"(SELECT * FROM "T" WHERE ("a" BETWEEN 1 AND 2) AND ("b" NOT IN (1, 2)))"},
    {"IIf becomes CASE", R"(SELECT IIf(a Is Null, "", a) AS x FROM T)",
     R"(SELECT CASE WHEN "a" IS NULL THEN '' ELSE "a" END AS "x" FROM "T")"},
    {"functions keep their Jet names", "SELECT Left(a, 2) AS x, Nz(b, 0) AS y FROM T",
     R"(SELECT "Left"("a", 2) AS "x", "Nz"("b", 0) AS "y" FROM "T")"},
    {"unnamed expressions get Jet's names", "SELECT a, a + 1, Count(*) FROM T GROUP BY a",
     R"(SELECT "a", "a" + 1 AS "Expr1000", "Count"(*) AS "Expr1001" FROM "T" GROUP BY "a")"},
    {"same column name from two tables", "SELECT T.a, U.a FROM T, U",
     R"(SELECT "T"."a" AS "T.a", "U"."a" AS "U.a" FROM "T", "U")"},
    {"DISTINCTROW is a plain select", "SELECT DISTINCTROW a FROM T", R"(SELECT "a" FROM "T")"},
    {"DISTINCT", "SELECT DISTINCT a FROM T", R"(SELECT DISTINCT "a" FROM "T")"},
    {"TOP becomes LIMIT", "SELECT TOP 5 a FROM T ORDER BY a DESC", R"(SELECT "a" FROM "T" ORDER BY "a" DESC LIMIT 5)"},
    {"SELECT INTO makes a table", "SELECT a INTO N FROM T", R"(CREATE TABLE "N" AS SELECT "a" FROM "T")"},
    {"alias used later in the list", "SELECT a * 2 AS x, x + 1 AS y FROM T",
     R"(SELECT "a" * 2 AS "x", ("a" * 2) + 1 AS "y" FROM "T")"},
    {"alias used before it is defined", "SELECT x + 1 AS y, a * 2 AS x FROM T",
     R"(SELECT ("a" * 2) + 1 AS "y", "a" * 2 AS "x" FROM "T")"},
    {"an item naming its own alias means the column", "SELECT Sum(Amt) AS Amt FROM T",
     R"(SELECT "Sum"("Amt") AS "Amt" FROM "T")"},
    {"HAVING without GROUP BY and aggregate filters rows", "SELECT First(a) AS f FROM T WHERE b = 1 HAVING c = True",
     R"(SELECT "First"("a") AS "f" FROM "T" WHERE ("b" = 1) AND ("c" = -1))"},
    {"subquery may end with ;", "SELECT (SELECT Max(a) FROM U;) AS m FROM T",
     R"(SELECT (SELECT "Max"("a") AS "Expr1000" FROM "U") AS "m" FROM "T")"},
    {"nested joins keep their parentheses", "SELECT * FROM A RIGHT JOIN (B LEFT JOIN C ON B.k = C.k) ON A.k = B.k",
     R"(SELECT * FROM "A" RIGHT JOIN ("B" LEFT JOIN "C" ON "B"."k" = "C"."k") ON "A"."k" = "B"."k")"},
    {"OUTER and table aliases", "SELECT * FROM T AS t1 LEFT OUTER JOIN U u1 ON t1.k = u1.k",
     R"(SELECT * FROM "T" AS "t1" LEFT JOIN "U" AS "u1" ON "t1"."k" = "u1"."k")"},
    {"union", "SELECT a FROM T UNION ALL SELECT b FROM U ORDER BY 1",
     R"(SELECT "a" FROM "T" UNION ALL SELECT "b" FROM "U" ORDER BY 1)"},
    {"Exists and In (select)", "SELECT * FROM T WHERE Exists (SELECT * FROM U) AND a In (SELECT b FROM U)",
     R"(SELECT * FROM "T" WHERE EXISTS (SELECT * FROM "U") AND ("a" IN (SELECT "b" FROM "U")))"},
    {"UPDATE strips the qualifier", "UPDATE T SET T.C = 1, D = 'x' WHERE T.K = 5",
     R"(UPDATE "T" SET "C" = 1, "D" = 'x' WHERE "T"."K" = 5)"},
    {"UPDATE over a join", "UPDATE A INNER JOIN B ON A.k = B.k SET A.x = B.y WHERE B.z > 0",
     R"(UPDATE "A" SET "x" = "__jet_src"."v1" FROM (SELECT "A".rowid AS "__jet_rowid", "B"."y" AS "v1" FROM "A" INNER JOIN "B" ON "A"."k" = "B"."k" WHERE "B"."z" > 0) AS "__jet_src" WHERE "A".rowid = "__jet_src"."__jet_rowid")"},
    {"DELETE T.*", "DELETE T.* FROM T WHERE a = 1", R"(DELETE FROM "T" WHERE "a" = 1)"},
    {"DELETE over a join", "DELETE T.* FROM T INNER JOIN U ON T.k = U.k WHERE U.z = 1",
     R"(DELETE FROM "T" WHERE rowid IN (SELECT "T".rowid FROM "T" INNER JOIN "U" ON "T"."k" = "U"."k" WHERE "U"."z" = 1))"},
    {"INSERT VALUES, qualified column", "INSERT INTO T (a, T.b) VALUES (1, #1/2/2003#)",
     R"(INSERT INTO "T" ("a", "b") VALUES (1, 37623.0))"},
    {"INSERT SELECT", "INSERT INTO T (a) SELECT x FROM U", R"(INSERT INTO "T" ("a") SELECT "x" FROM "U")"},
    {"@@IDENTITY", "SELECT @@IDENTITY", R"(SELECT last_insert_rowid() AS "Expr1000")"},
    {"CREATE TABLE types and defaults",
     "CREATE TABLE T (ID COUNTER, Nm TEXT(50) NOT NULL, Nts MEMO, Amt CURRENCY DEFAULT 0, F YESNO DEFAULT True, "
     "Dt DATETIME DEFAULT #3/15/2021#, S TEXT DEFAULT \"abc\", L LONG DEFAULT -1, D DOUBLE, B LONGBINARY, "
     "CONSTRAINT PrimaryKey PRIMARY KEY (ID))",
     R"(CREATE TABLE "T" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, "Nm" VARCHAR(50) COLLATE NOCASE NOT NULL, "Nts" LONGTEXT COLLATE NOCASE, "Amt" CURRENCY DEFAULT 0, "F" YESNO DEFAULT -1, "Dt" DATETIME DEFAULT 44270.0, "S" VARCHAR(255) COLLATE NOCASE DEFAULT 'abc', "L" INTEGER DEFAULT -1, "D" DOUBLE, "B" LONGBLOB))"},
    {"CREATE TABLE type synonyms",
     "CREATE TABLE T (a AUTOINCREMENT, b SHORT, c BYTE, d SINGLE, e FLOAT, f MONEY, g DATE, h BIT, i CHAR(10), "
     "j LONGTEXT, k IMAGE, l INTEGER, m VARCHAR(20), n LOGICAL, o OLEOBJECT)",
     R"(CREATE TABLE "T" ("a" INTEGER PRIMARY KEY AUTOINCREMENT, "b" SMALLINT, "c" TINYINT, "d" REAL, "e" DOUBLE, "f" CURRENCY, "g" DATETIME, "h" YESNO, "i" VARCHAR(10) COLLATE NOCASE, "j" LONGTEXT COLLATE NOCASE, "k" LONGBLOB, "l" INTEGER, "m" VARCHAR(20) COLLATE NOCASE, "n" YESNO, "o" LONGBLOB))"},
    {"a key beside an auto-number stays unique", "CREATE TABLE T (a COUNTER, b LONG, CONSTRAINT pk PRIMARY KEY (b))",
     R"(CREATE TABLE "T" ("a" INTEGER PRIMARY KEY AUTOINCREMENT, "b" INTEGER, CONSTRAINT "pk" UNIQUE ("b")))"},
    {"ALTER TABLE ADD", "ALTER TABLE T ADD COLUMN X TEXT(20) DEFAULT \"q\"",
     R"(ALTER TABLE "T" ADD COLUMN "X" VARCHAR(20) COLLATE NOCASE DEFAULT 'q')"},
    {"ALTER TABLE DROP", "ALTER TABLE T DROP X", R"(ALTER TABLE "T" DROP COLUMN "X")"},
    {"DROP TABLE", "DROP TABLE T", R"(DROP TABLE "T")"},
    {"CREATE INDEX", "CREATE UNIQUE INDEX ix ON T (N ASC, Dt DESC)",
     R"(CREATE UNIQUE INDEX "ix" ON "T" ("N", "Dt" DESC))"},
    {"DROP INDEX", "DROP INDEX ix ON T", R"(DROP INDEX "ix")"},
};

TEST(JetSqlTranslate, Constructs)
{
    for (const auto &c : kConstructs) {
        SCOPED_TRACE(c.name);
        ado::jet::Translation tr;
        ASSERT_NO_THROW(tr = translate(QString::fromUtf8(c.jet)));
        EXPECT_EQ(tr.sql, QString::fromUtf8(c.sqlite));
    }
}

TEST(JetSqlTranslate, DateLiteralsBecomeOleDates)
{
    struct DateCase
    {
        const char *jet;
        double ole;
    };
    const DateCase cases[] = {
        {"#3/15/2021#", 44270},
        {"#2021-03-15#", 44270},
        {"#3/15/2021 14:05:00#", 44270 + (14 * 60 + 5) / 1440.0},
        {"#3/15/2021 2:05 PM#", 44270 + (14 * 60 + 5) / 1440.0},
        {"#12/30/1899#", 0},
        {"#12/29/1899 6:00#", -1.25},
        {"#14:05#", (14 * 60 + 5) / 1440.0},
        {"#15-Mar-2021#", 44270},
        {"#March 15, 2021#", 44270},
        {"#13/1/2021#", 44209}, // day first when no month fits
        {"#1/1/29#", 47119},
        {"#1/1/30#", 10959},
        {"#2/29/2020#", 43890},
    };
    static const QRegularExpression number(u"^SELECT (-?[0-9.]+) AS"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.jet);
        const auto m = number.match(translate(u"SELECT "_s + QString::fromUtf8(c.jet)).sql);
        ASSERT_TRUE(m.hasMatch());
        EXPECT_DOUBLE_EQ(m.captured(1).toDouble(), c.ole);
        EXPECT_TRUE(m.captured(1).contains(u'.')) << "stored as a real";
    }
}

TEST(JetSqlTranslate, ParametersNumberedByFirstAppearance)
{
    const auto tr = translate(u"SELECT * FROM T WHERE a = :DBC_ADO_Param_0 AND b = ? AND c = :dbc_ado_param_0 "
                              u"AND d = ? AND e = ':x' AND f = [:y]"_s);
    EXPECT_EQ(
        tr.sql,
        uR"(SELECT * FROM "T" WHERE ((((("a" = ?1) AND ("b" = ?2)) AND ("c" = ?1)) AND ("d" = ?3)) AND ("e" = ':x')) AND ("f" = ":y"))"_s);
    const std::vector<QString> want = {u":DBC_ADO_Param_0"_s, QString(), QString()};
    EXPECT_EQ(tr.params, want);
    EXPECT_TRUE(tr.returnsRows);
    EXPECT_FALSE(tr.identity);
}

TEST(JetSqlTranslate, StatementKindsAndSchemaChanges)
{
    EXPECT_TRUE(translate(u"SELECT @@IDENTITY;"_s).identity);
    EXPECT_FALSE(translate(u"UPDATE T SET a = 1"_s).returnsRows);
    EXPECT_FALSE(translate(u"SELECT a INTO N FROM T"_s).returnsRows);

    struct Change
    {
        const char *jet;
        SchemaChange kind;
        const char *table;
        const char *column;
    };
    const Change changes[] = {
        {"CREATE TABLE T (a LONG)", SchemaChange::CreateTable, "T", ""},
        {"SELECT a INTO N FROM T", SchemaChange::CreateTable, "N", ""},
        {"DROP TABLE T", SchemaChange::DropTable, "T", ""},
        {"ALTER TABLE T ADD COLUMN c LONG", SchemaChange::AddColumn, "T", "c"},
        {"ALTER TABLE T DROP COLUMN c", SchemaChange::DropColumn, "T", "c"},
        {"CREATE INDEX i ON T (a)", SchemaChange::CreateIndex, "T", ""},
        {"DROP INDEX i ON T", SchemaChange::DropIndex, "T", ""},
        {"DELETE FROM T", SchemaChange::None, "", ""},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.jet);
        const auto tr = translate(QString::fromUtf8(c.jet));
        EXPECT_EQ(tr.schemaChange, c.kind);
        EXPECT_EQ(tr.schemaTable, QString::fromUtf8(c.table));
        EXPECT_EQ(tr.schemaColumn, QString::fromUtf8(c.column));
    }
}

TEST(JetSqlTranslate, DefaultsKeepTheirJetText)
{
    const auto tr = translate(u"CREATE TABLE T (a TEXT(10) DEFAULT \"abc\" NOT NULL, b DATETIME DEFAULT #3/15/2021#, "
                              u"c YESNO DEFAULT True, d LONG DEFAULT 0, e LONG, f DOUBLE DEFAULT -1.5)"_s);
    ASSERT_EQ(tr.jetDefaults.size(), 5u);
    const char *const want[][2] = {{"a", "\"abc\""}, {"b", "#3/15/2021#"}, {"c", "True"}, {"d", "0"}, {"f", "-1.5"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(tr.jetDefaults[i].table, u"T"_s);
        EXPECT_EQ(tr.jetDefaults[i].column, QString::fromUtf8(want[i][0]));
        EXPECT_EQ(tr.jetDefaults[i].jetText, QString::fromUtf8(want[i][1]));
    }
    const auto add = translate(u"ALTER TABLE T ADD x TEXT(5) DEFAULT 'q'"_s);
    ASSERT_EQ(add.jetDefaults.size(), 1u);
    EXPECT_EQ(add.jetDefaults[0].jetText, u"'q'"_s);
}

// ---- errors ---------------------------------------------------------------------------------

struct ErrorCase
{
    const char *name;
    const char *jet;
    const char *message;
};

const ErrorCase kErrors[] = {
    {"empty", "", "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."},
    {"unknown verb", "MERGE INTO T",
     "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."},
    {"second statement", "SELECT * FROM T; DELETE FROM T", "Characters found after end of SQL statement."},
    {"two semicolons", "SELECT a FROM T;;", "Characters found after end of SQL statement."},
    {"open string", "SELECT * FROM T WHERE a = 'abc", "Syntax error in string in query expression 'a = 'abc'."},
    {"bad date", "SELECT * FROM T WHERE a = #2/30/2021#",
     "Syntax error in date in query expression 'a = #2/30/2021#'."},
    {"open date", "SELECT * FROM T WHERE a = #3/15/2021", "Syntax error in date in query expression 'a = #3/15/2021'."},
    {"missing operator", "SELECT * FROM T WHERE a b ORDER BY a",
     "Syntax error (missing operator) in query expression 'a b'."},
    {"missing operator in select list", "SELECT x, a b, c FROM T",
     "Syntax error (missing operator) in query expression 'a b'."},
    {"dangling operator", "SELECT * FROM T WHERE a = \"x\" &",
     "Syntax error (missing operator) in query expression 'a = \"x\" &'."},
    {"C comparison", "SELECT * FROM T WHERE a != 1", "Syntax error (missing operator) in query expression 'a != 1'."},
    {"C comment", "SELECT * FROM T WHERE a = 1 /* x */",
     "Syntax error (missing operator) in query expression 'a = 1 /* x */'."},
    {"open parenthesis", "SELECT * FROM T WHERE (a = 1", "Missing ), ], or Item in query expression '(a = 1'."},
    {"open bracket", "SELECT * FROM [T", "Invalid bracketing of name '[T'."},
    {"empty bracket", "SELECT [] FROM T", "Invalid bracketing of name '[]'."},
    {"join without table", "SELECT * FROM T INNER JOIN", "Syntax error in FROM clause."},
    {"join without ON", "SELECT * FROM T INNER JOIN U WHERE a = 1", "Syntax error in FROM clause."},
    {"no table", "SELECT * FROM WHERE a = 1", "Syntax error in FROM clause."},
    {"ORDER without BY", "SELECT * FROM T ORDER a", "Syntax error in ORDER BY clause."},
    {"GROUP without BY", "SELECT * FROM T GROUP a", "Syntax error in GROUP BY clause."},
    {"IIf with two arguments", "SELECT IIf(a, b) FROM T",
     "Wrong number of arguments used with function in query expression 'IIf(a, b)'."},
    {"not a Jet function", "SELECT sqlite_version() FROM T", "Undefined function 'sqlite_version' in expression."},
    {"the translator's own function", "SELECT * FROM T WHERE jet_like('a', b)",
     "Undefined function 'jet_like' in expression."},
    {"values and fields differ", "INSERT INTO T (a, b) VALUES (1)",
     "Number of query values and destination fields are not the same."},
    {"INSERT without INTO", "INSERT T VALUES (1)", "Syntax error in INSERT INTO statement."},
    {"UPDATE without SET", "UPDATE T WHERE a = 1", "Syntax error in UPDATE statement."},
    {"UPDATE of two tables", "UPDATE A INNER JOIN B ON A.k = B.k SET A.x = 1, B.y = 2",
     "Operation must use an updateable query."},
    {"text too long", "CREATE TABLE T (a TEXT(300))", "Size of field 'a' is too long."},
    {"unknown type", "CREATE TABLE T (a WIDGET)", "Syntax error in field definition."},
    {"default from a column", "CREATE TABLE T (a LONG DEFAULT b)", "Syntax error in field definition."},
    {"DROP without object", "DROP T", "Syntax error in DROP TABLE or DROP INDEX."},
    {"circular aliases", "SELECT y AS x, x AS y FROM T",
     "Circular reference caused by alias 'y' in query definition's SELECT list."},
    {"deep nesting", nullptr, "Query is too complex."},
    {"long chain", nullptr, "Query is too complex."},
};

TEST(JetSqlTranslate, ErrorsUseJetsWording)
{
    for (const auto &c : kErrors) {
        SCOPED_TRACE(c.name);
        QString jet;
        if (c.jet)
            jet = QString::fromUtf8(c.jet);
        else if (QByteArray(c.name) == "deep nesting")
            jet = u"SELECT "_s + QString(5000, u'(') + u'1' + QString(5000, u')');
        else
            jet = u"SELECT 1"_s + QString(u"+1"_s).repeated(20000);
        EXPECT_EQ(errorOf(jet), QString::fromUtf8(c.message));
    }
}

TEST(JetSqlTranslate, UnsupportedJetFeaturesFailClearly)
{
    for (const char *jet : {"SELECT TOP 10 PERCENT * FROM T", "ALTER TABLE T ALTER COLUMN a LONG",
                            "TRANSFORM Sum(a) SELECT b FROM T GROUP BY b PIVOT c", "CREATE TABLE T (a COUNTER(5, 2))",
                            "ALTER TABLE T ADD COLUMN a COUNTER"}) {
        SCOPED_TRACE(jet);
        EXPECT_TRUE(errorOf(QString::fromUtf8(jet)).contains(u"not supported"_s));
    }
}

// Names and texts are re-quoted, so no text can add a statement or change what one does.
TEST(JetSqlTranslate, HostileNamesAndTextsStayInsideTheirQuotes)
{
    const Db db;
    const char *const texts[] = {
        R"(SELECT * FROM Dvc WHERE N = 'x''; DROP TABLE Dvc; --')",
        R"(SELECT * FROM Dvc WHERE N = "x'); DELETE FROM Dvc; --")",
        R"(SELECT [N"; DELETE FROM Dvc; --] FROM Dvc)",
        R"(SELECT * FROM Dvc WHERE N = 1 -- 1)",
        R"(SELECT `N"` FROM Dvc)",
    };
    for (const char *jet : texts) {
        SCOPED_TRACE(jet);
        ado::jet::Translation tr;
        try {
            tr = translate(QString::fromUtf8(jet));
        } catch (const ado::OleError &) {
            continue; // refusing is fine too
        }
        const QString error = db.prepareError(tr);
        EXPECT_TRUE(error.isEmpty() || error.startsWith(u"no such column"_s)) << error.toStdString();
        if (error.isEmpty()) {
            EXPECT_EQ(db.run(QString::fromUtf8(jet)).size(), 0);
        }
        EXPECT_EQ(db.one(u"SELECT Count(*) FROM Dvc"_s), u"0"_s); // the table is still there
    }
}

// ---- what the translations compute ----------------------------------------------------------

TEST(JetSqlRun, ExpressionsComputeJetsValues)
{
    const Db db;
    const char *const cases[][2] = {
        {"Null & Null", "NULL"},
        {"\"a\" & Null", "a"},
        {"Null & 1", "1"},
        {"\"\" & Null", ""},
        {"7 / 2", "3.5"},
        {"7 \\ 2", "3"},
        {"7.6 \\ 2", "4"},
        {"2.5 \\ 1", "2"},
        {"7 Mod 3", "1"},
        {"-7 Mod 3", "-1"},
        {"2 ^ 3", "8.0"},
        {"1--1", "2"},
        {"1 = 1", "-1"},
        {"1 = 2", "0"},
        {"Not (1 = 2)", "-1"},
        {"(1 < 2) = True", "-1"},
        {"True Xor False", "-1"},
        {"True Xor True", "0"},
        {"Null Xor True", "NULL"},
        {"True Eqv True", "-1"},
        {"False Imp Null", "-1"},
        {"True Imp Null", "NULL"},
        {"IIf(Null, 1, 2)", "2"},
        {"\"a\" + \"b\"", "ab"},
        {"\"x\" Like \"x\"", "-1"},
        {"\"x\" Like \"y\"", "0"},
        {"Null Like \"y\"", "NULL"},
        {"#3/15/2021# + 1", "44271.0"},
        {"3 In (1, 3)", "-1"},
        {"Null Is Null", "-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(db.one(u"SELECT "_s + QString::fromUtf8(c[0]) + u" AS v"_s), QString::fromUtf8(c[1]));
    }
}

// Money lines of items 1 and 2: one on the item, one on a work line, one on a material line, one
// on the work line of item 2 and one linked to nothing.
void addMoneyLines(const Db &db)
{
    for (const char *jet : {
             "INSERT INTO Dvc (DvcID, LSts, Dt) VALUES (1, 1, #1/1/2021#)",
             "INSERT INTO Dvc (DvcID, LSts, Dt) VALUES (2, 1, #1/2/2021#)",
             "INSERT INTO DvcWrk (DvcWrkID, Dvc, Wrk) VALUES (10, 1, 50)",
             "INSERT INTO DvcWrk (DvcWrkID, Dvc, Wrk) VALUES (11, 2, 50)",
             "INSERT INTO TMCDoc (TMCDocID, Dvc) VALUES (20, 1)",
             "INSERT INTO TMCMv (TMCMvID, TMCDoc, TMC) VALUES (30, 20, 1)",
             "INSERT INTO Csh (CshID, Dvc, Dt, Amt) VALUES (100, 1, 5, 10)",
             "INSERT INTO Csh (CshID, DvcWrk, Dt, Amt) VALUES (101, 10, 4, 20)",
             "INSERT INTO Csh (CshID, TMCMv, Dt, Amt) VALUES (102, 30, 3, -30)",
             "INSERT INTO Csh (CshID, DvcWrk, Dt, Amt) VALUES (103, 11, 2, 40)",
             "INSERT INTO Csh (CshID, Dt, Amt) VALUES (104, 1, 50)",
         })
        db.run(QString::fromUtf8(jet));
}

const char *programQuery(const char *name)
{
    for (const auto &q : kProgramQueries) {
        if (QByteArray(q.name) == name)
            return q.jet;
    }
    ADD_FAILURE() << name;
    return "";
}

QStringList column(const QStringList &rows, int index)
{
    QStringList out;
    for (const QString &row : rows)
        out << row.split(u'|').value(index);
    return out;
}

TEST(JetSqlRun, NestedRightJoinsFindEveryMoneyLineOfAnItem)
{
    const Db db;
    addMoneyLines(db);
    EXPECT_EQ(column(db.run(QString::fromUtf8(programQuery("qrDvc_Csh")), {1}), 0),
              (QStringList{u"100"_s, u"101"_s, u"102"_s}));
    // qrCshAll: every line with the items of its work and material lines (CshID, WrkDvc, TMCDvc).
    QStringList all;
    for (const QString &row : db.run(QString::fromUtf8(programQuery("qrCshAll")))) {
        const QStringList cols = row.split(u'|');
        all << cols.front() + u':' + cols[cols.size() - 2] + u':' + cols.back();
    }
    EXPECT_EQ(all,
              (QStringList{u"100:NULL:NULL"_s, u"101:1:NULL"_s, u"102:NULL:1"_s, u"103:2:NULL"_s, u"104:NULL:NULL"_s}));
}

// SQLite plans a RIGHT JOIN by materialising its sides; the swapped LEFT JOIN uses the keys. A bare * keeps
// Jet's column order (the left side first), so there the join stays as written.
TEST(JetSqlTranslate, RightJoinsGoOutAsLeftJoinsUnlessABareStarListsTheColumns)
{
    const QString swapped = translate(u"SELECT Csh.*, DvcWrk.Dvc FROM TMCDoc RIGHT JOIN (DvcWrk RIGHT JOIN Csh ON "
                                      u"DvcWrk.DvcWrkID = Csh.DvcWrk) ON TMCDoc.TMCDocID = Csh.TMCMv"_s)
                                .sql;
    EXPECT_FALSE(swapped.contains(u"RIGHT JOIN"_s)) << swapped.toStdString();
    EXPECT_EQ(swapped.count(u"LEFT JOIN"_s), 2);
    EXPECT_TRUE(translate(u"SELECT * FROM DvcWrk RIGHT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk"_s)
                    .sql.contains(u"RIGHT JOIN"_s));

    const Db db;
    addMoneyLines(db);
    // Every money line once, the unmatched ones with Nulls, whichever way the join went out.
    const QString jet = u"SELECT Csh.CshID, DvcWrk.Dvc FROM DvcWrk RIGHT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk "
                        u"ORDER BY Csh.CshID"_s;
    EXPECT_EQ(db.run(jet), (QStringList{u"100|NULL"_s, u"101|1"_s, u"102|NULL"_s, u"103|2"_s, u"104|NULL"_s}));
    EXPECT_EQ(db.run(u"SELECT * FROM DvcWrk RIGHT JOIN Csh ON DvcWrk.DvcWrkID = Csh.DvcWrk ORDER BY Csh.CshID"_s)
                  .front()
                  .split(u'|')
                  .front(),
              u"NULL"_s); // DvcWrk's columns come first
}

TEST(JetSqlRun, AliasesOfLaterItemsAndXorSelectLinkedLines)
{
    const Db db;
    addMoneyLines(db);
    // qrRpt7 keeps lines linked to exactly one of a work or a material line; its work and material
    // columns use the aliases LnkWrk and LnkTMC defined at the end of the list.
    const QStringList rows = db.run(QString::fromUtf8(programQuery("qrRpt7")), {0, 100});
    EXPECT_EQ(column(rows, 11), (QStringList{u"103"_s, u"102"_s, u"101"_s}));  // by date
    EXPECT_EQ(column(rows, 1), (QStringList{u"40"_s, u"NULL"_s, u"20"_s}));    // WrkCshIn
    EXPECT_EQ(column(rows, 4), (QStringList{u"NULL"_s, u"-30"_s, u"NULL"_s})); // TMCCshOut
}

TEST(JetSqlRun, FindDialogCountsPiecesAndTakesThePhotoWorksArticle)
{
    const Db db;
    for (const char *jet : {
             "INSERT INTO Wrk (WrkID, WrkArt, UpID, IsFld) VALUES (50, 'A-1', 0, 0)",
             "INSERT INTO Wrk (WrkID, WrkArt, UpID, IsFld) VALUES (51, 'B-2', 0, 0)",
             "INSERT INTO Dvc (DvcID, LSts, RecTp, PrtQnt, Dt) VALUES (1, 1, 3, 10, 4)",
             "INSERT INTO Dvc (DvcID, LSts, RecTp, PrtQnt, PrtIn, Dt) VALUES (2, 5, 4, 3, 1, 3)",
             "INSERT INTO Dvc (DvcID, LSts, RecTp, PrtQnt, PrtIn, Dt) VALUES (3, 5, 4, 2, 1, 2)",
             "INSERT INTO Dvc (DvcID, LSts, RecTp, Dt) VALUES (4, 1, 1, 1)",
             "INSERT INTO DvcWrk (Dvc, Wrk, Foto) VALUES (1, 50, False)",
             "INSERT INTO DvcWrk (Dvc, Wrk, Foto) VALUES (1, 51, True)",
         })
        db.run(QString::fromUtf8(jet));
    const QString findPrt = QString::fromUtf8(programQuery("qrFindPrt"));
    const QStringList rows = db.run(findPrt, {u"%"_s, u"%"_s});
    EXPECT_EQ(column(rows, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    EXPECT_EQ(column(rows, 4), (QStringList{u"B-2"_s, u"NULL"_s, u"NULL"_s, u"NULL"_s})); // DvcArt
    EXPECT_EQ(column(rows, 11), (QStringList{u"5"_s, u"NULL"_s, u"NULL"_s, u"NULL"_s}));  // PrtQnt_Rmd
    EXPECT_EQ(column(db.run(findPrt, {u"%"_s, u"%B%"_s}), 0), QStringList{u"1"_s});
}

TEST(JetSqlRun, JoinedUpdateAndDeleteTouchTheTargetRowsOnly)
{
    const Db db;
    for (const char *jet : {
             "INSERT INTO DvcTp (DvcTpID, DvcTpNm) VALUES (1, 'Ring')",
             "INSERT INTO DvcTp (DvcTpID, DvcTpNm) VALUES (2, 'Chain')",
             "INSERT INTO Dvc (DvcID, LSts, DvcTp, DvcNm) VALUES (1, 1, 1, 'x')",
             "INSERT INTO Dvc (DvcID, LSts, DvcTp, DvcNm) VALUES (2, 1, 2, 'x')",
             "INSERT INTO Dvc (DvcID, LSts, DvcTp, DvcNm) VALUES (3, 1, 9, 'x')",
         })
        db.run(QString::fromUtf8(jet));
    const QString names = u"SELECT DvcID & ':' & DvcNm FROM Dvc ORDER BY DvcID"_s;
    db.run(u"UPDATE Dvc INNER JOIN DvcTp ON Dvc.DvcTp = DvcTp.DvcTpID SET Dvc.DvcNm = DvcTp.DvcTpNm "
           u"WHERE DvcTp.DvcTpID = 1"_s);
    EXPECT_EQ(db.run(names), (QStringList{u"1:Ring"_s, u"2:x"_s, u"3:x"_s}));
    db.run(u"UPDATE Dvc LEFT JOIN DvcTp ON Dvc.DvcTp = DvcTp.DvcTpID SET Dvc.DvcNm = DvcTp.DvcTpNm"_s);
    EXPECT_EQ(db.run(names), (QStringList{u"1:Ring"_s, u"2:Chain"_s, u"3:"_s}));
    db.run(u"DELETE Dvc.* FROM Dvc INNER JOIN DvcTp ON Dvc.DvcTp = DvcTp.DvcTpID WHERE DvcTp.DvcTpNm = 'chain'"_s);
    EXPECT_EQ(db.run(names), (QStringList{u"1:Ring"_s, u"3:"_s}));
}

TEST(JetSqlRun, SchemaDefaultsApply)
{
    const Db db;
    db.run(u"INSERT INTO Usr (UsrNm) VALUES ('Admin')"_s);
    db.run(u"INSERT INTO DvcWrk (Dvc, Wrk) VALUES (1, 2)"_s);
    EXPECT_EQ(db.one(u"SELECT Enabled FROM Usr"_s), u"-1"_s);
    EXPECT_EQ(db.one(u"SELECT Foto FROM DvcWrk"_s), u"0"_s);
    EXPECT_EQ(db.one(u"SELECT UsrID FROM Usr WHERE UsrNm = 'ADMIN'"_s), u"1"_s); // text compares ignore case
}

} // namespace
