#include "support/qtwarnings.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Test binaries of the layers below the windows: no widgets, so a layer that starts to need them fails here.
int main(int argc, char **argv)
{
    failOnQtWarnings();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    return failed ? failed : qtWarningsOutsideTests() ? 1 : 0;
}
