#pragma once

#include "platform/dataset/sqldataset.h"

namespace dataset {

/// A whole table: "SELECT * FROM [TableName]".
class TTable : public TSqlDataSet
{
public:
    explicit TTable(QString name = {});

    const QString &TableName() const { return m_tableName; }
    /// Closes the dataset when the name changes.
    void SetTableName(const QString &name);

protected:
    QString SqlText() const override;

private:
    QString m_tableName;
};

} // namespace dataset
