#pragma once

#include "app/shots/shots.h"

class TfrmMain;

namespace shots {

/// The program's own main window (over the demo register, logged in as Admin) at the given size.
TfrmMain &mainWindow(const Context &ctx, int width, int height);

} // namespace shots
