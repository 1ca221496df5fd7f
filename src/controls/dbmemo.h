#pragma once

#include "controls/fielddatalink.h"

#include <QPlainTextEdit>

namespace dataset {
class TDataSource;
class TField;
}

namespace controls {

/// A multi-line text bound to a memo or text field; written when it loses the focus or before the dataset
/// posts or scrolls; Escape shows the field's value again.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DBMemo(QWidget *parent = nullptr);

    dataset::TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(dataset::TDataSource *source);
    const QString &DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name) { m_link.SetFieldName(name); }
    dataset::TField *Field() const { return m_link.Field(); }
    void SetReadOnly(bool value);
    FieldDataLink &DataLink() { return m_link; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showValue();
    void userEdited();
    void updateReadOnly();

    FieldDataLink m_link;
    bool m_showing = false;
};

} // namespace controls
