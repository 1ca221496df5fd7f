/*
 * Exercises two clocks. FakeClock's timers fire only as advance() moves its time, while
 * SystemClock's timers fire through the Qt event loop. ClockFixture parents its timers to one
 * QObject and logs each timeout with the fake clock's elapsed time, so a test can compare the
 * firing sequence as "name@ms" strings. The tests cover due times that coincide, single-shot and
 * repeating timers, handlers that stop, restart or delete their timer, and a timer that outlives
 * its clock.
 */
#include "platform/gui/fakeclock.h"
#include "platform/gui/systemclock.h"
#include "platform/gui/timer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Fired
{
    QString name;
    qint64 at;
};

/// A parent for the timers and a log of their firings with the clock's time.
class ClockFixture : public ::testing::Test
{
protected:
    // Creates a timer on the fake clock, connects its timeout to log the name with the clock time
    // at that moment, then starts it. The timer is returned so a test can attach more handlers or
    // change it.
    gui::Timer *timer(const QString &name, int ms, bool singleShot)
    {
        gui::Timer *t = clock.createTimer(&owner);
        t->setSingleShot(singleShot);
        QObject::connect(t, &gui::Timer::timeout, &owner, [this, name] { fired.push_back({name, clock.elapsedMs()}); });
        t->start(ms);
        return t;
    }
    QStringList names() const
    {
        QStringList out;
        for (const Fired &f : fired)
            out << u"%1@%2"_s.arg(f.name).arg(f.at);
        return out;
    }

    gui::FakeClock clock;
    QObject owner;
    std::vector<Fired> fired;
};

} // namespace

TEST_F(ClockFixture, FiresDueTimersInOrderAtTheirOwnTime)
{
    timer(u"blink"_s, 500, false);
    timer(u"busy"_s, 300, true);
    timer(u"typing"_s, 500, true); // due with the first blink: started later, fires after it

    // Over 1100 ms, busy fires at 300, blink at 500, typing at 500 after blink, and blink again at
    // 1000. blink is the only repeating timer, so it alone stays active.
    clock.advance(1100);
    EXPECT_EQ(names(), QStringList({u"busy@300"_s, u"blink@500"_s, u"typing@500"_s, u"blink@1000"_s}));
    EXPECT_EQ(clock.elapsedMs(), 1100);
    EXPECT_EQ(clock.activeTimers(), 1);
}

TEST_F(ClockFixture, NothingFiresBeforeItsTime)
{
    gui::Timer *t = timer(u"busy"_s, 300, true);
    clock.advance(299);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(t->isActive());
    clock.advance(1);
    EXPECT_EQ(names(), QStringList{u"busy@300"_s});
    EXPECT_FALSE(t->isActive());
}

TEST_F(ClockFixture, WallClockMovesWithTheTimers)
{
    const QDateTime start = clock.now();
    QDateTime seen;
    gui::Timer *t = timer(u"update check"_s, 10 * 60 * 1000, true);
    QObject::connect(t, &gui::Timer::timeout, &owner, [&] { seen = clock.now(); });
    // The ten-minute timer fires inside a fifty-minute advance, and now() in its handler must read
    // start plus ten minutes, not the end of the advance.
    clock.advance(50 * 60 * 1000);
    EXPECT_EQ(seen, start.addSecs(10 * 60));
    EXPECT_EQ(clock.now(), start.addSecs(50 * 60));
    EXPECT_EQ(clock.today(), start.date());
}

TEST_F(ClockFixture, HandlersMayStopRestartAndDeleteTimers)
{
    gui::Timer *a = timer(u"a"_s, 100, false);
    gui::Timer *b = timer(u"b"_s, 150, false);
    // The update-check pattern: stop on the tick, start again with a new period.
    QObject::connect(a, &gui::Timer::timeout, &owner, [a] {
        a->stop();
        a->start(400);
    });
    QObject::connect(b, &gui::Timer::timeout, &owner, [b] { delete b; });
    // a fires at 100, then restarts with 400 ms and fires at 500 and 900. b deletes itself at 150,
    // so its tick at 300 never comes.
    clock.advance(1000);
    EXPECT_EQ(names(), QStringList({u"a@100"_s, u"b@150"_s, u"a@500"_s, u"a@900"_s}));
}

TEST_F(ClockFixture, StoppedTimerStaysQuietAndChangingTheIntervalRestarts)
{
    gui::Timer *t = timer(u"t"_s, 500, false);
    clock.advance(400);
    t->setInterval(300); // restarts from now: due at 700
    clock.advance(200);
    EXPECT_TRUE(fired.empty());
    clock.advance(100);
    t->stop();
    clock.advance(5000);
    EXPECT_EQ(names(), QStringList{u"t@700"_s});
}

TEST(FakeClock, TimerOutlivingTheClockIsInert)
{
    QObject owner;
    gui::Timer *t = nullptr;
    {
        gui::FakeClock clock;
        t = clock.createTimer(&owner);
        t->start(10);
    }
    t->start(20); // no clock any more: nothing happens, nothing crashes
    SUCCEED();
}

TEST(SystemClock, TimerFiresThroughTheEventLoop)
{
    gui::SystemClock clock;
    QObject owner;
    gui::Timer *t = clock.createTimer(&owner);
    t->setSingleShot(true);
    QSignalSpy spy(t, &gui::Timer::timeout);
    const qint64 before = clock.elapsedMs();
    t->start(20);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_GE(clock.elapsedMs() - before, 19);
    EXPECT_FALSE(t->isActive());
}
