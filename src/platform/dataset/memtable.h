#pragma once

#include "platform/dataset/dataset.h"

#include <QVariantList>

namespace dataset {

/// A table in memory: fields defined in code (`AddField`), rows appended by code or by the user.
/// Closing empties it.
class TMemTable : public TDataSet
{
public:
    explicit TMemTable(QString name = {});
    ~TMemTable() override;

    /// Opens the table empty.
    void CreateDataSet() { Open(); }
    /// Appends a row with the data fields' values in field order (fewer values leave the rest Null) and
    /// posts it.
    void AppendRecord(const QVariantList &values);
    /// Removes every row.
    void EmptyTable();

protected:
    void InternalOpen() override;
};

} // namespace dataset
