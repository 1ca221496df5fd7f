#pragma once

#include "core/cfgvalues.h"
#include "platform/base/money.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace dataset {
class TConnection;
class TDataSet;
} // namespace dataset

/// What the data module needs of the main window: the four values it keeps with the item card, the
/// card's refreshes and the controls the data module's events switch. The main window implements it and
/// registers itself (`TDM::SetMainLink`); without one (tools, tests) the data module uses this base,
/// whose operations do nothing.
class TMainLink
{
public:
    virtual ~TMainLink() = default;

    bool DtlsPostOnHide = false; ///< the open card is saved when its page is hidden (the posting-all flag)
    bool WrkPrcDirty = false;    ///< material lines changed since the weight-based work price was written
    Money WghWrkQnt;             ///< grams of metal per piece of the open item
    Money WghWrkPrc;             ///< work price per gram for the item's type

    /// Saves the open item card (`TfrmMain.PostDtls`).
    virtual void PostDtls() {}
    /// Updates the card's controls for the record type and status (`TfrmMain.UpdDtlsCtrls`).
    virtual void UpdDtlsCtrls() {}
    /// Recomputes the card's totals (`TfrmMain.UpdTtl`).
    virtual void UpdTtl() {}
    /// Refreshes the sketch picture, for the current work line only or in full (`TfrmMain.UpdSkth`).
    virtual void UpdSkth(bool onlyCurrent) { (void)onlyCurrent; }

    /// The status box `lcbDocSts` is writing the person's pick into the record: a status change now is
    /// theirs (where the focus was left says nothing of who changed it).
    virtual bool DocStsBoxWriting() const { return false; }
    /// The key chosen in the record-type box `lcbRecTp`; Null when none.
    virtual QVariant RecTpBoxValue() const { return {}; }
    /// Enables or disables the record-type box, batch-count edit and UIN edit (`lcbRecTp`, `dbePrtQnt`,
    /// `dbeUIN`): the three are chosen before a new record's first save.
    virtual void SetNewRecCtrlsEnabled(bool enabled) { (void)enabled; }

    // Group-document details, shown after the timer `tmrDocDtls` on the notebook `nbDocsDtls`.
    virtual void StartDocDtlsTimer() {}
    virtual void StopDocDtlsTimer() {}
    /// Shows or hides the wait picture `imgDocDtsl_Wait`.
    virtual void ShowDocDtlsWaitImage(bool visible) { (void)visible; }
    /// The notebook shows its wait page `nbpDocsDtls_Wait`.
    virtual bool DocDtlsOnWaitPage() const { return true; }
    /// Switches the notebook to its wait page and detaches the details' date, number and client editors
    /// (`deDocsDtls_Dt`, `edDocsDtls_N`, `leDocsDtls_Clnt` with its list source) from their data.
    virtual void ShowDocDtlsWaitPage() {}
};

/// The tree reference book opened as a picker (`TfrmTreeHB.ShowTreeHB`).
struct TTreeHBArgs
{
    dataset::TConnection *Conn = nullptr;
    QString TableName;
    QString KeyField;
    QString UpField;
    QString NameField;
    QString FolderField;
    dataset::TDataSet *DataSet = nullptr;
    QStringList FieldNames;
    QStringList Captions;
    int InitialID = 0;
    QString Caption;
    int Editable = 1;
    QString ImageFolder;
    QString ClassField;
};

/// The tree reference-book window, as the data module calls it; it registers itself
/// (`TDM::SetTreeHBLink`). Without one nothing is chosen.
class TTreeHBLink
{
public:
    virtual ~TTreeHBLink() = default;
    /// The chosen record's key; 0 when nothing was chosen.
    virtual int ShowTreeHB(const TTreeHBArgs &args) = 0;
};

/// The settings the settings window shows; its controls are the program's live view of them, which other
/// code reads instead of the stores. The window fills this as its controls change (`UseFR`, `UseDMDK`:
/// ticked and enabled).
struct TLiveCfg : TCfgValues
{
};

TLiveCfg &LiveCfg();
