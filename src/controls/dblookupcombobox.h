#pragma once

#include "controls/dataaware.h"

#include <QComboBox>

#include <functional>
#include <memory>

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
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    ~DBLookupComboBox() override;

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
    /// As wide as the longest entry up to a bound: a reference-book text holds up to 255 characters, and a
    /// window must not grow past the screen to show one whole (the popup list still does).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// When set, a row the person picks is handed here in place of the box's own write: the handler
    /// compares it with the field and writes it (or not); the box then shows the field's value.
    std::function<void(const QVariant &key)> OnUserChoice;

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
    /// Points the list link at the list dataset of the moment.
    void followList(dataset::TDataSet *list);
    void listChanged();

    /// Tells the box when its list dataset opens, closes or changes its rows (not when it scrolls).
    class ListLink final : public dataset::TDataLink
    {
    public:
        explicit ListLink(DBLookupComboBox &box) : m_box(box) {}

    protected:
        void ActiveChanged() override { m_box.listChanged(); }
        void DataSetChanged() override { m_box.listChanged(); }
        void DataSetScrolled(int) override {}

    private:
        DBLookupComboBox &m_box;
    };

    dataset::TDataSource *m_listSource = nullptr;
    QString m_keyField;
    QString m_listField;
    std::unique_ptr<dataset::TDataSource> m_ownListSource; ///< over a lookup field's dataset
    ListLink m_listLink{*this};
    bool m_reloading = false;
};

} // namespace controls
