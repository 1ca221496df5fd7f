#pragma once

#include "printing/rptcnd.h"

#include <QDialog>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class TvemraDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;
class TvemraDBCheckListMemo_List;
namespace controls {
class DBLookupComboBox;
}

/// The print dialog "Печать": the twelve reports, their conditions and the fiscal shift buttons. It does
/// no report work: the preview button snapshots the conditions (`Cnd`) and runs the report data
/// module's builder (`RDM().ShowRpt`). Created once; keeps its choices between openings.
class TfrmPrn final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrn(QWidget *parent = nullptr);
    ~TfrmPrn() override;

    /// Which items the context offers: the main window shows its group-documents page, and the status
    /// `LSts` of the current item (Null as 0).
    void FormShow(bool docsPageShown, int itemSts);
    void rgRptClick();
    void cbRpt4_ServChange();
    void btPreviewClick();
    void btFROpenSessionClick();
    void btFRCloseSessionClick();

    /// The conditions as the builders read them.
    TRptCnd Cnd() const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool ItemEnabled(int index) const;

    QGroupBox *rgRpt;
    std::vector<QRadioButton *> rgRptItems;
    QWidget *pnlBtn;
    QPushButton *btPreview;
    QGroupBox *gpCnd;
    QGroupBox *gbPrd;
    TvemraDateEdit *deFDt;
    QLabel *lbPrd;
    TvemraDateEdit *deLDt;
    QStackedWidget *pc;
    QWidget *tsTMCJrn, *tsOrd, *tsFR, *tsCsh, *tsRpt12;
    QRadioButton *rbRpt2_M, *rbRpt2_S, *rbRpt2_P;
    QRadioButton *rbRpt1_OnBlank, *rbRpt1_Blank, *rbRpt1_All;
    QPushButton *btFROpenSession, *btFRCloseSession;
    QCheckBox *cbRpt4_Serv;
    controls::DBLookupComboBox *lcbRpt4_Serv;
    QLabel *lbRpt12_Serv;
    controls::DBLookupComboBox *lcbRpt12_Serv;
    QGroupBox *gbRpt12_Sts;
    TvemraDBCheckListMemo_List *StsChkLst;

private:
    QGroupBox *buildReportList();
    QGroupBox *buildConditions();
    void buildConditionPages();
    QWidget *buildButtons();
    void bindServiceBoxes();
    void connectWidgets();
    void FormCreate();
    void runShiftOp(const std::function<QString()> &op);

    QButtonGroup *m_group;
};

/// Switches the fiscal shift buttons of the print dialog and whatever else registered with
/// `OnFRInUseChanged`; `FRInUse()` keeps the value.
void UpdateFRControls(bool useFR);
bool FRInUse();
/// Listeners of `UpdateFRControls` (the fiscal receipt dialog's print button).
std::vector<std::function<void(bool)>> &OnFRInUseChanged();

/// The fiscal shift operations of the print dialog's buttons: the driver's or the wrapper's message, empty
/// when it went well. The fiscal part installs them; without them the register counts as never connected.
struct TFRShiftOps
{
    std::function<QString()> Open;
    std::function<QString()> Close;
};
TFRShiftOps &FRShiftOps();

/// Fills the hooks the settings window calls (`PrintHooks()`): the report designer and the switch of the
/// fiscal buttons from the live "use the fiscal register" setting. Called at start-up.
void InstallPrintHooks();

/// The one print dialog: the first one made (when the print command is first used, by the window
/// registry that owns it).
TfrmPrn &frmPrn();
/// Opens the print dialog modally over `parent` for the context given (see `TfrmPrn::FormShow`).
void ShowPrnDlg(QWidget *parent, bool docsPageShown);
