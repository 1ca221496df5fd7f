#include "core/settings.h"

#include "core/paths.h"

#include <memory>

ini::IniFile &LocalIni()
{
    // Follows the configuration folder, so a program folder set up again (tests) gets its own file.
    static std::unique_ptr<ini::IniFile> store;
    const QString path = AppPaths::localIniPath();
    if (!store || store->fileName() != path)
        store = std::make_unique<ini::IniFile>(path);
    return *store;
}

ini::MemIniFile &SharedIni()
{
    static ini::MemIniFile store;
    return store;
}
