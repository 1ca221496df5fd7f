#pragma once

#include "platform/gui/inputboxes.h"

namespace gui {

/// Input boxes on QInputDialog with Russian button texts.
class QtInputBoxes final : public InputBoxes
{
public:
    std::optional<QString> text(QWidget *parent, const QString &caption, const QString &prompt,
                                const QString &defaultText = {}) override;
    std::optional<QString> password(QWidget *parent, const QString &caption, const QString &prompt) override;
};

} // namespace gui
