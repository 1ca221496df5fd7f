#include "core/startup.h"
#include "ui/startup.h"

#include <QApplication>

// gmr takes no command line of its own; Qt's own options (-platform, -style) still apply.
int main(int argc, char **argv)
{
    PreferRussianLocale();
    QApplication app(argc, argv);
    return RunGmr();
}
