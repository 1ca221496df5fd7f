#include "ui/startup.h"

#include <QApplication>

// gmr takes no command line of its own; Qt's own options (-platform, -style) still apply.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return RunGmr();
}
