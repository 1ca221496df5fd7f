/*
 * Keeps one process-wide hook that showErrorText runs before each error box; setBeforeErrorBox
 * swaps it in and hands back the old one so a caller can restore it.
 */
#include "platform/gui/boundary.h"

#include "platform/gui/messageboxes.h"

namespace gui {

namespace {

std::function<void()> &beforeErrorBox()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void showErrorText(QWidget *parent, const QString &text)
{
    if (beforeErrorBox())
        beforeErrorBox()();
    boxes().error(parent, text);
}

std::function<void()> setBeforeErrorBox(std::function<void()> hook)
{
    return std::exchange(beforeErrorBox(), std::move(hook));
}

} // namespace gui
