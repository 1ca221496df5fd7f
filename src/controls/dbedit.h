#pragma once

#include "controls/fielddatalink.h"

#include <QLineEdit>

namespace dataset {
class TDataSource;
class TField;
}

namespace controls {

/// A line edit bound to one field. Typing puts the dataset into edit state; the text is written into the
/// field when editing ends (Enter, leaving the edit) or before the dataset posts or scrolls; Escape shows
/// the field's value again. Enter also posts when `PostOnEnterPress` is set.
class DBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DBEdit(QWidget *parent = nullptr);

    dataset::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(dataset::TDataSource *source);
    const QString &DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    dataset::TField *Field() const { return m_link.Field(); }
    bool ReadOnly() const { return m_link.ReadOnly(); }
    void SetReadOnly(bool value);
    bool PostOnEnterPress() const { return m_postOnEnter; }
    void SetPostOnEnterPress(bool value) { m_postOnEnter = value; }
    bool Modified() const { return m_link.Modified(); }
    FieldDataLink &DataLink() { return m_link; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showValue();
    void userEdited(const QString &text);
    void updateReadOnly();
    /// Writes the pending text; false (after the error box) when the field refused it.
    bool commit();

    FieldDataLink m_link;
    bool m_postOnEnter = false;
};

} // namespace controls
