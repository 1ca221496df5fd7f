#pragma once

#include "controls/dataaware.h"

#include <QPlainTextEdit>

namespace dataset {
class TDataSource;
class TField;
}

namespace controls {

/// A multi-line text bound to a memo or text field; written when it loses the focus or before the dataset
/// posts or scrolls; Escape shows the field's value again.
class DBMemo : public DataAware<QPlainTextEdit>
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit DBMemo(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void ShowValue() override;
    void WriteValue() override;
    void UpdateEditable() override;

private:
    void userEdited();

    bool m_showing = false;
};

} // namespace controls
