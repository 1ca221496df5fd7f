/*
 * Start-up helpers: they pick the program's locale, set up the desktop (PNG reading, icon theme,
 * window icon, Qt's Russian texts), initialise the shared helpers and register the database
 * drivers. PreferRussianLocale has to run before the application object reads the environment, and
 * InitDesktop needs that object. InitSharedHelpers sets up AppPaths before OpenLocalIni, which
 * takes its file path from AppPaths.
 */
#include "core/startup.h"

#include "core/appicon.h"
#include "core/formats.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/usrprm.h"
#include "db/adodriver.h"
#include "db/socketdriver.h"
#include "platform/ado/jet/jetprovider.h"
#include "platform/gui/missingwords.h"
#include "platform/gui/pngreader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

QLocale ProgramLocale(const QLocale &system)
{
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Russian, QLocale::Russia);
    return system;
}

namespace {

// Drops any codeset after '.' and any modifier after '@' before comparing, so "C.UTF-8" and
// "POSIX@euro" both count as the C locale.
bool namesCLocale(const QByteArray &value)
{
    QByteArray name = value;
    for (const char end : {'.', '@'}) {
        if (const qsizetype at = name.indexOf(end); at >= 0)
            name.truncate(at);
    }
    return name == "C" || name == "POSIX";
}

} // namespace

void PreferRussianLocale()
{
    static constexpr char kRussian[] = "ru_RU.UTF-8";
    // A set LC_ALL overrides LANG, so it decides alone: only a C/POSIX value is replaced, and LANG
    // is left as it is.
    if (const QByteArray all = qgetenv("LC_ALL"); !all.isEmpty()) {
        if (namesCLocale(all))
            qputenv("LC_ALL", kRussian);
        return;
    }
    if (const QByteArray lang = qgetenv("LANG"); lang.isEmpty() || namesCLocale(lang))
        qputenv("LANG", kRussian);
}

namespace {

// Without a desktop session no icon theme is chosen (or only the base one, which has no command
// pictures): the installed Adwaita theme gives them.
void useIconTheme()
{
    const QString current = QIcon::themeName();
    // A theme the desktop chose, other than the base "hicolor", is kept.
    if (!current.isEmpty() && current != u"hicolor"_s)
        return;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &dir :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, u"icons"_s, QStandardPaths::LocateDirectory)) {
        if (!paths.contains(dir))
            paths.append(dir);
    }
    QIcon::setThemeSearchPaths(paths);
    for (const QString &dir : paths) {
        if (QFileInfo::exists(dir + u"/Adwaita/index.theme"_s)) {
            QIcon::setThemeName(u"Adwaita"_s);
            return;
        }
    }
}

} // namespace

bool InitDesktop()
{
    QLocale::setDefault(ProgramLocale());
    gui::readPngByName();
    useIconTheme();
    QApplication::setWindowIcon(AppIcon());
    // Owned by the application object: it lives exactly as long as the one it is installed in.
    static QPointer<QTranslator> qt;
    // The QPointer turns null once the application object deletes the translator, so a later
    // application object gets a new one.
    if (qt)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    // When the translation file is missing, nothing is installed and the result is false;
    // MissingQtWords is installed only together with Qt's own translation.
    if (!translator->load(u"qtbase_ru"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    qt = translator;
    QCoreApplication::installTranslator(qt);
    QCoreApplication::installTranslator(new gui::MissingQtWords(QCoreApplication::instance()));
    return true;
}

void InitSharedHelpers(const QString &programDir)
{
    defaultFormats() = FormatSettings::fromLocale(ProgramLocale());
    QCoreApplication::setApplicationName(QString::fromLatin1(kAppName));
    // SharedIni is emptied and AppPaths is set up before OpenLocalIni opens the file at the path
    // that AppPaths gives.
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
