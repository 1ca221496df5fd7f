#include "platform/gui/inputboxes.h"

#include "platform/gui/qtinputboxes.h"

#include <utility>

namespace gui {

namespace {

InputBoxes *g_installed = nullptr;

} // namespace

InputBoxes &inputs()
{
    if (g_installed)
        return *g_installed;
    static QtInputBoxes real;
    return real;
}

InputBoxes *installInputs(InputBoxes *impl)
{
    return std::exchange(g_installed, impl);
}

} // namespace gui
