#pragma once

#include "platform/report/report.h"

namespace dataset {
class TDataSet;
}

/// A dataset as the report engine reads it: rows by number through the dataset's own cursor.
class TDataSetSource final : public report::TfrDataSource
{
public:
    explicit TDataSetSource(dataset::TDataSet &dataSet) : m_ds(dataSet) {}

    dataset::TDataSet &DataSet() const { return m_ds; }
    int RecordCount() override;
    int RecNo() override;
    void SetRecNo(int recNo) override;
    bool HasField(const QString &name) override;
    QVariant FieldValue(const QString &name) override;

private:
    dataset::TDataSet &m_ds;
};
