#pragma once

#include "platform/gui/messageboxes.h"

namespace gui {

/// Message boxes on QMessageBox with Russian button texts; an empty caption becomes the application title.
class QtMessageBoxes final : public MessageBoxes
{
public:
    Button exec(QWidget *parent, const Box &box) override;
};

} // namespace gui
