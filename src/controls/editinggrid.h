#pragma once

#include "controls/dbgrid.h"
#include "platform/dataset/dataset.h"
#include "platform/gui/boundary.h"

#include <QKeyEvent>
#include <QPointer>

#include <functional>

class QObject;

/// (Sender, var Enable): asked each time the cell editor is about to show.
using TOnGridEditorEnable = std::function<void(QObject *sender, bool &enable)>;

namespace controls {

/// The editing rules both editing grids add to their base grid: no editor and no keys over an empty
/// dataset that may not be inserted into, an editor the window may disable (`OnEditorEnable`), and Enter
/// posting the row (`PostOnEnterPress`).
template<class Base> class EditingGrid : public Base
{
public:
    using Base::Base;

    bool PostOnEnterPress() const { return m_postOnEnter; }
    void SetPostOnEnterPress(bool value) { m_postOnEnter = value; }

    TOnGridEditorEnable OnEditorEnable;

protected:
    bool edit(const QModelIndex &index, QAbstractItemView::EditTrigger trigger, QEvent *event) override
    {
        if (blockedEmpty())
            return false;
        const bool opened = Base::edit(index, trigger, event);
        // A disabled editor cannot hold the focus; the grid keeps it and swallows the typing.
        if (const QWidget *editor = this->InplaceEditor();
            opened && editor && !editor->isEnabled() && this->isVisible() && !this->hasFocus())
            this->setFocus();
        return opened;
    }

    void EditorCreated(QWidget *editor) override
    {
        Base::EditorCreated(editor);
        bool enable = editor->isEnabled();
        if (OnEditorEnable)
            gui::atBoundary(this, [&] { OnEditorEnable(this, enable); });
        editor->setEnabled(enable);
    }

    bool TakeKey(QKeyEvent *event) override
    {
        if (blockedEmpty())
            return true;
        if (const QWidget *editor = this->InplaceEditor(); editor && !editor->isEnabled()) {
            // A disabled editor takes no typing and no Backspace.
            if (event->key() == Qt::Key_Backspace || !event->text().isEmpty()) {
                const bool control = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                                     || event->key() == Qt::Key_Escape || event->key() == Qt::Key_Tab
                                     || event->key() == Qt::Key_Backtab;
                if (!control)
                    return true;
            }
        }
        const QPointer<QWidget> editorBefore = this->InplaceEditor();
        const bool taken = Base::TakeKey(event);
        if (m_postOnEnter && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            dataset::TDataSet *ds = this->DataSet();
            // An editor still open after Enter holds a value its cell refused: the row is not posted over it.
            const bool refused = editorBefore && this->InplaceEditor() == editorBefore.data();
            if (!refused && ds && ds->Active() && ds->State() != dataset::TDataSetState::dsBrowse)
                gui::atBoundary(this, [&] { ds->Post(); });
        }
        return taken;
    }

    void focusInEvent(QFocusEvent *event) override
    {
        if (QWidget *editor = this->InplaceEditor(); editor && !editor->isEnabled() && !editor->hasFocus())
            this->HideEditor();
        Base::focusInEvent(event);
    }

private:
    /// Inserting disabled over an empty dataset: nothing may start a row.
    bool blockedEmpty() const
    {
        const dataset::TDataSet *ds = this->DataSet();
        return (this->Options() & dgDisableInsert) && ds && ds->RowsInView() == 0
               && ds->State() != dataset::TDataSetState::dsInsert;
    }

    bool m_postOnEnter = false;
};

} // namespace controls
