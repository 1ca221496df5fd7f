/*
 * Binds a line edit to a field: typing starts editing and marks the link modified, and commit
 * hands the pending text to the record on Enter or on losing focus. ShowValue shows the field's
 * edit text while focused and its display text otherwise.
 */
#include "controls/dbedit.h"

#include "controls/textinput.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"

#include <QKeyEvent>

namespace controls {

DBEdit::DBEdit(QWidget *parent) : DataAware(parent)
{
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
    UpdateEditable();
}

void DBEdit::WriteValue()
{
    m_link.Field()->SetText(text());
}

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    if (ResetOnEscape(event)) {
        selectAll();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Posting follows only a commit that succeeded, and only while the dataset is active and
        // in edit state.
        if (commit() && m_postOnEnter) {
            gui::atBoundary(this, [&] {
                dataset::TDataSet *ds = m_link.DataSet();
                if (ds && ds->Active() && m_link.Editing())
                    ds->Post();
            });
        }
        selectAll();
        QLineEdit::keyPressEvent(event);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::focusInEvent(QFocusEvent *event)
{
    if (!m_link.Modified())
        ShowValue(); // the edit text, not the display text
    QLineEdit::focusInEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Another window taking the focus (a box, a popup) is not the end of editing.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // A refused value keeps the focus in the edit so it can be corrected.
    if (!commit())
        setFocus();
    else if (!m_link.Modified())
        ShowValue();
}

void DBEdit::ShowValue()
{
    const dataset::TField *field = m_link.Field();
    QString value;
    if (field)
        value = hasFocus() ? field->Text() : field->DisplayText();
    LimitInput(*this, field);
    if (text() != value)
        SetTextFromStart(*this, value);
}

void DBEdit::userEdited(const QString &text)
{
    // Taken before startEdit, which may refresh the text and move the cursor.
    const int pos = cursorPosition();
    if (!startEdit()) {
        ShowValue();
        return;
    }
    // Going into edit state refreshes the control from the field; the typing wins.
    if (this->text() != text) {
        setText(text);
        setCursorPosition(pos);
    }
    m_link.Modified(true);
}

void DBEdit::UpdateEditable()
{
    // Read-only rather than disabled, so the value can still be selected and copied.
    QLineEdit::setReadOnly(!m_link.CanModify());
}

bool DBEdit::commit()
{
    // Nothing typed since the last write: succeeds without touching the field.
    if (!m_link.Modified())
        return true;
    return gui::atBoundary(this, [&] { m_link.UpdateRecord(); });
}

} // namespace controls
