#pragma once

#include <QString>

/// The program's folders and files. Folders end with '/', as the program joins names straight onto them.
class AppPaths final
{
public:
    /// Program folder = `programDir`, by default the executable's folder; configuration folder =
    /// "Gildmore" under the user's configuration location, created (with parents) when missing.
    static void initDefault(const QString &programDir = {});
    /// Points both folders elsewhere (tests); the configuration folder is created when missing.
    static void init(const QString &programDir, const QString &configDir);

    static const QString &programDir();
    static QString dbPath();    ///< program folder + "gmr.mdb"
    static QString wrkImgDir(); ///< program folder + "WrkImg" (no trailing separator)
    static QString matImgDir(); ///< program folder + "MatImg"
    static QString filesDir();  ///< program folder + "GldFiles"
    static const QString &configDir();
    static QString localIniPath(); ///< configuration folder + "Gildmore.ini"
};

/// The application name that names the configuration folder.
inline constexpr const char *kAppName = "Gildmore";
