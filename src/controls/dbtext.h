#pragma once

#include "controls/dataaware.h"

#include <QLabel>

namespace dataset {
class TDataSource;
class TField;
}

namespace controls {

/// A label showing the display text of one field of the current record.
class DBText : public DataAware<QLabel>
{
    Q_OBJECT

public:
    explicit DBText(QWidget *parent = nullptr);

protected:
    void ShowValue() override;
    /// A label takes no focus.
    void FocusControl() override {}
};

} // namespace controls
