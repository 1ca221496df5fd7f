#pragma once

#include "controls/dataaware.h"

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
class DBLookupComboBox : public DataAware<QComboBox>
{
    Q_OBJECT

public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void SetListSource(dataset::TDataSource *source)
    {
        m_listSource = source;
        reload();
    }
    void SetKeyField(const QString &name)
    {
        m_keyField = name;
        reload();
    }
    void SetListField(const QString &name)
    {
        m_listField = name;
        reload();
    }
    /// The key of the row shown; Null when none.
    QVariant KeyValue() const { return currentData(); }

    /// Reads the list again (the lookup dataset changed).
    void reload();

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void ShowValue() override;
    void WriteValue() override;
    void UpdateEditable() override;
    void LinkActiveChanged() override;
    void SourceChanged() override { LinkActiveChanged(); }

private:
    struct Source
    {
        dataset::TDataSet *list = nullptr;
        QString key;
        QString result;
        dataset::TField *target = nullptr; ///< the field that receives the key
    };
    Source source() const;
    void userChose(int index);

    dataset::TDataSource *m_listSource = nullptr;
    QString m_keyField;
    QString m_listField;
};

} // namespace controls
