/*
 * clock() answers the Clock held by a ServiceSlot, SystemClock by default; installClock replaces
 * it.
 */
#include "platform/gui/clock.h"

#include "platform/gui/systemclock.h"

namespace gui {

namespace {

using Slot = ServiceSlot<Clock, SystemClock>;

} // namespace

Clock &clock()
{
    return Slot::get();
}

Clock *installClock(Clock *impl)
{
    return Slot::install(impl);
}

} // namespace gui
