#pragma once

#include "core/hzquery.h"
#include "core/hztable.h"
#include "core/itemrules.h"
#include "core/mainlink.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fieldref.h"
#include "platform/dataset/memtable.h"
#include "platform/dataset/readonlyquery.h"

#include "platform/base/money.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace dataset {
class TField;
}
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
    /// checks the schema version. On failure the box with the reason is shown and `Terminate(1)` is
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

    // ---- item rules ----

    /// Registers the main window (not owned; null: none, the data module then works on its own).
    void SetMainLink(TMainLink *link);
    TMainLink &MainLink() const { return *m_mainLink; }
    /// Registers the tree reference-book window (not owned; null: none).
    void SetTreeHBLink(TTreeHBLink *link) { m_treeHBLink = link; }
    TTreeHBLink *TreeHBLink() const { return m_treeHBLink; }
    /// The tree reference book of materials (`TMC`, `tbTMC`) as every caller opens it; InitialID < 0 browses.
    TTreeHBArgs MatTreeHBArgs(int InitialID);
    /// The tree reference book of works (`Wrk`, `tbWrk`).
    TTreeHBArgs WrkTreeHBArgs(int InitialID);

    /// Who asks for the status rules.
    enum class TStsSender { StsField, StsBox, RecTpBox, Other };

    /// The next receipt number from the shared counter, which it advances; two computers never get the
    /// same counter value. Throws dbc::DbError when the database cannot be reached.
    QString GetNextDocN();
    /// Takes the value of the receipt counter `Cfg.DocCntr` of row `CfgID` (Null reads 1) and stores the
    /// next one, atomically against other connections to the file. Throws dbc::DbError.
    static qint64 TakeDocCounter(dataset::TConnection &connection, const QVariant &CfgID);
    /// `Dvc.RecTp` of the current `qrLst` row; 0 when the list is closed or empty or the value is Null.
    int GetRecTp() const;
    /// Applies what the current status means for the record type: the issue date and the material lines.
    void ApplyStsRules(TStsSender sender);
    /// Sets the status of the current item (the rules run through the field's change event); ids outside
    /// 1 to 6 are ignored.
    void SetSts(int sts);
    /// Writes the quantity and/or price into every work line that differs; clears `WrkPrcDirty`.
    void SetWrkQntPrc(std::optional<Money> qnt, std::optional<Money> prc);
    /// `balanceMatOut` over a material line's field values (Null reads 0); writes the four back.
    static void BalanceMatOut(int mode, const QVariant &IBQnt, QVariant &Loss, QVariant &BQnt, QVariant &InArt,
                              QVariant &Rmd);
    static Money CalcLoss(const QVariant &IBQnt, const QVariant &BQnt, const QVariant &InArt, const QVariant &Loss);

    /// A quantity of a material in its base unit, the gram (BQnt: base quantity), as `ToBaseQnt` finds it.
    struct TBaseQnt
    {
        bool Found = false; ///< the material is in `tbTMC`
        int Cls = clsNone;  ///< its class (unset when not found)
        QString BUntNm;     ///< "грамм"; "?" when not found
        double BQnt = 0;    ///< grams; -1 when it does not convert; 0 when not found
        QString QntText;    ///< grams as "#0.00 грамм"; "?" when not found
        QString UntNm;      ///< the material's unit name; "?" when not found
    };
    /// Reads `tbTMC` through its key index: the cursor stays, the filter plays no part.
    TBaseQnt ToBaseQnt(const QVariant &TMC, const QVariant &Qnt);
    /// Units of `BQnt` grams of the material: -1 when it does not convert; 0 when it is not found.
    double FromBaseQnt(const QVariant &TMC, double BQnt);
    /// Writes `ToBaseQnt`'s results into the given fields (any may be null).
    void FillQntFields(const QVariant &TMC, const QVariant &Qnt, dataset::TField *ClsFld, dataset::TField *BUntFld,
                       dataset::TField *BQntFld, dataset::TField *QntTxtFld, dataset::TField *UntFld);
    /// The material's class (`TTMCCls`), inherited from its folders.
    int TMCCls(int TMC);

    /// Purchase and sale price of a material for an item type, else its own; 0 when unknown.
    void GetTMCPrc(int TMC, const QVariant &DvcTp, Money &PrcIn, Money &PrcOut);
    /// The price of a work: with the weight-based work price, the item type's price per gram (else the
    /// default); otherwise the work's own price.
    Money GetWrkPrc(int Wrk, int DvcTp);
    static Money TaxOfAmnt(Money amount, double rate) { return taxOfAmnt(amount, rate); }
    /// The tax rate of a service type in percent; 0 when unknown.
    double GetServTaxRate(int ServTp);
    static TCshLnk GetCshLnkKind(const QVariant &Dvc, const QVariant &TMCMv, const QVariant &DvcWrk)
    {
        return cshLnkKind(Dvc, TMCMv, DvcWrk);
    }
    /// Saves the open card through the main window, then the cash desk and group documents. Each post
    /// first asks the controls for what they hold; one that cannot write it (an unreadable date) has said
    /// so, and its `dataset::Abort` stops the save there.
    void PostAll();
    /// Asks the controls of every dataset `PostAll` saves to write what they hold into the record, without
    /// posting: a command about to leave what is shown asks first. Throws as `PostAll` does.
    void WritePending();
    /// Closing's save, which nothing may stop: every part `PostAll` saves is tried on its own (a refusal or
    /// an error shows its box over `parent`); returns what was left unsaved, named for the person.
    QStringList PostAllAtClose(QWidget *parent);

    /// The scrambled database password setting (see `DecodeStr`); by default [DB] Pwd of `LocalIni`.
    std::function<QString()> PasswordSetting;
    /// Ends the program after a failed opening; by default the process exits with the code.
    std::function<void(int exitCode)> Terminate;

    dataset::TConnection DB;

    // In-memory lookup tables; declared before the datasets that look up into them, so they outlive them.
    /// Taxation systems 0 to 5, as the fiscal register numbers them.
    dataset::TMemTable tbFRTaxSys{QStringLiteral("tbFRTaxSys")};
    /// VAT rates 0 to 7 of the fiscal register.
    dataset::TMemTable tbFRTaxTp{QStringLiteral("tbFRTaxTp")};
    /// The four record types of an item (`rtRcpt` ... `rtPrtOut`).
    dataset::TMemTable tbRecTp{QStringLiteral("tbRecTp")};

    /// The workshop's own company: the one `Clnt` row flagged slf; never inserted or deleted.
    THZTable tbSelf{QStringLiteral("tbSelf")};
    /// Clients (`Clnt` rows not flagged slf), by name.
    THZQuery tbClnt{QStringLiteral("tbClnt")};
    /// Item types.
    THZTable tbDvcTp{QStringLiteral("tbDvcTp")};
    /// Makers.
    THZTable tbBrnd{QStringLiteral("tbBrnd")};
    /// Units of measure.
    THZTable tbUnt{QStringLiteral("tbUnt")};
    /// Materials: the tree of metals, stones and finished items.
    THZTable tbTMC{QStringLiteral("tbTMC")};
    /// Works: the tree of works with their list prices.
    THZTable tbWrk{QStringLiteral("tbWrk")};
    /// Status names 1 to 6.
    THZTable tbSts{QStringLiteral("tbSts")};
    /// Service types with their taxation system and VAT rate.
    THZTable tbServTp{QStringLiteral("tbServTp")};
    /// Shared settings (`SharedIni` text) and the receipt counter `DocCntr`.
    THZTable tbCfg{QStringLiteral("tbCfg")};
    /// Users, their password hashes and rights.
    THZTable tbUsr{QStringLiteral("tbUsr")};
    /// Kinds of other data an item can carry.
    THZTable tbADt{QStringLiteral("tbADt")};
    /// Material prices per item type.
    THZTable tbPrcTMC{QStringLiteral("tbPrcTMC")};
    /// Work prices per item type (price per gram with the weight-based work price).
    THZTable tbPrcWrk{QStringLiteral("tbPrcWrk")};

    /// The item list of the main window (`Dvc`), filtered by `TLstFltr`; the card edits its current row.
    THZQuery qrLst{QStringLiteral("qrLst")};
    /// The material document of the current item (one at most).
    THZQuery qrDvc_TMCDoc{QStringLiteral("qrDvc_TMCDoc")};
    /// The material lines of the current item.
    THZQuery qrDvc_TMCMv{QStringLiteral("qrDvc_TMCMv")};
    /// The work lines of the current item.
    THZQuery qrDvc_Wrk{QStringLiteral("qrDvc_Wrk")};
    /// The money lines of the current item, its material lines and its work lines.
    THZQuery qrDvc_Csh{QStringLiteral("qrDvc_Csh")};
    /// The other-data lines of the current item.
    THZQuery qrDvc_ADt{QStringLiteral("qrDvc_ADt")};
    /// Every item, for the cash desk's link texts; open while `qrCshAll` is.
    dataset::TReadOnlyQuery qrCshAll_Dvc{QStringLiteral("qrCshAll_Dvc")};
    /// The cash desk: every money line, newest first.
    THZQuery qrCshAll{QStringLiteral("qrCshAll")};
    /// Group documents, newest first.
    THZQuery qrGrpDoc{QStringLiteral("qrGrpDoc")};
    /// The lines (items) of the current group document.
    THZQuery qrGrpDocRec{QStringLiteral("qrGrpDocRec")};
    /// The write-offs of a batch that a group document holds with a given status.
    dataset::TReadOnlyQuery qrChkGrpDocRecExist{QStringLiteral("qrChkGrpDocRecExist")};
    /// The group documents that hold the current item.
    dataset::TReadOnlyQuery qrDocInGrpDoc{QStringLiteral("qrDocInGrpDoc")};
    /// The statuses the card offers for the current record type.
    dataset::TReadOnlyQuery qrStsDtls{QStringLiteral("qrStsDtls")};
    /// Items for the search dialog, with a batch's pieces received, written off and left.
    dataset::TReadOnlyQuery qrFindPrt{QStringLiteral("qrFindPrt")};
    /// The schema version row and the cached update-check answer.
    THZQuery qrDBInfo{QStringLiteral("qrDBInfo")};
    /// The enabled users of a name, for the login check.
    dataset::TReadOnlyQuery qrAuth{QStringLiteral("qrAuth")};
    /// Extra rights of a user (kept with the schema, not opened).
    dataset::TReadOnlyQuery qrCurrUsrSthPrm{QStringLiteral("qrCurrUsrSthPrm")};

    /// Statements that write `qrDvc_Csh` rows (the query is a join).
    std::shared_ptr<dbc::TUpdateSQL> usDvc_Csh;
    /// The same for `qrCshAll`.
    std::shared_ptr<dbc::TUpdateSQL> usCshAll;
    /// Statements that write and re-read `qrGrpDocRec` rows.
    std::shared_ptr<dbc::TUpdateSQL> usGrpDocRec;

    // Data sources the windows bind to: "ds" + the dataset's name after its prefix.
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

    // Event handlers; the data module wires them to its datasets.
    void tbSelfBeforeDelete(dataset::TDataSet &DataSet);
    void tbClntAfterInsert(dataset::TDataSet &DataSet);
    void tbPrcTMCAfterInsert(dataset::TDataSet &DataSet);
    void tbPrcTMCCalcFields(dataset::TDataSet &DataSet);
    void tbUsrAfterInsert(dataset::TDataSet &DataSet);
    void tbUsrBeforePost(dataset::TDataSet &DataSet);
    void tbUsrBeforeDelete(dataset::TDataSet &DataSet);
    void qrLstAfterInsert(dataset::TDataSet &DataSet);
    void qrLstBeforePost(dataset::TDataSet &DataSet);
    void qrLstAfterPost(dataset::TDataSet &DataSet);
    void qrLst_LStsChange(dataset::TField &Sender);
    void qrLst_ODtChange(dataset::TField &Sender);
    void qrDvc_TMCMvAfterPost(dataset::TDataSet &DataSet);
    void qrDvc_TMCMvCalcFields(dataset::TDataSet &DataSet);
    void qrDvc_TMCMvMatOutFieldChange(dataset::TField &Sender);
    void qrDvc_TMCMvIBQntChange(dataset::TField &Sender);
    void qrDvc_TMCMvIQntChange(dataset::TField &Sender);
    void qrDvc_TMCMvQntChange(dataset::TField &Sender);
    void qrDvc_WrkAfterDelete(dataset::TDataSet &DataSet);
    void qrDvc_WrkCalcFields(dataset::TDataSet &DataSet);
    void qrDvc_WrkFotoChange(dataset::TField &Sender);
    void qrDvc_WrkWrkChange(dataset::TField &Sender);
    void qrDvc_CshAfterInsert(dataset::TDataSet &DataSet);
    void qrDvc_CshCalcFields(dataset::TDataSet &DataSet);
    void qrCshAllBeforeOpen(dataset::TDataSet &DataSet);
    void qrCshAllAfterClose(dataset::TDataSet &DataSet);
    void qrCshAllAfterInsert(dataset::TDataSet &DataSet);
    void qrCshAllCalcFields(dataset::TDataSet &DataSet);
    void qrGrpDocAfterInsert(dataset::TDataSet &DataSet);
    void qrGrpDocAfterScroll(dataset::TDataSet &DataSet);
    /// Also called by the main window with no dataset.
    void qrGrpDocBeforeScroll(dataset::TDataSet *DataSet);
    void qrGrpDocAfterDelete(dataset::TDataSet &DataSet);

