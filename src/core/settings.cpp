/*
 * Keeps the per-user settings file behind a pointer that OpenLocalIni fills, replacing any earlier
 * one. The shared settings live in one store made on first use.
 */
#include "core/settings.h"

#include "core/paths.h"

#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<ini::IniFile> g_localIni;

} // namespace

ini::IniFile &LocalIni()
{
    if (!g_localIni)
        throw std::logic_error("LocalIni is used before start-up opened it");
    return *g_localIni;
}

void OpenLocalIni()
{
    g_localIni = std::make_unique<ini::IniFile>(AppPaths::localIniPath());
}

ini::MemIniFile &SharedIni()
{
    static ini::MemIniFile store;
    return store;
}
