/*
 * Gives shots the running main window resized to the asked size, and throws when the context holds
 * none.
 */
#include "app/shots/mainwindow.h"

#include "ui/frmmain.h"

#include <stdexcept>

namespace shots {

TfrmMain &mainWindow(const Context &ctx, int width, int height)
{
    if (!ctx.mainWindow)
        throw std::runtime_error("the program's main window is not up");
    ctx.mainWindow->resize(width, height);
    return *ctx.mainWindow;
}

} // namespace shots
