/*
 * Routes inputs() and installInputs() to one service slot whose default is QtInputBoxes.
 */
#include "platform/gui/inputboxes.h"

#include "platform/gui/qtinputboxes.h"

namespace gui {

namespace {

using Slot = ServiceSlot<InputBoxes, QtInputBoxes>;

} // namespace

InputBoxes &inputs()
{
    return Slot::get();
}

InputBoxes *installInputs(InputBoxes *impl)
{
    return Slot::install(impl);
}

} // namespace gui
