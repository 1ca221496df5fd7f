#pragma once

#include <QString>

/// The shared helpers' initialisation, run once before the program body: the default formats from the
/// user's locale, the application name "Gildmore", the program and configuration folders (the latter
/// created), `LocalIni` opened on "Gildmore.ini", and the current user back to "Admin" with empty rights.
/// `programDir` empty: the executable's folder.
void InitSharedHelpers(const QString &programDir = {});

/// Registers the database drivers the program can connect through: the Jet provider under ADO, the ADO
/// driver and the socket SQL driver.
void RegisterDrivers();
