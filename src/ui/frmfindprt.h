#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TvemraRxDBGrid;

/// The item search dialog "Поиск изделия" over `qrFindPrt`: mode 1 picks a batch with items left (for a
/// write-off), mode 2 an item for a group document together with the status it shall get there.
class TfrmFindPrt final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmFindPrt(QWidget *parent = nullptr);
    ~TfrmFindPrt() override;

    enum TFindMode : int { fmPrt = 1, fmGrpDoc = 2 };

    /// Runs the dialog modally; `DvcID` gets the chosen row's id (empty when none), `StsOut` (when given)
    /// the status the chosen record gets in a document (0: none). QDialog::Accepted on OK; 0 for an
    /// unknown mode.
    int FindPrt(int Mode, QString &DvcID, int *StsOut);

    void btFltrClick();
    void cbOnlyAvlClick();
    void btOKClick();
    void dbgDblClick();
    void btCancelClick();
    void ApplyFindFltr();
    void FindPrtAfterScroll();

    QGroupBox *gbFltr = nullptr;
    QLabel *lbFltr = nullptr;
    QLineEdit *edFltr = nullptr;
    QToolButton *btFltr = nullptr;
    QCheckBox *cbOnlyAvl = nullptr;
    TvemraRxDBGrid *dbg = nullptr;
    QWidget *pnlBtn = nullptr;
    QLabel *lbChStsTo = nullptr;
    QComboBox *cbChStsTo = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btCancel = nullptr;

private:
    /// Widens the dialog to show every column of the grid whole.
    void fitWidthToColumns();
    void fillStatuses(std::initializer_list<int> ids, int index);

    int FindMode = 0;
    QString FindSelID;
    int ChStsToIdx = 0;
};
