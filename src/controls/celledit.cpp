/*
 * Keeps one grid's cell editor in step with the view, which owns the widget, and with the grid's
 * model, which writes the field. The delegate reports a new editor through Made, the first
 * keystroke through Edited puts the record into edit state and marks the text dirty, and Commit,
 * WriteInPost, Cancel and Leave write or drop that text. Editor() is looked up from the view on
 * each call, so once the view closes the widget, Dirty() turns false without any notice.
 */
#include "controls/celledit.h"

#include "controls/dbgrid.h"
#include "controls/griddelegate.h"
#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"

#include <QApplication>

namespace controls {

using namespace griddetail;

QWidget *CellEdit::Editor() const
{
    // The view forgets an editor before it hands the focus back and drops them all on a reset.
    return m_index.isValid() ? m_grid.indexWidget(m_index) : nullptr;
}

QWidget *CellEdit::KeyTarget() const
{
    QWidget *editor = Editor();
    // An editor that hands its focus to a child widget gets its keys there as well.
    return editor && editor->focusProxy() ? editor->focusProxy() : editor;
}

bool CellEdit::Open(const QModelIndex &index, QAbstractItemView::EditTrigger trigger, QEvent *event)
{
    return m_grid.edit(index, trigger, event);
}

void CellEdit::Made(QWidget *editor, const QModelIndex &index)
{
    m_index = index;
    m_dirty = false;
    m_grid.EditorCreated(editor);
}

void CellEdit::Edited(QWidget *editor)
{
    // Only the first change of the tracked editor does any work; later keystrokes return here
    // because m_dirty is already set.
    if (m_dirty || editor != Editor())
        return;
    bool editing = false;
    const QString typed = editorText(editor);
    // editing stays false unless Edit() returned true inside the boundary.
    gui::atBoundary(&m_grid, [&] { editing = m_grid.Model().DataLink().Edit(); });
    if (!editing) {
        setEditorText(editor, m_index.data(Qt::EditRole).toString());
        return;
    }
    m_dirty = true;
    // Once the user types, the appended row counts as touched.
    m_appended = false;
    // Going into edit state refreshes the row, and with it an editor nobody had typed into yet.
    if (editorText(editor) != typed)
        setEditorText(editor, typed);
}

bool CellEdit::Commit()
{
    if (!Dirty())
        return true;
    // On a refusal m_dirty stays true, so Leave keeps the editor open.
    if (m_grid.Model().setData(m_index, editorText(Editor()), Qt::EditRole))
        m_dirty = false;
    return !m_dirty;
}

void CellEdit::WriteInPost()
{
    if (!Dirty())
        return;
    // A column with no field has nothing to write into, and its text stays dirty.
    if (!m_grid.Column(m_index.column()).Field)
        return;
    // WriteCellText throws on a refused value, so m_dirty stays set and the throw reaches the
    // post.
    m_grid.Model().WriteCellText(m_index, editorText(Editor()));
    m_dirty = false;
}

void CellEdit::Cancel()
{
    QWidget *editor = Editor();
    if (!editor)
        return;
    // Read before closeEditor, which takes the widget and its focus away.
    const bool hadFocus = editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget());
    m_dirty = false;
    m_grid.closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hadFocus && m_grid.isVisible())
        m_grid.setFocus();
}

bool CellEdit::Leave()
{
    if (!Commit())
        return false;
    Cancel();
    return true;
}

void CellEdit::Closed(const QWidget *editor)
{
    // A late close of an editor that is no longer tracked leaves the flag alone.
    if (editor == Editor())
        m_dirty = false;
}

} // namespace controls
