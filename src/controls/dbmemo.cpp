/*
 * Binds a plain-text editor to a field's string value. ShowValue fills it from the field;
 * userEdited starts an edit and marks the link modified on each change; focus loss writes the
 * record. m_showing tells text set by code from typed text, so showing never starts an edit.
 */
#include "controls/dbmemo.h"

#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextCursor>

namespace controls {

DBMemo::DBMemo(QWidget *parent) : DataAware(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::userEdited);
    UpdateEditable();
}

void DBMemo::WriteValue()
{
    m_link.Field()->SetAsString(toPlainText());
}

void DBMemo::keyPressEvent(QKeyEvent *event)
{
    if (ResetOnEscape(event))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Switching windows or opening a popup keeps the edit pending; other focus loss writes it, and
    // a refused write takes the focus back.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (m_link.Modified() && !gui::atBoundary(this, [&] { m_link.UpdateRecord(); }))
        setFocus();
}

void DBMemo::ShowValue()
{
    const dataset::TField *field = m_link.Field();
    const QString value = field ? field->AsString() : QString();
    if (toPlainText() == value)
        return;
    const QScopedValueRollback showing(m_showing, true);
    setPlainText(value);
}

void DBMemo::userEdited()
{
    if (m_showing)
        return;
    const QString typed = toPlainText();
    const int pos = textCursor().position();
    if (!startEdit()) {
        ShowValue();
        return;
    }
    // Starting the edit may load the field's text into the editor, so the typed text and cursor
    // position are put back.
    if (toPlainText() != typed) {
        const QScopedValueRollback showing(m_showing, true);
        setPlainText(typed);
        QTextCursor c = textCursor();
        c.setPosition(pos);
        setTextCursor(c);
    }
    m_link.Modified(true);
}

void DBMemo::UpdateEditable()
{
    QPlainTextEdit::setReadOnly(!m_link.CanModify());
}

} // namespace controls
