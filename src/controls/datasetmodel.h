#pragma once

#include "controls/dbgridcolumn.h"
#include "platform/dataset/datalink.h"

#include <QAbstractTableModel>
#include <QTimer>
#include <QWidget>
#include <QPointer>

#include <memory>
#include <vector>

namespace dataset {
class TDataSet;
class TDataSource;
}

namespace controls {

/// A table model over the rows a dataset can reach, one model column per grid column. Rows are read by
/// number through a record scope, so painting and scrolling never move the dataset's cursor or fire its
/// events. The row count follows the dataset's notifications only, so a dataset whose controls are
/// disabled is not read anew until it enables them. Over a dataset read in parts the model shows the rows
/// read, fetches more as the view scrolls to them (`canFetchMore`/`fetchMore`) and reads the rest in idle
/// turns, so the first screen shows at once and the list is whole soon after.
class DataSetModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataSetModel(QObject *parent = nullptr);
    ~DataSetModel() override;

    dataset::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(dataset::TDataSource *source);
    /// The dataset while the link is active; null otherwise.
    dataset::TDataSet *DataSet() const;
    bool Active() const { return m_link.Active(); }
    dataset::TDataLink &DataLink() { return m_link; }

    int ColumnCount() const { return int(m_columns.size()); }
    DBGridColumn &Column(int index) const { return *m_columns.at(size_t(index)); }
    /// Appends a column (the model takes it) bound to `fieldName`; returns it.
    DBGridColumn &AddColumn(std::unique_ptr<DBGridColumn> column);
    void ClearColumns();
    /// Binds the columns to the dataset's fields again and tells the view.
    void RebindColumns();

    /// Holds the idle reading while `held` (the view's scroll bar handle is held: new rows would change its
    /// range under the mouse); letting go goes on reading.
    void HoldIdleReading(bool held);

    /// Whether the view may edit (the grid's editing option).
    void SetEditable(bool value);
    /// Parent of the error boxes a refused value shows.
    void SetBoxParent(QWidget *parent) { m_boxParent = parent; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Writes an edited cell of the current row (the dataset goes into edit state); false, after the error
    /// box, when the field refuses the value.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    /// Reads more rows; an error shows its box (Qt calls this on its own, outside any handler of ours).
    void fetchMore(const QModelIndex &parent) override;

    /// Whether a cell may be changed now: column and field writable, dataset modifiable, editing allowed.
    bool CanEditCell(const QModelIndex &index) const;
    /// Writes a cell's typed text into its field (a lookup's through its key fields); a refusal is thrown
    /// in the user's words, the column named.
    void WriteCellText(const QModelIndex &index, const QString &text);
    /// Whether the cell's editor offers an ellipsis button; it does so also over a read-only field.
    bool HasButton(const QModelIndex &index) const;

signals:
    // The link's notices; the grid follows the dataset through them.
    void scrolled();
    void changed(); ///< rows, order or state changed
    void editingChanged();
    void updateData();      ///< write the open editor's text
    void fieldChanged();    ///< a field of the current record took a value
    void checkBrowseMode(); ///< the record is about to be posted, cancelled or left

private:
    class Link;
    void datasetChanged();
    void recordChanged();
    void rowsAppended();
    /// Reads the rest of a dataset read in parts, a block each idle turn.
    void readInIdleTurns();
    void readIdleBlock();

    std::vector<std::unique_ptr<DBGridColumn>> m_columns;
    std::unique_ptr<Link> m_linkOwner;
    dataset::TDataLink &m_link;
    QPointer<QWidget> m_boxParent;
    QTimer *m_idleRead = nullptr;
    int m_rows = 0;
    bool m_editable = true;
    bool m_dying = false;
    bool m_idleReadingHeld = false;
};

} // namespace controls
