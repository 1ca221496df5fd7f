#pragma once

#include "core/cfgvalues.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace dataset {
class TDataSet;
}
namespace controls {
class DBEdit;
class DBGrid;
} // namespace controls

/// The settings window "Настройки": the shared settings, this user's settings, the receipt counter and the
/// services' tax settings. Made when first opened and kept until the end; its controls are the program's
/// live view of the settings (mirrored in `LiveCfg()` as they change; `LoadLiveCfg` fills it before the
/// window exists). Opening re-reads the shared settings from the database; closing, however it is closed,
/// writes both stores.
class TfrmCfg final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCfg(QWidget *parent = nullptr);
    ~TfrmCfg() override;

    QListWidget *lbCfgPage;
    QStackedWidget *nb;
    QWidget *nbpOther;
    QWidget *nbpFR;
    QWidget *nbpDMDK;

    controls::DBEdit *edNextDocN;
    QLineEdit *edDocNFmt;
    QLineEdit *edDocNCharCnt;
    QCheckBox *cbNotShowZeroWrk;
    QCheckBox *cbWrkPrcOnWgh;
    QLabel *lbWrkPrcOnWgh;
    QDoubleSpinBox *edWrkPrcOnWgh;
    QLabel *lbWrkPrcOnWgh2;
    QPushButton *btDesignReport;

    QCheckBox *cbUseFR;
    QComboBox *lcbFRMdl;
    QSpinBox *seFRPort;
    QComboBox *lcbFRPSpd;
    QPushButton *btFRChkCon;
    QLabel *lbFRChkCon;
    QComboBox *lcbTaxSysDflt;
    QComboBox *lcbTaxTpDflt;
    controls::DBGrid *dbgTaxSys;

    QCheckBox *cbUseDMDK;
    QLineEdit *edTMDMDK_Adr;
    QSpinBox *seTMDMDK_Port;

    /// The values the controls show now.
    TCfgValues Values() const;

    void lbCfgPageClick();
    void cbWrkPrcOnWghChange();
    void cbUseFRClick();
    void btFRChkConClick();
    void btDesignReportClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void buildOther();
    void buildFR();
    void buildDMDK();
    /// Shows the shared settings, the digit count and the state-register address.
    void showLoaded(const TCfgValues &v);
    static void fillLookup(QComboBox *box, dataset::TDataSet &list, const QString &key, const QString &name);
    void syncLive();
};

/// The settings window once it exists; null before.
TfrmCfg *frmCfg();
/// The settings window, made over `parent` when first asked for and kept by the start-up; null when
/// nothing keeps windows.
TfrmCfg *CfgOnUse(QWidget *parent);
/// Fills `LiveCfg()` from both stores as the settings window's controls would show them, so readers have
/// the settings before the window is made. The shared settings are read again from the database first; a
/// failed read shows its box over `parent`, and the settings as last read stand.
void LoadLiveCfg(QWidget *parent);
