#include "core/startup.h"

#include "core/formats.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/usrprm.h"
#include "db/adodriver.h"
#include "db/socketdriver.h"
#include "platform/ado/jet/jetprovider.h"

#include <QCoreApplication>
#include <QLocale>

void InitSharedHelpers(const QString &programDir)
{
    defaultFormats() = FormatSettings::fromLocale(QLocale::system());
    QCoreApplication::setApplicationName(QString::fromLatin1(kAppName));
    SharedIni().setLines({});
    AppPaths::initDefault(programDir);
    OpenLocalIni();
    CurrentUser() = TCurrentUser();
}

void RegisterDrivers()
{
    ado::jet::registerJetProvider();
    db::registerAdoDriver();
    db::registerSocketDriver();
}
