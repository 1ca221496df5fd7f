#pragma once

#include <QStyledItemDelegate>

namespace dataset {
class TDataSet;
}

namespace controls {

class CellEdit;
class DBGrid;

namespace griddetail {

bool isEditingState(const dataset::TDataSet *ds);
/// The text of a cell editor (line edit, combo box or the line edit with a button).
QString editorText(const QWidget *editor);
void setEditorText(QWidget *editor, const QString &text);

/// Draws an item view cell as the style's `CE_ItemViewItem` does; a one-line text is drawn without the
/// style's text layout (its costliest part), the same pixels at a fraction of the work.
void paintViewItem(QPainter &painter, const QStyleOptionViewItem &opt);

} // namespace griddetail

/// The grid's cell editors: a combo box for lookup fields and pick lists, a line edit with an ellipsis
/// button for columns whose values are picked elsewhere, a line edit otherwise; it paints each cell
/// through the grid's cell hooks and hands the editors' navigation keys to the grid.
class GridDelegate final : public QStyledItemDelegate
{
public:
    /// Makes the editors of `grid`'s cells; `edit` is the grid's edit state, told of each editor made and typed into.
    GridDelegate(DBGrid &grid, CellEdit &edit);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    DBGrid &m_grid;
    CellEdit &m_edit;
};

} // namespace controls
