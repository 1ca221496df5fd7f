#pragma once

#include "platform/gui/scopedinstall.h"

#include <QString>

#include <optional>

class QWidget;

namespace gui {

/// Modal one-line input boxes. Windows reach them through `inputs()` so that a test scripts the answers.
class InputBoxes
{
public:
    virtual ~InputBoxes() = default;

    /// The text entered, or nullopt when the box was cancelled.
    virtual std::optional<QString> text(QWidget *parent, const QString &caption, const QString &prompt,
                                        const QString &defaultText = {}) = 0;
    /// As `text`, with the characters hidden.
    virtual std::optional<QString> password(QWidget *parent, const QString &caption, const QString &prompt) = 0;
};

/// The installed implementation: the QInputDialog one unless a test installed a fake.
InputBoxes &inputs();
/// Makes `impl` (not owned; null: the real one) the answer of `inputs()`; returns the previous one.
InputBoxes *installInputs(InputBoxes *impl);
using ScopedInputs = ScopedInstall<InputBoxes, &installInputs>;

} // namespace gui
