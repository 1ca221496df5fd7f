#pragma once

#include "platform/dataset/sqldataset.h"

namespace dataset {

/// A whole table: "SELECT * FROM [TableName]". A filter "whole-number field = number" set before opening
/// goes into the statement as its WHERE.
class TTable : public TSqlDataSet
{
public:
    explicit TTable(QString name = {});

    const QString &TableName() const { return m_tableName; }
    /// Closes the dataset when the name changes.
    void SetTableName(const QString &name);

protected:
    QString SqlText() const override;
    QString SqlTextWhereEquals(const QString &column, qint64 number) const override;

private:
    QString m_tableName;
};

} // namespace dataset
