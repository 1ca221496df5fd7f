#pragma once

#include <QRegularExpression>

/// Test mains fail the running test on any Qt warning or critical message. A test that provokes a
/// warning on purpose allows it for the guard's life; the warning must then appear at least once.
class AllowQtWarning
{
public:
    explicit AllowQtWarning(const QRegularExpression &pattern);
    ~AllowQtWarning();
    AllowQtWarning(const AllowQtWarning &) = delete;
    AllowQtWarning &operator=(const AllowQtWarning &) = delete;

private:
    QRegularExpression m_pattern;
    int m_seen = 0;
    friend bool allowedQtWarning(const QString &message);
};

/// Notes of the offscreen platform the tests run on about what it leaves out; a real desktop platform
/// prints none of them, so they say nothing about the code under test.
bool offscreenPlatformNote(const QString &message);

/// Installs the handler; called by the test mains.
void failOnQtWarnings();
/// Warnings printed outside any test (static setup, teardown); the mains fail the run on them.
int qtWarningsOutsideTests();
