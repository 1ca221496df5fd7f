/*
 * Binds the link to its named field whenever the name, the dataset's activity or its layout
 * changes, and relays the dataset's notices to the control's optional callbacks. The modified flag
 * tracks a pending value from the control: a record change or Reset clears it and asks for a
 * repaint, and UpdateData writes it once through OnUpdateData. While that write runs, UpdateData
 * refuses to start again, since the write may post the dataset and the post asks every link to
 * update.
 */
#include "controls/fielddatalink.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QScopeGuard>

namespace controls {

namespace {

void call(const std::function<void()> &f)
{
    // An unset callback is skipped.
    if (f)
        f();
}

} // namespace

void FieldDataLink::SetFieldName(const QString &name)
{
    // Setting the same name again changes nothing and raises no notices.
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    bindField();
    m_modified = false;
    call(OnActiveChange);
    call(OnDataChange);
}

bool FieldDataLink::CanModify() const
{
    return m_field && Active() && !ReadOnly() && m_field->CanModify() && DataSet()->CanModify();
}

bool FieldDataLink::Edit()
{
    if (!CanModify())
        return false;
    return TDataLink::Edit();
}

void FieldDataLink::Reset()
{
    m_modified = false;
    call(OnDataChange);
}

void FieldDataLink::UpdateRecord()
{
    if (m_modified && Active())
        TDataLink::UpdateRecord();
}

void FieldDataLink::ActiveChanged()
{
    bindField();
    m_modified = false;
    call(OnActiveChange);
    call(OnDataChange);
}

void FieldDataLink::EditingChanged()
{
    call(OnEditingChange);
}

void FieldDataLink::LayoutChanged()
{
    bindField();
    TDataLink::LayoutChanged();
}

void FieldDataLink::RecordChanged(dataset::TField *field)
{
    // A null field means the whole record changed; a change of another field is ignored unless
    // this link's lookup field is keyed on it.
    if (field && field != m_field && !watches(field))
        return;
    m_modified = false;
    call(OnDataChange);
}

void FieldDataLink::UpdateData()
{
    // The write may post the dataset (a field's change rule), and the post asks every link to update:
    // this one is already writing.
    if (!m_modified || !m_field || m_writing)
        return;
    m_writing = true;
    // The guard is cleared on every way out of the method, thrown exceptions included.
    const auto done = qScopeGuard([this] { m_writing = false; });
    call(OnUpdateData);
    m_modified = false;
}

void FieldDataLink::FocusControl(dataset::TField *field)
{
    if (field && field == m_field)
        call(OnFocusControl);
}

bool FieldDataLink::watches(const dataset::TField *field) const
{
    // A lookup field shows a new value when one of its key fields changes.
    if (!m_field || m_field->FieldKind() != dataset::TFieldKind::fkLookup)
        return false;
    // Key fields are separated by semicolons: "Id; Code" gives "Id" and " Code", each trimmed and
    // compared ignoring case.
    const QStringList keys = m_field->KeyFields.split(u';', Qt::SkipEmptyParts);
    for (const QString &k : keys) {
        if (k.trimmed().compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void FieldDataLink::bindField()
{
    dataset::TDataSet *ds = DataSet();
    // The field is null while inactive, without a dataset, or with an empty name.
    m_field = Active() && ds && !m_fieldName.isEmpty() ? ds->FindField(m_fieldName) : nullptr;
}

} // namespace controls
