#include <QCoreApplication>

#include <gtest/gtest.h>

// Test binaries of the layers below the windows: no widgets, so a layer that starts to need them fails here.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
