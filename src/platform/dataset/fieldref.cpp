/*
 * Returns the named field, searching by name only when the dataset's field-layout stamp differs
 * from the cached one.
 */
#include "platform/dataset/fieldref.h"

#include "platform/dataset/dataset.h"

namespace dataset {

TField &TFieldRef::In(const TDataSet &dataSet)
{
    if (m_layout != dataSet.FieldLayout()) {
        m_field = &dataSet.FieldByName(m_name);
        m_layout = dataSet.FieldLayout();
    }
    return *m_field;
}

} // namespace dataset
