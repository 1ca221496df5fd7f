#include "support/qtwarnings.h"

#include <QApplication>

#include <gtest/gtest.h>

// One offscreen application per test binary; widget tests need it and the rest do not mind.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // From here on: the platform's start-up notes (a missing XDG_RUNTIME_DIR) are about the machine.
    failOnQtWarnings();
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    return failed ? failed : qtWarningsOutsideTests() ? 1 : 0;
}
