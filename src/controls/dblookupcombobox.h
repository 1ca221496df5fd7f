#pragma once

#include "controls/fielddatalink.h"

#include <QComboBox>

namespace dataset {
class TDataSet;
class TDataSource;
class TField;
}

namespace controls {

/// A drop-down list of the rows of a lookup dataset that writes the chosen row's key into a field.
/// Bound to a lookup field, it takes the list from the field's definition and writes its key field;
/// bound to a data field, the list comes from `ListSource` with `KeyField` and `ListField`.
class DBLookupComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    dataset::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(dataset::TDataSource *source);
    const QString &DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    dataset::TField *Field() const { return m_link.Field(); }
    void SetListSource(dataset::TDataSource *source) { m_listSource = source; reload(); }
    void SetKeyField(const QString &name) { m_keyField = name; reload(); }
    void SetListField(const QString &name) { m_listField = name; reload(); }
    void SetReadOnly(bool value);
    /// The key of the row shown; Null when none.
    QVariant KeyValue() const { return currentData(); }
    FieldDataLink &DataLink() { return m_link; }

    /// Reads the list again (the lookup dataset changed).
    void reload();

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Source
    {
        dataset::TDataSet *list = nullptr;
        QString key;
        QString result;
        dataset::TField *target = nullptr;   ///< the field that receives the key
    };
    Source source() const;
    void showValue();
    void userChose(int index);
    void updateEnabled();

    FieldDataLink m_link;
    dataset::TDataSource *m_listSource = nullptr;
    QString m_keyField;
    QString m_listField;
};

} // namespace controls
