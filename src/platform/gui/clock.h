#pragma once

#include "platform/gui/scopedinstall.h"

#include <QDate>
#include <QDateTime>

class QObject;

namespace gui {

class Timer;

/// Time and timers. Windows reach it through `clock()` so that a test moves time by hand.
class Clock
{
public:
    virtual ~Clock() = default;

    /// Local date and time.
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
    /// Milliseconds from an arbitrary start; never goes back, whatever the wall clock does.
    virtual qint64 elapsedMs() const = 0;
    /// A stopped timer owned by `parent` (with no parent the caller owns it).
    virtual Timer *createTimer(QObject *parent) = 0;
};

/// The installed implementation: the system clock unless a test installed a fake.
Clock &clock();
/// Makes `impl` (not owned; null: the real one) the answer of `clock()`; returns the previous one.
Clock *installClock(Clock *impl);
using ScopedClock = ScopedInstall<Clock, &installClock>;

} // namespace gui
