#include "core/formats.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/usrprm.h"
#include "platform/dbc/drivermanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

// The start-up sets up every shared object itself, in its order, before anything uses one.
TEST(StartUp, SharedHelpersAndDriversAreSetUpExplicitly)
{
    QTemporaryDir home;
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    CurrentUser().Name = u"Иванов"_s;
    CurrentUser().Rights.SetAll();

    InitSharedHelpers();
    RegisterDrivers();

    EXPECT_EQ(QCoreApplication::applicationName(), u"Gildmore"_s);
    EXPECT_EQ(AppPaths::programDir(), QCoreApplication::applicationDirPath() + u'/');
    EXPECT_EQ(AppPaths::configDir(), home.path() + u"/Gildmore/"_s);
    EXPECT_TRUE(QDir(AppPaths::configDir()).exists());
    EXPECT_EQ(LocalIni().fileName(), home.path() + u"/Gildmore/Gildmore.ini"_s);
    LocalIni().writeString(u"Auth"_s, u"LastLogin"_s, u"Admin"_s);
    EXPECT_TRUE(QFile::exists(AppPaths::localIniPath()));
    EXPECT_EQ(CurrentUser().Name, u"Admin"_s);
    EXPECT_EQ(CurrentUser().Rights.ToHex(), u"00"_s);
    EXPECT_EQ(CurrentUser().StockRights.Size(), 1);
    for (const QString &protocol : {u"ado"_s, u"socketsql"_s})
        EXPECT_TRUE(dbc::DriverManager().GetDriver(protocol)) << protocol.toStdString();

    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}
