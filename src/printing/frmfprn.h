#pragma once

#include "platform/base/money.h"

#include <QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class TAtolFRDrv;
namespace controls {
class DBGrid;
}
namespace dataset {
class TDataSet;
class TDataSource;
} // namespace dataset

/// The program's one driver instance; none until `ConnectFR`.
extern std::unique_ptr<TAtolFRDrv> FRDrv;
/// Sum of Amt over the receipt lines, as the print button last showed it.
extern Money ChkTotal;

/// (Re)connects `FRDrv` with the settings window's current values (`LiveCfg()`); Msg empty on success,
/// the connection then stays open.
void ConnectFR(QString &Msg);
/// Closes and destroys `FRDrv`.
void FreeFR();
/// Exactly 16 ASCII digits.
bool IsValidUIN(const QString &uin);
/// The fiscal register is switched on in the settings: the fiscal dialog's print button follows it.
/// The print dialog's `UpdateFRControls` calls this.
void SetFRInUse(bool inUse);

class TfrmFPrn;
/// Start-up, once the settings window exists: gives the settings window its connection check and fiscal
/// switch (`PrintHooks()`; the switch is taken over by the print dialog's `UpdateFRControls` when that is
/// there), switches the fiscal controls, and connects the register when it is switched on (a failure is
/// not shown: the print button reports it when used).
void StartFR();

/// The fiscal dialog of the program; null before it is made and after it is gone.
TfrmFPrn *frmFPrn();

/// "Печать чека на ФР": the receipt lines, cash or card, and the print with what follows it (money line,
/// issued status, the state-register dialog).
class TfrmFPrn final : public QDialog
{
    Q_OBJECT

public:
    /// `lines` is the receipt lines table the grid shows; it must outlive the dialog.
    explicit TfrmFPrn(dataset::TDataSet &lines, QWidget *parent = nullptr);
    ~TfrmFPrn() override;

    /// Stores the receipt's settings and shows the dialog modally.
    void Execute(int taxSys, int taxTp, int payDir);
    void UpdatePrnButton();

    /// Called after a money line was added to an open money grid: the main window moves the grid to
    /// its "Сумма" column.
    std::function<void()> MoneyLineAdded;

    controls::DBGrid *dbg = nullptr;
    QGroupBox *rgPayTp = nullptr;
    QCheckBox *cbToManyTab = nullptr;
    QCheckBox *cbSetIssued = nullptr;
    QCheckBox *cbDMDK = nullptr;
    QPushButton *btPrn = nullptr;

    int FTaxSys = -1;
    int FTaxTp = -1;
    int FPayDir = 0;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void rgPayTpClick();
    void btPrnClick();
    int payTpIndex() const;
    /// Records the printed receipt in the item; texts of what could not be recorded.
    QString recordReceipt();

    dataset::TDataSet &m_lines;
    std::unique_ptr<dataset::TDataSource> m_ds;
    QButtonGroup *m_payTp = nullptr;
};
