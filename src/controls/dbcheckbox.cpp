/*
 * Mirrors a field in a check box and writes a click straight into the record: userClicked starts
 * editing, sets the tick, marks the link modified and updates the record, falling back to the
 * field's value when editing is refused or the update fails.
 */
#include "controls/dbcheckbox.h"

#include "platform/dataset/field.h"
#include "platform/gui/boundary.h"

#include <QKeyEvent>

namespace controls {

DBCheckBox::DBCheckBox(QWidget *parent) : DataAware(parent)
{
    connect(this, &QCheckBox::clicked, this, &DBCheckBox::userClicked);
}

void DBCheckBox::WriteValue()
{
    m_link.Field()->SetAsBoolean(isChecked());
}

void DBCheckBox::keyPressEvent(QKeyEvent *event)
{
    if (ResetOnEscape(event))
        return;
    QCheckBox::keyPressEvent(event);
}

void DBCheckBox::ShowValue()
{
    const dataset::TField *field = m_link.Field();
    const QSignalBlocker quiet(this);
    setChecked(field && field->AsBoolean());
}

void DBCheckBox::userClicked(bool checked)
{
    if (!startEdit()) {
        ShowValue();
        return;
    }
    // Starting the edit may show the field again, so the clicked state is set back.
    setChecked(checked);
    m_link.Modified(true);
    if (!gui::atBoundary(this, [&] { m_link.UpdateRecord(); }))
        m_link.Reset();
}

void DBCheckBox::UpdateEditable()
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_link.CanModify());
    setFocusPolicy(m_link.CanModify() ? Qt::StrongFocus : Qt::NoFocus);
}

} // namespace controls
