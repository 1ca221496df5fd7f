#pragma once

#include "controls/dataaware.h"

#include <QCheckBox>

namespace dataset {
class TDataSource;
class TField;
}

namespace controls {

/// A check box bound to a Boolean field (Null shows unticked); a click writes the field at once.
class DBCheckBox : public DataAware<QCheckBox>
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit DBCheckBox(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void ShowValue() override;
    void WriteValue() override;
    void UpdateEditable() override;

private:
    void userClicked(bool checked);
};

} // namespace controls
