/*
 * Checks the program's start-up steps. InitSharedHelpers and RegisterDrivers must set the
 * application name, program and config directories, the local ini file and the current user, and
 * register the ado and socketsql drivers. PreferRussianLocale must rewrite LC_ALL and LANG only
 * when they are unset or name the C or POSIX locale. Environment variables the tests change are
 * put back at the end.
 */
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
    // XDG_CONFIG_HOME is pointed at a temporary directory, so the config directory and ini file
    // land there; the old value is restored at the end.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    // A name and full rights are set beforehand. The checks after start-up expect Admin, rights 00
    // and one stock right, so start-up replaces the user rather than keeping it.
    CurrentUser().Name = u"Иванов"_s;
    CurrentUser().Rights.SetAll();

    InitSharedHelpers();
    RegisterDrivers();

    EXPECT_EQ(QCoreApplication::applicationName(), u"Gildmore"_s);
    EXPECT_EQ(AppPaths::programDir(), QCoreApplication::applicationDirPath() + u'/');
    EXPECT_EQ(AppPaths::configDir(), home.path() + u"/Gildmore/"_s);
    EXPECT_TRUE(QDir(AppPaths::configDir()).exists());
    EXPECT_EQ(LocalIni().fileName(), home.path() + u"/Gildmore/Gildmore.ini"_s);
    // The ini file's existence is checked only after this write.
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

// A process started without a locale, or with the C one, gets the Russian one before Qt reads it; a chosen
// one stays.
TEST(StartUp, RussianLocaleStandsInForNoneOrTheCOne)
{
    struct Case
    {
        const char *lcAll, *lang; ///< nullptr: not set
        const char *wantLcAll, *wantLang;
    };
    // LC_ALL "C" becomes Russian while the German LANG beside it is kept. A chosen LC_ALL such as
    // en_GB stays, and LANG is left unset.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "ru_RU.UTF-8"},       {nullptr, "C", nullptr, "ru_RU.UTF-8"},
        {nullptr, "C.UTF-8", nullptr, "ru_RU.UTF-8"},     {nullptr, "POSIX", nullptr, "ru_RU.UTF-8"},
        {nullptr, "de_DE.UTF-8", nullptr, "de_DE.UTF-8"}, {"C", "de_DE.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8"},
        {"en_GB.UTF-8", nullptr, "en_GB.UTF-8", nullptr},
    };
    const QByteArray savedAll = qgetenv("LC_ALL");
    const QByteArray savedLang = qgetenv("LANG");
    const auto set = [](const char *name, const char *value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    // "<unset>" tells an unset variable apart from one set to an empty value.
    const auto get = [](const char *name) { return qEnvironmentVariableIsSet(name) ? qgetenv(name) : "<unset>"; };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " / " + (c.lang ? c.lang : "-"));
        set("LC_ALL", c.lcAll);
        set("LANG", c.lang);
        PreferRussianLocale();
        EXPECT_EQ(get("LC_ALL"), c.wantLcAll ? QByteArray(c.wantLcAll) : "<unset>");
        EXPECT_EQ(get("LANG"), c.wantLang ? QByteArray(c.wantLang) : "<unset>");
    }
    set("LC_ALL", savedAll.isEmpty() ? nullptr : savedAll.constData());
    set("LANG", savedLang.isEmpty() ? nullptr : savedLang.constData());
}
