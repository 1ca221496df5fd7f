/*
 * Holds the installed misuse handler in a function-local static. A report goes to that handler
 * when one is set, and otherwise ends the process through qFatal with the message.
 */
#include "platform/gui/fakemisuse.h"

#include <utility>

namespace gui {

namespace {

FakeMisuseHandler &handler()
{
    static FakeMisuseHandler current;
    return current;
}

} // namespace

FakeMisuseHandler setFakeMisuseHandler(FakeMisuseHandler next)
{
    return std::exchange(handler(), std::move(next));
}

void reportFakeMisuse(const QString &message)
{
    if (const auto &h = handler())
        h(message);
    else
        qFatal("%s", qPrintable(message));
}

} // namespace gui
