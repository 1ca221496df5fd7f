/*
 * Adapts a dataset to the report engine's data-source interface by forwarding each call to the
 * dataset. An inactive dataset reads as zero rows and null field values.
 */
#include "printing/dsbridge.h"

#include "platform/dataset/dataset.h"

int TDataSetSource::RecordCount()
{
    return m_ds.Active() ? m_ds.FetchAllAndCount() : 0;
}

int TDataSetSource::RecNo()
{
    return m_ds.RecNo();
}

void TDataSetSource::SetRecNo(int recNo)
{
    if (m_ds.Active() && m_ds.RecNo() != recNo)
        m_ds.SetRecNo(recNo);
}

bool TDataSetSource::HasField(const QString &name)
{
    return m_ds.FindField(name) != nullptr;
}

QVariant TDataSetSource::FieldValue(const QString &name)
{
    return m_ds.Active() ? m_ds.FieldByName(name).Value() : QVariant();
}
