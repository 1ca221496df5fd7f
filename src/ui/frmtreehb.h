#pragma once

#include "core/mainlink.h"
#include "platform/dataset/event.h"
#include "ui/quickfind.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TframDBImg;
class TvemraDBLookupEdit;
class TvemraRxDBGrid;

namespace dataset {
class TDataSet;
class TDataSource;
class TReadOnlyQuery;
}
namespace ini {
class IniStore;
}

/// One call of the tree reference book: what the data module's pickers give, and the rest.
struct TTreeHBCall : TTreeHBArgs
{
    int *ChangedOut = nullptr; ///< 1 after the call when a folder was renamed or a row posted or deleted
    ini::IniStore *IniFile = nullptr;
    QString IniSection;
    int *CurIDOut = nullptr; ///< the current record's key when the window closes
    /// The add-to-document button: (values, 0) for the current element.
    std::function<void(const QVariant &, int)> Callback;
    bool PicInBlob = false; ///< ImageFolder names the blob column of the pictures
};

/// The tree reference book: the folders of a self-referencing table (works, materials) in a tree, the
/// elements and sub-folders of the selected folder in a grid, the picture of the current record on the
/// right. It edits the elements, manages the folders from the tree's menu, moves rows dropped on a folder,
/// and in pick mode returns the key of the element picked. Created once and reused; always modal.
///
/// For the call it replaces the dataset's events with its own hooks (which call the dataset's own ones)
/// and filters the dataset by the selected folder; the picture frame binds on top of the hooks. Closing
/// unbinds the frame first and then gives the dataset back its events, filter and filtered flag.
class TfrmTreeHB final : public QDialog, public TTreeHBLink
{
    Q_OBJECT

public:
    explicit TfrmTreeHB(QWidget *parent = nullptr);
    ~TfrmTreeHB() override;

    /// Pick mode (InitialID ≥ 0): the key of the element picked, 0 when none. Browse mode: -1.
    int ShowTreeHB(const TTreeHBCall &call);
    /// The data module's pickers: the element picked, 0 when none.
    int ShowTreeHB(const TTreeHBArgs &args) override;

    /// Loads the folder tree again from the table (during a call: the window does it on opening and after
    /// a folder moves); the root "Все" is selected afterwards.
    void LoadTree();

    /// Deepest folder level shown and copied below the root.
    static constexpr int kMaxDepth = 100;

    QTreeWidget *tv;
    QSplitter *spltr;
    QWidget *pnldbg;
    QWidget *tb;
    QToolButton *btAdd;
    QToolButton *btDel;
    QToolButton *btShowTV;
    QToolButton *btUp;
    QToolButton *btShowFoto;
    QWidget *pnlFind;
    QLabel *lbFind;
    QLabel *lbFind1;
    TvemraDBLookupEdit *lcbFind;
    QWidget *tbColsSel;
    QLabel *lbDbgColCapt;
    QWidget *pnlDbgCols;
    TvemraRxDBGrid *dbg;
    QWidget *pnlBtn;
    QToolButton *btCallBackProc;
    QPushButton *btOk;
    QPushButton *btCancel;
    QWidget *pnlFoto;
    TframDBImg *framImg;
    QMenu *pmFind;
    QMenu *pmtv;
    QAction *miNewNode;
    QAction *miRenNode;
    QAction *miCopyNode;
    QAction *miDelNode;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TTreeView;
    friend class TTreeView;

    // Building: the widgets, then their connections.
    void buildTree();
    void buildGridPanel();
    void buildToolBar();
    void buildColumnBar();
    void buildGrid();
    void buildButtons();
    void buildPhotoPanel(QSplitter *spltrFoto);
    void layOutSplitters(QSplitter *spltrFoto);
    void buildMenus();
    void connectWidgets();

    // Opening and closing.
    void installHooks();
    void restoreHooks();
    void buildColumns(const QStringList &fieldNames, const QStringList &captions);
    void buildColumnBoxes();
    void positionOn(int id);
    void FormActivate();
    void FormClose();

