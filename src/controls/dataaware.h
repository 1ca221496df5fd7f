#pragma once

#include "controls/fielddatalink.h"
#include "platform/gui/boundary.h"

#include <QKeyEvent>
#include <QWidget>

namespace dataset {
class TDataSource;
class TField;
}

namespace controls {

/// What every single-field control adds to its widget: the field link with its data source and field
/// name, read-only through the link, and the link's notifications turned into the control's own steps
/// (show the value, write it, re-evaluate whether it may be changed).
template<class Widget> class DataAware : public Widget
{
public:
    explicit DataAware(QWidget *parent = nullptr) : Widget(parent)
    {
        m_link.OnDataChange = [this] { ShowValue(); };
        m_link.OnEditingChange = [this] { UpdateEditable(); };
        m_link.OnActiveChange = [this] { LinkActiveChanged(); };
        m_link.OnUpdateData = [this] { WriteValue(); };
        m_link.OnFocusControl = [this] { FocusControl(); };
    }

    dataset::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(dataset::TDataSource *source)
    {
        // What was typed goes into the record before the control lets go of it.
        if (source != m_link.DataSource() && m_link.Modified() && m_link.Editing())
            gui::atBoundary(this, [&] { m_link.UpdateRecord(); });
        m_link.SetDataSource(source);
        SourceChanged();
    }
    const QString &DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    dataset::TField *Field() const { return m_link.Field(); }
    bool ReadOnly() const { return m_link.ReadOnly(); }
    void SetReadOnly(bool value)
    {
        m_link.SetReadOnly(value);
        UpdateEditable();
    }
    FieldDataLink &DataLink() { return m_link; }

protected:
    /// Shows the field's value (none while unbound).
    virtual void ShowValue() = 0;
    /// Writes the pending value into the field.
    virtual void WriteValue() {}
    /// Whether the control may change the field now (read-only, enabled).
    virtual void UpdateEditable() {}
    virtual void LinkActiveChanged() { UpdateEditable(); }
    /// After a new data source.
    virtual void SourceChanged()
    {
        UpdateEditable();
        ShowValue();
    }
    /// The field asked for its control.
    virtual void FocusControl() { this->setFocus(); }

    /// Escape over a pending value: the value is dropped and the field's shown again. True when it was.
    bool ResetOnEscape(QKeyEvent *event)
    {
        if (event->key() != Qt::Key_Escape || !m_link.Modified())
            return false;
        m_link.Reset();
        event->accept();
        return true;
    }

    /// The dataset into edit state for a change the user makes here; true when the field may change now.
    /// Going there writes what the other controls of the row hold, which can fail: its box is shown then.
    bool EditForUser()
    {
        bool editing = false;
        gui::atBoundary(this, [&] { editing = m_link.Edit(); });
        return editing;
    }

    FieldDataLink m_link;
};

} // namespace controls
