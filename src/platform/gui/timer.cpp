/*
 * Handles the interval for every Timer, while the subclass does the actual starting.
 */
#include "platform/gui/timer.h"

namespace gui {

void Timer::setInterval(int ms)
{
    m_interval = ms;
    if (isActive())
        start();
}

void Timer::start(int ms)
{
    m_interval = ms;
    start();
}

} // namespace gui
