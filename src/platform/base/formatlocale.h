#pragma once

#include <QLocale>

/// The one locale the program writes numbers and dates in where no format of its own applies (Jet's
/// Format family in queries and reports): Russian, like the program's calendar names.
const QLocale &formatLocale();
