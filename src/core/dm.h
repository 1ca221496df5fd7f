#pragma once

#include "core/hzquery.h"
#include "core/hztable.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memtable.h"
#include "platform/dataset/readonlyquery.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class Money;

namespace dbc {
class TUpdateSQL;
}

/// The data module of gmr: the one connection `DB`, a dataset for every table of the schema, the detail
/// queries of the item open in the list, the cash and group-document queries, the in-memory lookup tables
/// and the data sources the windows bind to. Editable datasets are `THZQuery`/`THZTable`, which report a
/// refused write themselves. Main thread only.
class TDM final
{
public:
    TDM();
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    /// Fills the in-memory lookup tables and sets the list's parameters so that it shows every record.
    /// Runs once from the constructor.
    void DataModuleCreate();

    /// (Re)connects to the database in the program folder, opens the reference tables and the list and
    /// checks the schema version. On failure the box with the reason is shown and `Terminate(0)` is
    /// called; false then (when `Terminate` returns, as it does in tests).
    bool OpenDB();
    /// Disconnects; every dataset on `DB` closes.
    void CloseDB();

    /// Posts `dataSet` when it is open and being edited or inserted.
    static void PostIfEdit(dataset::TDataSet &dataSet);
    /// Cancels the edit or insert of `dataSet` when it is open and being edited or inserted.
    static void CancelIfEdit(dataset::TDataSet &dataSet);
    static void PostDS(dataset::TDataSet &dataSet) { PostIfEdit(dataSet); }

    // Null-safe conversions; each throws dbc::DbError for a value that does not convert.
    static Money VarToCurr(const QVariant &value);
    static int VarToID(const QVariant &value);
    static QString VarToStrDef(const QVariant &value);
    static double VarToFloatDef(const QVariant &value);

    /// Fills `SharedIni` from `Cfg.Data`, re-reading `tbCfg` first when asked.
    void LoadCfg(bool Refresh);
    /// Writes `SharedIni` into `Cfg.Data`; nothing while `DB` is not connected.
    void SaveCfg();

    /// Appends the material class root folders that `tbTMC` lacks.
    void ChkTMCCls();

    /// The scrambled database password setting (see `DecodeStr`); by default [DB] Pwd of `LocalIni`.
    std::function<QString()> PasswordSetting;
    /// Ends the program after a failed opening; by default the process exits with the code.
    std::function<void(int exitCode)> Terminate;

    dataset::TConnection DB;

    // In-memory lookup tables; declared before the datasets that look up into them, so they outlive them.
    dataset::TMemTable tbFRTaxSys{QStringLiteral("tbFRTaxSys")};
    dataset::TMemTable tbFRTaxTp{QStringLiteral("tbFRTaxTp")};
    dataset::TMemTable tbRecTp{QStringLiteral("tbRecTp")};

    THZTable tbSelf{QStringLiteral("tbSelf")};
    THZQuery tbClnt{QStringLiteral("tbClnt")};
    THZTable tbDvcTp{QStringLiteral("tbDvcTp")};
    THZTable tbBrnd{QStringLiteral("tbBrnd")};
    THZTable tbUnt{QStringLiteral("tbUnt")};
    THZTable tbTMC{QStringLiteral("tbTMC")};
    THZTable tbWrk{QStringLiteral("tbWrk")};
    THZTable tbSts{QStringLiteral("tbSts")};
    THZTable tbServTp{QStringLiteral("tbServTp")};
    THZTable tbCfg{QStringLiteral("tbCfg")};
    THZTable tbUsr{QStringLiteral("tbUsr")};
    THZTable tbADt{QStringLiteral("tbADt")};
    THZTable tbPrcTMC{QStringLiteral("tbPrcTMC")};
    THZTable tbPrcWrk{QStringLiteral("tbPrcWrk")};

