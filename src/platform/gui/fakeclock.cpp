/*
 * FakeClock keeps a list of the timers it created. Each FakeTimer registers itself when
 * constructed and removes itself when destroyed, and a dying clock detaches the survivors so they
 * no longer touch it. A timer records a due time on the clock's monotonic counter and a start
 * sequence number. advance repeatedly picks the earliest active timer that is due, moves time to
 * it, rearms or deactivates it, then fires it.
 */
#include "platform/gui/fakeclock.h"

#include "platform/gui/timer.h"

#include <algorithm>
#include <tuple>

namespace gui {

class FakeClock::FakeTimer final : public Timer
{
public:
    FakeTimer(FakeClock *clock, QObject *parent) : Timer(parent), m_clock(clock) { m_clock->m_timers.push_back(this); }
    ~FakeTimer() override
    {
        if (m_clock)
            std::erase(m_clock->m_timers, this);
    }

    using Timer::start;
    // Starting after the clock is gone does nothing; otherwise the due time counts from the
    // clock's current elapsed time.
    void start() override
    {
        if (!m_clock)
            return;
        m_active = true;
        arm(m_clock->m_elapsed + interval());
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    void arm(qint64 due)
    {
        m_due = due;
        m_order = ++m_clock->m_armed;
    }
    void detach() { m_clock = nullptr; }
    void fire() { emit timeout(); }

    bool m_active = false;
    qint64 m_due = 0;
    quint64 m_order = 0;

private:
    FakeClock *m_clock;
};

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start)) {}

FakeClock::~FakeClock()
{
    for (FakeTimer *t : m_timers)
        t->detach();
}

Timer *FakeClock::createTimer(QObject *parent)
{
    return new FakeTimer(this, parent);
}

void FakeClock::advance(qint64 ms)
{
    // Negative steps count as zero, so time never goes back.
    const qint64 target = m_elapsed + std::max<qint64>(ms, 0);
    for (;;) {
        // Searched afresh each round: a handler may start, stop or delete timers.
        FakeTimer *next = nullptr;
        for (FakeTimer *t : m_timers) {
            if (t->m_active && t->m_due <= target
                && (!next || std::tie(t->m_due, t->m_order) < std::tie(next->m_due, next->m_order)))
                next = t;
        }
        if (!next)
            break;
        // max keeps the counter from going back if the chosen timer is already overdue.
        moveTo(std::max(next->m_due, m_elapsed));
        if (next->isSingleShot())
            next->m_active = false;
        else
            next->arm(m_elapsed + std::max(next->interval(), 1)); // a 0 ms repeat still lets time move
        next->fire();
    }
    moveTo(std::max(target, m_elapsed)); // a handler that advanced further keeps its time
}

int FakeClock::activeTimers() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](const FakeTimer *t) { return t->m_active; }));
}

void FakeClock::moveTo(qint64 elapsed)
{
    m_now = m_now.addMSecs(elapsed - m_elapsed);
    m_elapsed = elapsed;
}

} // namespace gui