private:
    /// One part of `PostAll`: its post and its name for the person.
    struct TSavePart
    {
        std::function<void()> post;
        std::function<QString()> name;
    };
    std::vector<TSavePart> saveParts();
    static bool editing(const dataset::TDataSet &dataSet);
    /// The clock's date at midnight.
    static QDateTime today();
    void setupEvents();
    /// Edits and posts every material line through `change` (the status rules' line pass).
    void processMatLines(const std::function<void()> &change);
    qint64 takeDocCounter();
    /// A handed-in quantity was typed in units or grams: the other one takes `converted` quietly (unless it
    /// does not convert), and a receipt's line issues what was handed in when nothing is issued yet.
    void handedInChanged(dataset::TField &typed, double converted, const QString &otherUnit, const QString &issued);
    void setupConnection();
    void setupTables();
    void setupQueries();
    void setupFields();
    void failOpen(const QString &text, bool versionMismatch);

    TMainLink m_noMainLink;
    TMainLink *m_mainLink = &m_noMainLink;
    TTreeHBLink *m_treeHBLink = nullptr;
    /// "Квитанция № N от Dt" by item key while the cash desk's copy of the items is open: an item's money,
    /// work and material lines all name it.
    QHash<qint64, QString> m_receiptTexts;
    // The fields the calculated-field handlers read and write for every row, found once per field list; one
    // set per dataset, so a reference never goes back and forth between two of them.
    struct TPrcTMCFields
    {
        dataset::TFieldRef TMC{u"TMC"}, clcFullTMCNm{u"clcFullTMCNm"};
    } m_prcTMCFields;
    struct TMatLineFields
    {
        dataset::TFieldRef TMC{u"TMC"}, Qnt{u"Qnt"}, PrcOut{u"PrcOut"}, IBQnt{u"IBQnt"}, BQnt{u"BQnt"}, InArt{u"InArt"},
            Loss{u"Loss"};
        dataset::TFieldRef clcAmnt{u"clcAmnt"}, clcFullTMCNm{u"clcFullTMCNm"}, clcTMCCls{u"clcTMCCls"},
            clcBUntNm{u"clcBUntNm"}, clcUntNm{u"clcUntNm"}, clcLoss{u"clcLoss"};
    } m_matLineFields;
    struct TWrkLineFields
    {
        dataset::TFieldRef Qnt{u"Qnt"}, Prc{u"Prc"}, clcAmnt{u"clcAmnt"};
    } m_wrkLineFields;
    struct TCshLineFields
    {
        dataset::TFieldRef Dvc{u"Dvc"}, TMCMv{u"TMCMv"}, DvcWrk{u"DvcWrk"}, clcLnk{u"clcLnk"};
    } m_cshLineFields;
    struct TCshAllFields
    {
        dataset::TFieldRef Dvc{u"Dvc"}, TMCDvc{u"TMCDvc"}, WrkDvc{u"WrkDvc"}, clcLnk{u"clcLnk"};
    } m_cshAllFields;
};

/// The program's data module; installed by its owner at start-up.
TDM &DM();
/// Makes `dm` (not owned; null: none) the answer of `DM()`; returns the previous one.
TDM *installDM(TDM *dm);
