#include "controls/dbtext.h"

#include "platform/dataset/field.h"

namespace controls {

DBText::DBText(QWidget *parent) : QLabel(parent)
{
    m_link.OnDataChange = [this] { showValue(); };
}

void DBText::SetDataSource(dataset::TDataSource *source)
{
    m_link.SetDataSource(source);
    showValue();
}

void DBText::showValue()
{
    const dataset::TField *field = m_link.Field();
    setText(field ? field->DisplayText() : QString());
}

} // namespace controls
