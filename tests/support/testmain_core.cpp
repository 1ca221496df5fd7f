#include "support/qtwarnings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Test binaries of the layers below the windows: no widgets, so a layer that starts to need them fails here.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // From here on: the platform's start-up notes (a missing XDG_RUNTIME_DIR) are about the machine.
    failOnQtWarnings();
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    return failed ? failed : qtWarningsOutsideTests() ? 1 : 0;
}
