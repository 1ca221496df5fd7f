#pragma once

#include <QLocale>
#include <QString>

/// The locale the program reads and writes numbers and dates with: the system's, or Russian where the
/// system's is C/POSIX (a process started without LANG).
QLocale ProgramLocale(const QLocale &system = QLocale::system());

/// Run before the application object is made: where the environment names no locale or the C/POSIX one
/// (LC_ALL, else LANG), it names the Russian one, so Qt's own dialogs also write dates and sizes as the
/// program does. A locale the environment chose is kept.
void PreferRussianLocale();

/// The program's desktop, for gmr and the updater: `ProgramLocale` as the default locale (date boxes,
/// number boxes), the desktop's icon theme (Adwaita where no desktop chose one), PNG files read without
/// asking every image plugin (`gui::readPngByName`) and Qt's own Russian
/// texts (file dialogs, the calendar, standard buttons). Returns whether Qt's translation was found.
/// Needs a QGuiApplication; calling it again changes nothing.
bool InitDesktop();

/// The shared helpers' initialisation, run once before the program body: the default formats from
/// `ProgramLocale`, the application name "Gildmore", the program and configuration folders (the latter
/// created), `LocalIni` opened on "Gildmore.ini", and the current user back to "Admin" with empty rights.
/// `programDir` empty: the executable's folder.
void InitSharedHelpers(const QString &programDir = {});

/// Registers the database drivers the program can connect through: the Jet provider under ADO, the ADO
/// driver and the socket SQL driver.
void RegisterDrivers();
