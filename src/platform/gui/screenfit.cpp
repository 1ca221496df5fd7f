#include "platform/gui/screenfit.h"

#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace gui {

namespace {

/// Room the window manager adds around the client area: none for a frameless window. Before the first show
/// it is not known yet, so a title bar and borders of common size are assumed.
QMargins frameOf(const QWidget *window)
{
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    constexpr int kTitleBar = 30;
    constexpr int kBorder = 4;
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (frame != client)
        return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                frame.bottom() - client.bottom()};
    return {kBorder, kTitleBar, kBorder, kBorder};
}

} // namespace

void fitToScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QMargins frame = frameOf(window);
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    if (window->width() <= room.width() && window->height() <= room.height())
        return;
    window->resize(window->size().boundedTo(room));
    centreOnScreen(window);
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize outer = window->size().grownBy(frameOf(window));
    // move() places the frame's top-left corner; a window larger than the area keeps its title bar on it.
    window->move(area.left() + std::max(0, (area.width() - outer.width()) / 2),
                 area.top() + std::max(0, (area.height() - outer.height()) / 2));
}

} // namespace gui
