#pragma once

#include <QString>

#include <functional>

class QWidget;
class TfrmMain;

/// The screenshot tool: every window registers a shot that builds it over the demo database and saves PNGs.
namespace shots {

/// What a shot finds ready: the demo program folder, whose gmr.mdb the running program has open in its
/// data module `DM()`, the folder the PNGs go to, and the program's main window as the start-up shows it.
struct Context
{
    QString programDir;
    QString outDir;
    TfrmMain *mainWindow = nullptr;
};

using ShotFn = std::function<void(const Context &)>;

/// Registers a shot at static initialisation; the tool runs them in name order.
struct Registrar
{
    Registrar(const char *name, ShotFn fn);
};

/// Shows `w` offscreen at its current size, lets pending events and timers settle, and writes
/// `<outDir>/<name>.png`. Throws std::runtime_error when nothing could be written.
void save(QWidget &w, const QString &name);

/// Processes events for `ms` milliseconds (deferred loads, timers) before a save.
void settle(int ms = 50);

} // namespace shots

/// Defines and registers a shot: `GMR_SHOT(items_grid) { ...; shots::save(grid, "items_grid"); }`.
#define GMR_SHOT(id)                                                                                                   \
    static void gmrShot_##id(const shots::Context &ctx);                                                               \
    static const shots::Registrar gmrShotRegistrar_##id(#id, gmrShot_##id);                                            \
    static void gmrShot_##id([[maybe_unused]] const shots::Context &ctx)
