#pragma once

#include <QString>

#include <functional>

class TfrmMain;

/// How gmr runs: the defaults are the real program's; tests point the folders elsewhere and watch.
struct TStartupOptions
{
    /// The program folder; empty: the executable's folder.
    QString ProgramDir;
    /// Called once the main window is shown, before the event loop runs (tests drive it from there).
    std::function<void(TfrmMain &)> MainShown;
};

/// The program's life from the unit set-up to the shutdown: the run lock, the data module and the
/// windows in their order, the database, the login, the main window and its event loop, then every
/// object freed in reverse order. Needs a QApplication. Returns the process exit code: 0 for a normal
/// end and a cancelled login, non-zero when a failure ends the program.
int RunGmr(const TStartupOptions &options = {});
