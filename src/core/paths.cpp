/*
 * Keeps the program and configuration folders in two file-level strings that `init` sets and the
 * accessors join file names onto. `init` or `initDefault` must run before any accessor, or the
 * joined names carry no folder.
 */
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

QString g_programDir;
QString g_configDir;

QString withSlash(QString dir)
{
    // `cleanPath` strips a trailing slash, so one is appended again: "/opt/app/" becomes
    // "/opt/app" and then "/opt/app/". The check keeps the root "/" from becoming "//".
    dir = QDir::cleanPath(dir);
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

} // namespace

void AppPaths::initDefault(const QString &programDir)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty `programDir` falls back to the executable's folder.
    init(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir,
         base + u'/' + QString::fromLatin1(kAppName));
}

void AppPaths::init(const QString &programDir, const QString &configDir)
{
    g_programDir = withSlash(programDir);
    g_configDir = withSlash(configDir);
    QDir().mkpath(g_configDir);
}

const QString &AppPaths::programDir()
{
    return g_programDir;
}
QString AppPaths::dbPath()
{
    return g_programDir + u"gmr.mdb"_s;
}
QString AppPaths::wrkImgDir()
{
    return g_programDir + u"WrkImg"_s;
}
QString AppPaths::matImgDir()
{
    return g_programDir + u"MatImg"_s;
}
QString AppPaths::filesDir()
{
    return g_programDir + u"GldFiles"_s;
}
const QString &AppPaths::configDir()
{
    return g_configDir;
}
QString AppPaths::localIniPath()
{
    return g_configDir + u"Gildmore.ini"_s;
}
