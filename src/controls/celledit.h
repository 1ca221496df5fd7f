#pragma once

#include <QAbstractItemView>
#include <QPersistentModelIndex>

class QEvent;
class QWidget;

namespace controls {

class DBGrid;

/// The edit state of one grid's cell editor. Whether an editor is open is the view's own state; this
/// object keeps what the view does not know: the cell being edited, whether the user changed the editor's
/// text, and whether the row being inserted is one the grid appended that nobody has put a value into.
/// It opens the editor, writes its text, closes it with or without writing, and hears when the view
/// closed it.
class CellEdit final
{
public:
    explicit CellEdit(DBGrid &grid) : m_grid(grid) {}

    CellEdit(const CellEdit &) = delete;
    CellEdit &operator=(const CellEdit &) = delete;

    /// The view's editor of the edited cell; null when it has none.
    QWidget *Editor() const;
    /// The widget of the editor that takes the keys.
    QWidget *KeyTarget() const;
    const QPersistentModelIndex &Index() const { return m_index; }
    /// The user changed the open editor's text since it opened or was last written.
    bool Dirty() const { return m_dirty && Editor(); }

    /// Opens the editor on `index` as the view's trigger would; false when the cell may not be edited.
    bool Open(const QModelIndex &index, QAbstractItemView::EditTrigger trigger, QEvent *event);
    /// The delegate has just made `editor` for `index`.
    void Made(QWidget *editor, const QModelIndex &index);
    /// The user changed the editor's text. The first change puts the record into edit state; refused
    /// (read-only), the cell's text is put back.
    void Edited(QWidget *editor);
    /// Writes the pending text (a refused value shows its box); false when the field refused it.
    bool Commit();
    /// Writes the pending text inside a post, without a box: a refused value stops the post.
    void WriteInPost();
    /// Closes the editor without writing; focus the editor had stays with the grid.
    void Cancel();
    /// Writes the pending text, then closes the editor; false (editor left open) when it was refused.
    bool Leave();
    /// The view closed `editor`.
    void Closed(const QWidget *editor);

    /// The row being inserted was appended by the grid and nobody has put a value into it.
    bool Appended() const { return m_appended; }
    void SetAppended(bool value) { m_appended = value; }

private:
    DBGrid &m_grid;
    QPersistentModelIndex m_index;
    bool m_dirty = false;
    bool m_appended = false;
};

} // namespace controls
