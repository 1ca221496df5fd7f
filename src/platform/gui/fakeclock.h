#pragma once

#include "platform/gui/clock.h"

#include <vector>

namespace gui {

/// A clock that stands still until a test moves it. Its timers fire only inside `advance`, in the
/// order they fall due (timers due at the same moment in the order they were started), each at its
/// own moment: `now()` inside a timeout handler is the time the timer fell due.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    ~FakeClock() override;

    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    QDateTime now() const override { return m_now; }
    qint64 elapsedMs() const override { return m_elapsed; }
    Timer *createTimer(QObject *parent) override;

    /// Moves time forward by `ms`, firing every timer that falls due on the way.
    void advance(qint64 ms);
    /// Sets the wall clock; the monotonic counter and the timers are untouched.
    void setNow(const QDateTime &now) { m_now = now; }
    int activeTimers() const;

private:
    class FakeTimer;
    friend class FakeTimer;

    void moveTo(qint64 elapsed);

    QDateTime m_now;
    qint64 m_elapsed = 0;
    quint64 m_armed = 0; // start counter: breaks ties between timers due at the same moment
    std::vector<FakeTimer *> m_timers;
};

} // namespace gui
