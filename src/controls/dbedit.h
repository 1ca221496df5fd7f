#pragma once

#include "controls/dataaware.h"

#include <QLineEdit>

namespace dataset {
class TDataSource;
class TField;
}

namespace controls {

/// A line edit bound to one field. Typing puts the dataset into edit state; the text is written into the
/// field when editing ends (Enter, leaving the edit) or before the dataset posts or scrolls; Escape shows
/// the field's value again. Enter also posts when `PostOnEnterPress` is set.
class DBEdit : public DataAware<QLineEdit>
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit DBEdit(QWidget *parent = nullptr);

    bool PostOnEnterPress() const { return m_postOnEnter; }
    void SetPostOnEnterPress(bool value) { m_postOnEnter = value; }
    bool Modified() const { return m_link.Modified(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void ShowValue() override;
    void WriteValue() override;
    void UpdateEditable() override;

private:
    void userEdited(const QString &text);
    /// Writes the pending text; false (after the error box) when the field refused it.
    bool commit();

    bool m_postOnEnter = false;
};

} // namespace controls
