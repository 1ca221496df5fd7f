/*
 * Sets the label's text to the bound field's display text, or empty while no field is bound.
 */
#include "controls/dbtext.h"

#include "platform/dataset/field.h"

namespace controls {

DBText::DBText(QWidget *parent) : DataAware(parent) {}

void DBText::ShowValue()
{
    const dataset::TField *field = m_link.Field();
    setText(field ? field->DisplayText() : QString());
}

} // namespace controls
