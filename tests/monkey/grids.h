#pragma once

#include "monkey/failure.h"

#include <QString>

#include <map>
#include <optional>
#include <set>

namespace dataset {
class TDataSet;
}

namespace monkey {

/// The table a dataset of the program reads its rows from, with the key column; nothing for a dataset the
/// run does not follow.
struct StoredIn
{
    QString table;
    QString key;
};
std::optional<StoredIn> storedIn(const dataset::TDataSet &ds);

/// One current row: in every visible grid the highlighted row (and its current cell) is the dataset's
/// current record. The first grid where they part, or nothing.
std::optional<Failure> gridOffItsRecord();

/// The keys of the rows highlighted in the visible grids, by table.
std::map<QString, std::set<qint64>> highlightedRows();

} // namespace monkey
