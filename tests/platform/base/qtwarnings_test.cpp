#include "support/qtwarnings.h"

#include <QThread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The test mains' message handler: the suite's net for warnings that used to scroll past.

TEST(QtWarnings, AWarningOrCriticalFailsTheTestThatPrintsIt)
{
    EXPECT_NONFATAL_FAILURE(qWarning("QObject::connect: signal not found in QHeaderView"),
                            "Qt warning: QObject::connect: signal not found in QHeaderView");
    EXPECT_NONFATAL_FAILURE(qCritical("broken"), "Qt warning: broken");
    // A warning from another thread fails the test as well.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            QThread *t = QThread::create([] { qWarning("from a thread"); });
            t->start();
            t->wait();
            delete t;
        },
        "Qt warning: from a thread");
    qDebug("a debug message is no failure");
    qInfo("nor is information");
    // The offscreen platform's note that it ignores a window's size hints is about the test platform.
    qWarning("This plugin does not support propagateSizeHints()");
    EXPECT_NONFATAL_FAILURE(qWarning("This plugin does not support propagateSizeHints() at all"),
                            "Qt warning: This plugin does not support propagateSizeHints() at all");
}

TEST(QtWarnings, AnAllowedWarningPassesOnlyWhileAllowedAndMustAppear)
{
    {
        AllowQtWarning allow(QRegularExpression(u"^expected"_s));
        qWarning("expected, and twice");
        qWarning("expected again");
        EXPECT_NONFATAL_FAILURE(qWarning("something else"), "Qt warning: something else");
    }
    EXPECT_NONFATAL_FAILURE(qWarning("expected after the guard"), "Qt warning: expected after the guard");
    EXPECT_NONFATAL_FAILURE({ AllowQtWarning allow(QRegularExpression(u"^never"_s)); },
                            "the allowed Qt warning never came: ^never");
}
