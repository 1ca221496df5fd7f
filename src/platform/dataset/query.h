#pragma once

#include "platform/dataset/sqldataset.h"

#include <QStringList>

namespace dataset {

/// An editable query. `SQL` is the statement as lines joined by line breaks; callers may replace a line
/// (`SQL[3] = ...`) and re-open.
class TQuery : public TSqlDataSet
{
public:
    explicit TQuery(QString name = {});

    QStringList SQL;

    /// Runs the text as a statement without a result (several ";"-separated ones in turn); the rows touched.
    int ExecSQL() { return ExecuteText(); }

protected:
    QString SqlText() const override { return SQL.join(u'\n'); }
};

} // namespace dataset
