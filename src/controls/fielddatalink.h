#pragma once

#include "platform/dataset/datalink.h"

#include <QString>

#include <functional>

namespace dataset {
class TField;
}

namespace controls {

/// The link of a single-field control: finds its field when the dataset opens, tells the control when the
/// value or the editing state changes, and asks it for its pending value before the dataset posts or
/// scrolls. The control marks its text modified as the user types; `Reset` throws the typing away.
class FieldDataLink final : public dataset::TDataLink
{
public:
    FieldDataLink() = default;

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    /// Null while inactive or when the dataset has no such field.
    dataset::TField *Field() const { return m_field; }

    /// The control may change the value: link and field writable, the dataset modifiable.
    bool CanModify() const;
    /// Puts the dataset into edit state for the field; true when it may be changed now.
    bool Edit();
    bool Modified() const { return m_modified; }
    /// Inside the control's write of its value: a change of the field now is the control's own.
    bool Writing() const { return m_writing; }
    void Modified(bool value) { m_modified = value; }
    /// Drops the pending value and shows the field's again.
    void Reset();
    /// Writes a pending value into the field now (editing done).
    void UpdateRecord();

    std::function<void()> OnDataChange;    ///< show the field's value
    std::function<void()> OnEditingChange; ///< editing state or read-only changed
    std::function<void()> OnActiveChange;
    std::function<void()> OnUpdateData;   ///< write the control's text into the field
    std::function<void()> OnFocusControl; ///< the field asked for its control

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(dataset::TField *field) override;
    void UpdateData() override;
    void FocusControl(dataset::TField *field) override;

private:
    void bindField();
    bool watches(const dataset::TField *field) const;

    QString m_fieldName;
    dataset::TField *m_field = nullptr;
    bool m_modified = false;
    bool m_writing = false; ///< inside OnUpdateData
};

} // namespace controls
