#pragma once

#include "controls/celledit.h"
#include "controls/datasetmodel.h"
#include "controls/dbgridcolumn.h"
#include "platform/dataset/dataset.h"

#include <QAbstractItemDelegate>
#include <QFlags>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class QStyleOptionViewItem;

namespace dataset {
class TDataSource;
}

namespace controls {

class GridDelegate;
class GridHeader;

/// Options of a data grid, named as the windows name them.
enum DBGridOption : unsigned {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColumnMove = 1u << 5,
    dgColLines = 1u << 6,
    dgRowLines = 1u << 7,
    dgTabs = 1u << 8,
    dgRowSelect = 1u << 9,
    dgAlwaysShowSelection = 1u << 10,
    dgConfirmDelete = 1u << 11,
    dgCancelOnExit = 1u << 12,
    dgMultiSelect = 1u << 13,
    dgTitleClick = 1u << 14,
    dgDisableDelete = 1u << 15,
    dgDisableInsert = 1u << 16,
    dgHeaderPushedLook = 1u << 17,
    dgRowHighlight = 1u << 18,
    dgThumbTracking = 1u << 19,
};
Q_DECLARE_FLAGS(DBGridOptions, DBGridOption)

/// A grid over the rows of a dataset. Its current row and the dataset's cursor follow each other; cells
/// are edited in place (text, drop-down for lookup fields and pick lists, ellipsis button, check box for
/// Boolean fields) and written into the current record, which the dataset posts when the row is left.
/// Keys: Insert inserts, Down on the last row appends (a row so appended and left as it came is cancelled,
/// not posted, whatever leaves it), Ctrl+Del deletes (asking first with
/// dgConfirmDelete), Escape drops the cell's typing and then the record's edit, Enter opens or closes the
/// editor, Tab moves between cells with dgTabs. Database errors show in a box and stop at the grid.
class DBGrid : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    dataset::TDataSource *DataSource() const { return m_model->DataSource(); }
    void SetDataSource(dataset::TDataSource *source);
    /// The dataset while the link is active; null otherwise.
    dataset::TDataSet *DataSet() const { return m_model->DataSet(); }
    DataSetModel &Model() const { return *m_model; }

    // Columns. After changing a column's width, visibility or read-only flag call `ColumnsChanged`.
    int ColumnCount() const { return m_model->ColumnCount(); }
    DBGridColumn &Column(int index) const { return m_model->Column(index); }
    DBGridColumn &AddColumn(const QString &fieldName, const QString &title = {}, int width = 64);
    void ClearColumns() { m_model->ClearColumns(); }
    void ColumnsChanged();
    /// The current column.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    dataset::TField *SelectedField() const;

