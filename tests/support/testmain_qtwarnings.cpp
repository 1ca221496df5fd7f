/*
 * Implements the Qt message handler that the test mains install. Every message is printed to
 * stderr. Warnings, criticals and fatals fail the running test unless they are offscreen-platform
 * notes or match a live AllowQtWarning. Outside any test they are counted for
 * qtWarningsOutsideTests. AllowQtWarning guards register in g_allowed under g_mutex, because Qt
 * may call the handler from any thread.
 */
#include "support/qtwarnings.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace {

QMutex g_mutex;
std::vector<AllowQtWarning *> g_allowed;
// Atomic, since the handler can run on any thread.
std::atomic<int> g_outside{0};

} // namespace

bool offscreenPlatformNote(const QString &message)
{
    return message == QLatin1StringView("This plugin does not support propagateSizeHints()")
           || message == QLatin1StringView("This plugin does not support raise()")
           || message == QLatin1StringView("This plugin does not support grabbing the keyboard");
}

// The first matching guard gets the credit for the message; later guards with overlapping patterns
// do not.
bool allowedQtWarning(const QString &message)
{
    QMutexLocker lock(&g_mutex);
    for (AllowQtWarning *allow : g_allowed) {
        if (allow->m_pattern.match(message).hasMatch()) {
            ++allow->m_seen;
            return true;
        }
    }
    return false;
}

AllowQtWarning::AllowQtWarning(const QRegularExpression &pattern) : m_pattern(pattern)
{
    QMutexLocker lock(&g_mutex);
    g_allowed.push_back(this);
}

AllowQtWarning::~AllowQtWarning()
{
    {
        QMutexLocker lock(&g_mutex);
        std::erase(g_allowed, this);
    }
    // Checked after leaving the list, so a guard whose warning never came fails the test that owns
    // it.
    EXPECT_GT(m_seen, 0) << "the allowed Qt warning never came: " << m_pattern.pattern().toStdString();
}

void failOnQtWarnings()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        const QString text = qFormatLogMessage(type, context, message);
        std::fprintf(stderr, "%s\n", qPrintable(text));
        // Debug and info messages stop here, after being printed.
        if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
            return;
        if (offscreenPlatformNote(message) || allowedQtWarning(message))
            return;
        if (::testing::UnitTest::GetInstance()->current_test_info())
            ADD_FAILURE() << "Qt warning: " << message.toStdString();
        else
            ++g_outside;
        // A fatal message is recorded first and then aborts.
        if (type == QtFatalMsg)
            std::abort();
    });
}

int qtWarningsOutsideTests()
{
    return g_outside;
}
