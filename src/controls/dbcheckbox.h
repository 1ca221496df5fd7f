#pragma once

#include "controls/fielddatalink.h"

#include <QCheckBox>

namespace dataset {
class TDataSource;
class TField;
}

namespace controls {

/// A check box bound to a Boolean field (Null shows unticked); a click writes the field at once.
class DBCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit DBCheckBox(QWidget *parent = nullptr);

    dataset::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(dataset::TDataSource *source);
    const QString &DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    dataset::TField *Field() const { return m_link.Field(); }
    void SetReadOnly(bool value);
    FieldDataLink &DataLink() { return m_link; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showValue();
    void userClicked(bool checked);
    void updateEnabled();

    FieldDataLink m_link;
};

} // namespace controls