    DBGridOptions Options() const { return m_options; }
    virtual void SetOptions(DBGridOptions options);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);

    /// The open cell editor, if any.
    QWidget *InplaceEditor() const { return m_edit.Editor(); }
    bool EditorMode() const { return m_edit.Editor() != nullptr; }
    /// Opens the editor on the current cell (when the cell may be edited) or closes it (writing its text).
    void SetEditorMode(bool on);
    /// Closes the editor without writing its text.
    void HideEditor();

    // Rows selected with dgMultiSelect, as bookmarks in the order they were selected.
    const std::vector<dataset::TBookmark> &SelectedRows() const { return m_selectedRows; }
    /// Whether row `recNo` (1-based) is in the selected-rows list.
    bool IsRowSelected(int recNo) const;
    /// Adds or removes the current row.
    void SetCurrentRowSelected(bool selected);
    void ToggleCurrentRowSelected() { SetCurrentRowSelected(!IsRowSelected(DataSet() ? DataSet()->RecNo() : 0)); }
    void ClearSelectedRows();

    /// (grid, painter, cell, column, selected): drawn after the grid's own drawing; the fields read the
    /// row being drawn.
    std::function<void(DBGrid &, QPainter &, const QRect &, int, bool)> OnDrawColumnCell;
    /// (grid, column) on a click on a title with dgTitleClick.
    std::function<void(DBGrid &, int)> OnTitleClick;
    /// The ellipsis button of the cell editor (or Ctrl+Enter in it).
    std::function<void(DBGrid &)> OnEditButtonClick;
    /// (grid, from, to): a column was dragged; visual positions.
    std::function<void(DBGrid &, int, int)> OnColumnMoved;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    /// The highlight is the current cell (row with dgRowSelect) whatever was clicked or dragged over: the
    /// current cell follows the dataset's record, which a click may not reach or a post may move.
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    /// Whole rows at the top, also at the end of the list (dbgrid_scroll.cpp).
    void scrollContentsBy(int dx, int dy) override;
    /// While a hidden grid adds a column its headers and scroll bars are left alone (each column added would
    /// measure every title again); its next layout, or its showing, lays them out once (dbgrid_scroll.cpp).
    void updateGeometries() override;
    void showEvent(QShowEvent *event) override;

    /// The grid's own keys, from the grid or its open editor: whether it took `event`. A key it does not
    /// take goes its usual way: to the view's handling, or on from the editor.
    virtual bool TakeKey(QKeyEvent *event);
    /// The editor has just been made for the current cell.
    virtual void EditorCreated(QWidget *editor) { (void)editor; }
    /// Colours of a cell before it is drawn; `selected` as the grid reports it.
    virtual void PrepareCell(QStyleOptionViewItem &option, const QModelIndex &index) const;
    /// Drawing after the default one; runs OnDrawColumnCell.
    virtual void DrawColumnCell(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    /// The indicator cell of row `row` (0-based).
    virtual void DrawIndicator(QPainter &painter, const QRect &rect, int row) const;
    /// Drawing on a title cell after its text.
    virtual void DrawTitle(QPainter &painter, const QRect &rect, int column) const;
    /// The width at the right end of a title that `DrawTitle` draws on; the caption keeps clear of it.
    virtual int TitleReserve(int column) const
    {
        (void)column;
        return 0;
    }
    /// True when the grid may insert rows: editing, dgDisableInsert off, dataset modifiable.
    bool CanInsert() const;
    bool CanDelete() const;
    /// Adds the rows from `fromRecNo` to `toRecNo` (either direction) to the selected-rows list.
    void SelectRange(int fromRecNo, int toRecNo);
    /// A new, empty column of the kind this grid keeps.
    virtual std::unique_ptr<DBGridColumn> CreateColumn() const { return std::make_unique<DBGridColumn>(); }

private:
    class CurrentCell;
    friend class CellEdit;
    friend class GridDelegate;
    friend class GridHeader;

    bool handleKey(QKeyEvent *event);
    // The key table's actions; each answers whether the grid took the key.
    bool keyDelete(QKeyEvent *event, Qt::KeyboardModifiers mods);
    bool keyInsert(QKeyEvent *event, Qt::KeyboardModifiers mods);
    bool keyMove(QKeyEvent *event, Qt::KeyboardModifiers mods);
    bool keyHomeEnd(QKeyEvent *event, Qt::KeyboardModifiers mods);
    bool keyEscape(QKeyEvent *event, Qt::KeyboardModifiers mods);
    bool keyEnter(QKeyEvent *event, Qt::KeyboardModifiers mods);
    bool keyTab(QKeyEvent *event, Qt::KeyboardModifiers mods);
    bool keyEditorMode(QKeyEvent *event, Qt::KeyboardModifiers mods);
    bool keyTyped(QKeyEvent *event, Qt::KeyboardModifiers mods);
    void deleteRecord();
    void moveColumn(int step);
    void syncFromDataSet();
    /// Highlights the current cell, or its row with dgRowSelect, and nothing else.
    void selectCurrent();
    /// Makes the dataset's row the one shown at `row`, found again by its record after the row left posts.
    void moveToRow(int row);
    /// The cell the grid may make current for `index`: on the row the dataset reached when asked to move
    /// to `index`'s row.
    QModelIndex reachRow(const QModelIndex &index);
    /// The width a date-time column needs for its widest value; 0 for other columns.
    int dateTimeWidth(const DBGridColumn &c) const;
    void applyColumns();
    void editButtonClick();
    int firstVisibleColumn() const;
    /// Writes the editor's pending text, then closes it; false (editor left open) when it was refused.
    bool leaveCell() { return m_edit.Leave(); }
    /// A new row nobody has put a value into (or the grid appended and the user has not typed into).
    bool untouchedNewRow() const;
    /// Cancels the row the grid appended when the user left it as it came.
    void dropUntouchedRow();
    /// Writes the text typed into the open editor into the record being edited.
    void keepTypedText();
    void updateIndicator();

    DataSetModel *m_model;
    CellEdit m_edit{*this}; // before the delegate, which is handed it
    GridDelegate *m_delegate;
    GridHeader *m_indicator;
    GridHeader *m_titles;
    DBGridOptions m_options;
    bool m_readOnly = false;
    bool m_applying = false;
    bool m_addingHidden = false;      // a column is being added while the grid is hidden
    bool m_geometriesPending = false; // its geometries were asked for while a column was being added
    std::vector<dataset::TBookmark> m_selectedRows;
    /// The context of the model's notices to the grid: gone first when the grid is torn down, it ends them.
    QObject m_modelNotices;
};

} // namespace controls

Q_DECLARE_OPERATORS_FOR_FLAGS(controls::DBGridOptions)
