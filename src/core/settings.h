#pragma once

#include "platform/ini/inistore.h"

/// The per-user settings file "Gildmore.ini" in the configuration folder. It is opened by
/// `OpenLocalIni` during start-up (after `AppPaths` is set up); using it before throws std::logic_error.
ini::IniFile &LocalIni();
/// (Re)opens `LocalIni` on `AppPaths::localIniPath()`.
void OpenLocalIni();
/// The shared settings; their text is kept in `Cfg.Data` (`TDM::LoadCfg`, `TDM::SaveCfg`).
ini::MemIniFile &SharedIni();
