#include "controls/dbmemo.h"

#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextCursor>

namespace controls {

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    m_link.OnDataChange = [this] { showValue(); };
    m_link.OnEditingChange = [this] { updateReadOnly(); };
    m_link.OnActiveChange = [this] { updateReadOnly(); };
    m_link.OnUpdateData = [this] { m_link.Field()->SetAsString(toPlainText()); };
    m_link.OnFocusControl = [this] { setFocus(); };
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::userEdited);
    updateReadOnly();
}

void DBMemo::SetDataSource(dataset::TDataSource *source)
{
    m_link.SetDataSource(source);
    updateReadOnly();
    showValue();
}

void DBMemo::SetReadOnly(bool value)
{
    m_link.SetReadOnly(value);
    updateReadOnly();
}

void DBMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_link.Modified()) {
        m_link.Reset();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (m_link.Modified() && !gui::atBoundary(this, [&] { m_link.UpdateRecord(); }))
        setFocus();
}

void DBMemo::showValue()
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
    if (!m_link.Edit()) {
        showValue();
        return;
    }
    if (toPlainText() != typed) {
        const QScopedValueRollback showing(m_showing, true);
        setPlainText(typed);
        QTextCursor c = textCursor();
        c.setPosition(pos);
        setTextCursor(c);
    }
    m_link.Modified(true);
}

void DBMemo::updateReadOnly()
{
    QPlainTextEdit::setReadOnly(!m_link.CanModify());
}

} // namespace controls
