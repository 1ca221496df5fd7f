#pragma once

#include <QString>

#include <functional>

/// The plugin library loaded at start-up: zero everywhere until `LoadPlugin` accepts one. The entry points
/// are kept, not called; an accepted library stays loaded until the process ends.
struct TPluginLib
{
    void *handle = nullptr;
    void *Run = nullptr;
    void *ShowFrame = nullptr;
};

/// The text a plugin's `LibInfo` must return (see core/pluginsig.h).
const QString &PluginSig();

/// Loads the first "*.gmp" of the program folder, in name order, when it answers `LibInfo` with
/// `PluginSig` and `InitializeLib` (given the application object) with "Gildmore plugin library";
/// otherwise it is unloaded again. A file its group or others may write, in a folder they may write, or owned
/// by neither this user nor root, is passed over, and so is a symbolic link owned by anyone else, whatever it
/// points to. The file is opened once and checked as opened, and that file is what is loaded. Every failure is
/// silent; only the first file is ever tried. `progress`, when given, hears "Loading plugin  <name>"; a found file
/// costs a 300 ms pause (the splash stays up), no file costs none.
void LoadPlugin(const std::function<void(const QString &)> &progress, TPluginLib &lib);
