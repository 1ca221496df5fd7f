#pragma once

#include <QString>
#include <QStringView>

namespace dataset {

class TDataSet;
class TField;

/// A field name found once per field list: a handler that runs for every row holds one in place of a name it
/// would look up each time. A field list's stamp (`TDataSet::FieldLayout`) is never the same for two
/// datasets, so one reference serves whichever dataset it is asked of, and finds its field again after that
/// dataset's fields change (it opens with other columns, a field is added).
class TFieldRef final
{
public:
    explicit TFieldRef(QStringView name) : m_name(name.toString()) {}

    /// The field of this name in `dataSet`; throws DbError as `TDataSet::FieldByName` when there is none.
    TField &In(const TDataSet &dataSet);

private:
    QString m_name;
    quint64 m_layout = 0; // of the field list m_field belongs to; 0: none yet (stamps start at 1)
    TField *m_field = nullptr;
};

} // namespace dataset
