#include "ui/windowregistry.h"

TWindowRegistry &Windows()
{
    static TWindowRegistry registry;
    return registry;
}

void RegisterWindows(TWindowRegistry &registry)
{
    // Not built yet, so their steps and commands are skipped: the report strings, the splash, the
    // reference books, the import, settings, fiscal, report and print windows, the update check, the
    // plugin loader, the search, state-register and webcam windows, and the about box.
    (void)registry;
}
