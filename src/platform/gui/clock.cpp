#include "platform/gui/clock.h"

#include "platform/gui/systemclock.h"

#include <utility>

namespace gui {

namespace {

Clock *g_installed = nullptr;

} // namespace

Clock &clock()
{
    if (g_installed)
        return *g_installed;
    static SystemClock real;
    return real;
}

Clock *installClock(Clock *impl)
{
    return std::exchange(g_installed, impl);
}

} // namespace gui
