#include "controls/dbcheckbox.h"

#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"

#include <QKeyEvent>

namespace controls {

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    m_link.OnDataChange = [this] { showValue(); };
    m_link.OnEditingChange = [this] { updateEnabled(); };
    m_link.OnActiveChange = [this] { updateEnabled(); };
    m_link.OnUpdateData = [this] { m_link.Field()->SetAsBoolean(isChecked()); };
    m_link.OnFocusControl = [this] { setFocus(); };
    connect(this, &QCheckBox::clicked, this, &DBCheckBox::userClicked);
}

void DBCheckBox::SetDataSource(dataset::TDataSource *source)
{
    m_link.SetDataSource(source);
    showValue();
}

void DBCheckBox::SetReadOnly(bool value)
{
    m_link.SetReadOnly(value);
}

void DBCheckBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_link.Modified()) {
        m_link.Reset();
        event->accept();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void DBCheckBox::showValue()
{
    const dataset::TField *field = m_link.Field();
    const QSignalBlocker quiet(this);
    setChecked(field && field->AsBoolean());
}

void DBCheckBox::userClicked(bool checked)
{
    if (!m_link.Edit()) {
        showValue();
        return;
    }
    setChecked(checked);
    m_link.Modified(true);
    if (!gui::atBoundary(this, [&] { m_link.UpdateRecord(); }))
        m_link.Reset();
}

void DBCheckBox::updateEnabled()
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_link.CanModify());
    setFocusPolicy(m_link.CanModify() ? Qt::StrongFocus : Qt::NoFocus);
}

} // namespace controls
