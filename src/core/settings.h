#pragma once

#include "platform/ini/inistore.h"

/// The per-user settings file "Gildmore.ini" in the configuration folder, opened on first use (after
/// `AppPaths` is set up).
ini::IniFile &LocalIni();
/// The shared settings; their text is kept in `Cfg.Data` (`TDM::LoadCfg`, `TDM::SaveCfg`).
ini::MemIniFile &SharedIni();
/// The scrambled database password setting, [DB] Pwd of `LocalIni` (`DecodeStr` gives the password); gmr and
/// the updater open the database with it.
QString DbPasswordSetting();