    THZQuery qrLst{QStringLiteral("qrLst")};
    THZQuery qrDvc_TMCDoc{QStringLiteral("qrDvc_TMCDoc")};
    THZQuery qrDvc_TMCMv{QStringLiteral("qrDvc_TMCMv")};
    THZQuery qrDvc_Wrk{QStringLiteral("qrDvc_Wrk")};
    THZQuery qrDvc_Csh{QStringLiteral("qrDvc_Csh")};
    THZQuery qrDvc_ADt{QStringLiteral("qrDvc_ADt")};
    dataset::TReadOnlyQuery qrCshAll_Dvc{QStringLiteral("qrCshAll_Dvc")};
    THZQuery qrCshAll{QStringLiteral("qrCshAll")};
    THZQuery qrGrpDoc{QStringLiteral("qrGrpDoc")};
    THZQuery qrGrpDocRec{QStringLiteral("qrGrpDocRec")};
    dataset::TReadOnlyQuery qrChkGrpDocRecExist{QStringLiteral("qrChkGrpDocRecExist")};
    dataset::TReadOnlyQuery qrDocInGrpDoc{QStringLiteral("qrDocInGrpDoc")};
    dataset::TReadOnlyQuery qrStsDtls{QStringLiteral("qrStsDtls")};
    dataset::TReadOnlyQuery qrFindPrt{QStringLiteral("qrFindPrt")};
    THZQuery qrDBInfo{QStringLiteral("qrDBInfo")};
    dataset::TReadOnlyQuery qrAuth{QStringLiteral("qrAuth")};
    dataset::TReadOnlyQuery qrCurrUsrSthPrm{QStringLiteral("qrCurrUsrSthPrm")};

    std::shared_ptr<dbc::TUpdateSQL> usDvc_Csh;
    std::shared_ptr<dbc::TUpdateSQL> usCshAll;
    std::shared_ptr<dbc::TUpdateSQL> usGrpDocRec;

    dataset::TDataSource dsLst{&qrLst};
    dataset::TDataSource dsClnt{&tbClnt};
    dataset::TDataSource dsDvcTp{&tbDvcTp};
    dataset::TDataSource dsBrnd{&tbBrnd};
    dataset::TDataSource dsTMC{&tbTMC};
    dataset::TDataSource dsSts{&tbSts};
    dataset::TDataSource dsServTp{&tbServTp};
    dataset::TDataSource dsCfg{&tbCfg};
    dataset::TDataSource dsUsr{&tbUsr};
    dataset::TDataSource dsADt{&tbADt};
    dataset::TDataSource dsPrcTMC{&tbPrcTMC};
    dataset::TDataSource dsPrcWrk{&tbPrcWrk};
    dataset::TDataSource dsDvc_TMCDoc{&qrDvc_TMCDoc};
    dataset::TDataSource dsDvc_TMCMv{&qrDvc_TMCMv};
    dataset::TDataSource dsDvc_Wrk{&qrDvc_Wrk};
    dataset::TDataSource dsDvc_Csh{&qrDvc_Csh};
    dataset::TDataSource dsDvc_ADt{&qrDvc_ADt};
    dataset::TDataSource dsCshAll{&qrCshAll};
    dataset::TDataSource dsGrpDoc{&qrGrpDoc};
    dataset::TDataSource dsGrpDocRec{&qrGrpDocRec};
    dataset::TDataSource dsStsDtls{&qrStsDtls};
    dataset::TDataSource dsFindPrt{&qrFindPrt};
    dataset::TDataSource dsRecTp{&tbRecTp};
    dataset::TDataSource dsFRTaxSys{&tbFRTaxSys};
    dataset::TDataSource dsFRTaxTp{&tbFRTaxTp};

    // Event handlers the data module wires itself.
    void tbSelfBeforeDelete(dataset::TDataSet &DataSet);
    void qrCshAllBeforeOpen(dataset::TDataSet &DataSet);
    void qrCshAllAfterClose(dataset::TDataSet &DataSet);

private:
    void setupConnection();
    void setupTables();
    void setupQueries();
    void setupFields();
    void failOpen(const QString &text, bool versionMismatch);
};

/// The program's data module; installed by its owner at start-up.
TDM &DM();
/// Makes `dm` (not owned; null: none) the answer of `DM()`; returns the previous one.
TDM *installDM(TDM *dm);