    // The tree and the selection.
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, int key, bool classFolder);
    QTreeWidgetItem *findNode(int key) const;
    static int nodeKey(const QTreeWidgetItem *item);
    /// The folder whose rows the grid shows (new rows go there); 0 for the top level.
    int selectedFolder() const;
    void selectNode(QTreeWidgetItem *item);
    void tvChange();
    void applyFolderFilter(bool keepRecord);

    // Grid and buttons.
    void dbgDblClick();
    void btAddClick();
    void btDelClick();
    void btUpClick();
    void btShowTVClick();
    void btShowFotoClick();
    void btCallBackProcClick();
    void dbgTitleClick(int column);
    void recolourColumns(const QString &sorted);
    void colBoxClick(QCheckBox *box);
    void drawCell(QPainter &painter, const QRect &rect, int column, bool selected);
    void pmFindItemClick(int tag);
    void lcbFindClosePopup();
    void startRowDrag();

    // Dataset hooks.
    void hkBeforeInsert(dataset::TDataSet &ds);
    void hkAfterInsert(dataset::TDataSet &ds);
    void hkBeforeEdit(dataset::TDataSet &ds);
    void hkAfterEdit(dataset::TDataSet &ds);
    void hkBeforePost(dataset::TDataSet &ds);
    void hkAfterPost(dataset::TDataSet &ds);
    void hkBeforeDelete(dataset::TDataSet &ds);
    void hkAfterDelete(dataset::TDataSet &ds);
    void hkScroll(dataset::TDataSet &ds);
    bool editable() const { return m_editable == 1; }
    bool isFolderRow() const;
    bool nameColumnSelected() const;
    /// The row being posted has a name other than the one it was read with.
    bool folderRenamed(const dataset::TDataSet &ds) const;

    // Folder operations (treehbfolders.cpp).
    void pmtvPopup();
    void miNewNodeClick();
    void miRenNodeClick();
    void miCopyNodeClick();
    void miDelNodeClick();
    void tvNodeAdded(QTreeWidgetItem *item);
    void tvEdited(QTreeWidgetItem *item);
    QTreeWidgetItem *copyFolder(int sourceKey, const QString &name, QTreeWidgetItem *parent, QTreeWidgetItem *sibling,
                                int depth);
    bool acceptsDrag(const class QMimeData *mime) const;
    void tvDragDrop(QTreeWidgetItem *target);
    void setClassBelow(int key, const QVariant &cls, int depth);
    /// A fresh read-only query over the call's connection, opened on `sql`.
    std::unique_ptr<dataset::TReadOnlyQuery> openQuery(const QString &sql) const;

    TTreeHBCall m_call;
    dataset::TDataSet *m_ds = nullptr;
    std::unique_ptr<dataset::TDataSource> dsrc;
    std::unique_ptr<dataset::TDataSource> ds_lcb;
    std::unique_ptr<dataset::TReadOnlyQuery> m_query;
    int m_editable = 0;
    bool m_pickMode = false;
    int m_result = -1;
    bool m_changed = false;
    bool m_folderCopyAllowed = true;
    QString m_cancelCaption;
    int m_busyCount = 0;
    bool m_treeHandlers = false;
    bool m_keepRecordOnSelect = false;
    int m_folderKey = 0;
    QTreeWidgetItem *m_editItem = nullptr; // the node being renamed in place
    TQuickFindTarget m_find;
    QString m_findField;
    QPoint m_dragStart;

    // One-shot passes of the window's own dataset operations through its hooks.
    bool m_passAfterInsert = false;
    bool m_passBeforeEdit = false;
    bool m_passBeforePost = false;
    bool m_passBeforeDelete = false;

    struct SavedEvents
    {
        dataset::Event<dataset::TDataSet &> BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost,
            BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
        QString Filter;
        bool Filtered = false;
    } m_own;
};
