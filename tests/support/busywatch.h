#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>

// Header only: what a test sees of a window while the program works.
namespace test {

/// Counts the paint events a widget receives; read from any thread.
class PaintCount final : public QObject
{
public:
    std::atomic<int> paints{0};

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

/// Runs `work` while a timer of this thread calls `tick` every `everyMs` milliseconds (0: at each turn of the
/// events), until `tick` returns true. True when it did before `work` returned: this thread's events ran while
/// the work went on, and what `tick` waited for was there then. Work that blocks the thread gives false.
inline bool heldWhile(const std::function<void()> &work, const std::function<bool()> &tick, int everyMs = 2)
{
    bool working = true;
    bool held = false;
    QTimer poll;
    poll.setInterval(everyMs);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (working && !held)
            held = tick();
    });
    poll.start();
    work();
    working = false;
    return held;
}

/// What a busy window did while some work ran: whether it showed, and whether it dropped the input all the
/// while.
struct BusyWhile
{
    bool shown = false;
    bool inputDropped = true;
};

/// Runs `work` with `clock` moved 300 ms at each turn of the events, so the busy window `wait` falls due as
/// soon as the work lets events run.
template<class Wait, class Clock>
BusyWhile busyWindowWhile(const std::function<void()> &work, const Wait &wait, Clock &clock)
{
    BusyWhile seen;
    seen.shown = heldWhile(
        work,
        [&] {
            seen.inputDropped = seen.inputDropped && wait.dropsInput();
            clock.advance(300);
            return wait.isVisible();
        },
        0);
    return seen;
}

} // namespace test
