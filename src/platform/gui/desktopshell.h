#pragma once

#include "platform/gui/shell.h"

namespace gui {

/// The shell on QDesktopServices.
class DesktopShell final : public Shell
{
protected:
    bool launch(const QUrl &url) override;
};

} // namespace gui
