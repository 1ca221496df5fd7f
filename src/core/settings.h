#pragma once

#include "platform/ini/inistore.h"

/// The per-user settings file "Gildmore.ini" in the configuration folder, opened on first use (after
/// `AppPaths` is set up).
ini::IniFile &LocalIni();
/// The shared settings; their text is kept in `Cfg.Data` (`TDM::LoadCfg`, `TDM::SaveCfg`).
ini::MemIniFile &SharedIni();
