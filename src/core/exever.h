#pragma once

// The program file's version (Exe Ver): what the about box shows, the update check sends and the updater
// compares.

#include <QString>

/// The running program's file: by default the executable itself; tests point it at another file.
QString ExeFileName();
/// Replaces the program file the version and the update check read (empty: the executable again).
void SetExeFileName(const QString &path);

/// The program file's version "a.b.c.d" from its version block (the last FileVersion found); empty when
/// the file carries none.
QString GetExeVerStr();

/// A comparable number of a version text "a.b.c.d" (b and c of one or two digits, d of one to four):
/// a followed by b and c padded to two digits and d to four (2025.5.22.1315 gives 202505221315); 0 for any
/// other text, and for one that does not fit a signed 64-bit integer.
qint64 VerToInt64(const QString &ver);
