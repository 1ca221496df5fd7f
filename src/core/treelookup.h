#pragma once

#include <QString>
#include <QVariant>

namespace dataset {
class TDataSet;
}

// Walks up the parent chain of a record of a self-referencing tree table held whole in an open dataset
// (key column, parent column with 0 for the top level). Records are found through the dataset's key index:
// the cursor does not move and the filter plays no part, so both may run from any event, also while a
// window shows the dataset filtered or edits it. A missing record or ancestor ends the walk; a cycle is cut
// after 100 ancestors. Throws what the dataset throws (an unknown field name).
/// The names of the record and its ancestors, outermost first, joined by "->"; "?" for a missing record
/// or a Null name.
QString GetFullNm(int ID, dataset::TDataSet &DataSet, const QString &NameField, const QString &KeyField,
                  const QString &UpField);

/// The first value of `FieldName` that is neither Null nor 0 among the record's ancestors (its own value
/// is not looked at); Null when there is none.
QVariant GetInheritedVal(int ID, dataset::TDataSet &DataSet, const QString &FieldName, const QString &KeyField,
                         const QString &UpField);
