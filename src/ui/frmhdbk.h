#pragma once

#include "ui/quickfind.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;
class TvemraDBLookupEdit;

namespace controls {
class DBGrid;
}
namespace dataset {
class TDataSet;
class TDataSource;
}
namespace ini {
class IniStore;
}

/// The parameters of one call (`THdBkShowInfo`).
struct THdBkShowInfo
{
    QStringList FieldNames;
    QString PickKeyField;
    QString KeyField;
    ini::IniStore *IniFile = nullptr;
    QString IniSection;
    QString IconField;
    int IconCol = -1;
    bool Picked = false;
};

/// The flat reference book: any table of the data module in a grid, with add and delete buttons and a
/// quick-find box over a column the user chooses; in pick mode OK and Cancel return the chosen record's
/// key. Created once and reused; every call rebuilds the columns and rebinds the grid; always modal.
class TfrmHdBk final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmHdBk(QWidget *parent = nullptr);
    ~TfrmHdBk() override;

    /// Shows `DataSet` with the columns `FieldNames` titled `Captions` (one each, in order). With
    /// `PickKeyField` the window picks: the result is that column of the record confirmed with OK or a
    /// double click. The result is 0 in every other case (browse mode, Cancel, a Null key).
    QVariant ShowHdBk(dataset::TDataSet *DataSet, const QStringList &FieldNames, const QStringList &Captions,
                      const QString &Caption, const QString &KeyField, const QString &PickKeyField = {},
                      ini::IniStore *IniFile = nullptr, const QString &IniSection = {}, const QString &IconField = {},
                      bool ShowExport = false);

    /// Called with stage 0 just before and 1 just after the modal run.
    std::function<void(TfrmHdBk &, int stage)> OnShowStage;

    /// Writes the grid's visible columns to a CSV file (UTF-8 with a byte-order mark, ";" between
    /// values). Throws std::runtime_error with the reason when the file cannot be written.
    static void ExportGrid(const controls::DBGrid &grid, const QString &fileName);

    QWidget *ToolBar1;
    QToolButton *btAdd;
    QFrame *tbSpr1;
    QToolButton *btDel;
    QFrame *tbSpr2;
    QToolButton *btExport;
    QFrame *tbSpr3;
    QWidget *pnlFind;
    QLabel *lbFind;
    QLabel *lbFind1;
    TvemraDBLookupEdit *lcbHdBkFind;
    controls::DBGrid *dbg;
    QWidget *pnlBtn;
    QPushButton *btOk;
    QPushButton *btCancel;
    QMenu *pmFind;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pmFindItemClick(int tag);
    void lcbHdBkFindClosePopup();
    void btAddClick();
    void btDelClick();
    void btExportClick();
    void dbgDblClick(const QModelIndex &index);
    void btOkClick();
    void iconColumnEdit();
    void drawIconCell(QPainter &painter, const QRect &rect, int column);
    void FormActivate();
    void FormClose();

    std::unique_ptr<dataset::TDataSource> DtSourc;
    std::unique_ptr<dataset::TDataSource> ds_lcb;
    THdBkShowInfo m_info;
    TQuickFindTarget m_find;
    QString m_findField;
};
