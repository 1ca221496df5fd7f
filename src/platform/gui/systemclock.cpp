/*
 * Supplies the real clock. Wall time comes from the system and elapsed milliseconds from a
 * QElapsedTimer started at construction. Timers wrap a child QTimer and forward its timeout as the
 * Timer signal.
 */
#include "platform/gui/systemclock.h"

#include "platform/gui/timer.h"

#include <QTimer>

namespace gui {

namespace {

class SystemTimer final : public Timer
{
public:
    explicit SystemTimer(QObject *parent) : Timer(parent), m_timer(new QTimer(this))
    {
        connect(m_timer, &QTimer::timeout, this, &Timer::timeout);
    }

    using Timer::start;
    // The single-shot flag is copied on each start because the base class only stores it.
    // QTimer::start also restarts a running timer, as Timer::start promises.
    void start() override
    {
        m_timer->setSingleShot(isSingleShot());
        m_timer->start(interval());
    }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer *m_timer;
};

} // namespace

SystemClock::SystemClock()
{
    m_elapsed.start();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::elapsedMs() const
{
    return m_elapsed.elapsed();
}

Timer *SystemClock::createTimer(QObject *parent)
{
    return new SystemTimer(parent);
}

} // namespace gui
