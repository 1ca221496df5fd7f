#pragma once

#include "controls/fielddatalink.h"

#include <QLabel>

namespace dataset {
class TDataSource;
class TField;
}

namespace controls {

/// A label showing the display text of one field of the current record.
class DBText : public QLabel
{
    Q_OBJECT

public:
    explicit DBText(QWidget *parent = nullptr);

    dataset::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(dataset::TDataSource *source);
    const QString &DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    dataset::TField *Field() const { return m_link.Field(); }

private:
    void showValue();

    FieldDataLink m_link;
};

} // namespace controls
