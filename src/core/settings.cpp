#include "core/settings.h"

#include "core/paths.h"

ini::IniFile &LocalIni()
{
    static ini::IniFile store(AppPaths::localIniPath());
    return store;
}

ini::MemIniFile &SharedIni()
{
    static ini::MemIniFile store;
    return store;
}

QString DbPasswordSetting()
{
    return LocalIni().readString(QStringLiteral("DB"), QStringLiteral("Pwd"), QString());
}
