#include "platform/gui/screenfit.h"

#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

// Placed before the first show, as the windows place themselves: the window manager's frame is then an
// estimate, so the checks allow it.
namespace {

constexpr int kFrameSlack = 40; // a title bar and borders

QRect area(const QWidget &w)
{
    return w.screen()->availableGeometry();
}

} // namespace

// A window the screen cannot hold is shrunk into it and centred; one that fits keeps its size and place.
TEST(FitToScreen, ShrinksAndCentresOnlyWhatRunsOffTheScreen)
{
    const struct
    {
        const char *name;
        int extraWidth, extraHeight; ///< beyond the available area
    } cases[] = {{"too wide and too tall", 450, 90}, {"too tall only", -300, 10}, {"too wide only", 200, -200}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget w;
        const QRect room = area(w);
        w.resize(room.width() + c.extraWidth, room.height() + c.extraHeight);
        gui::fitToScreen(&w);
        EXPECT_LE(w.width(), room.width());
        EXPECT_LE(w.height(), room.height());
        EXPECT_GE(w.height(), std::min(room.height() + c.extraHeight, room.height() - kFrameSlack));
        if (c.extraWidth < 0) {
            EXPECT_EQ(w.width(), room.width() + c.extraWidth) << "the width that fitted is kept";
        }
        EXPECT_TRUE(room.contains(w.pos())) << w.pos().x() << "," << w.pos().y();
        EXPECT_NEAR(w.pos().x() + w.width() / 2, room.center().x(), kFrameSlack / 2);
        EXPECT_NEAR(w.pos().y() + w.height() / 2, room.center().y(), kFrameSlack / 2);
    }

    QWidget small;
    small.resize(300, 200);
    small.move(37, 41);
    gui::fitToScreen(&small);
    EXPECT_EQ(small.size(), QSize(300, 200));
    EXPECT_EQ(small.pos(), QPoint(37, 41));
}

TEST(CentreOnScreen, PutsTheWindowsMiddleOnTheScreensMiddle)
{
    QWidget w;
    w.resize(400, 300);
    gui::centreOnScreen(&w);
    const QRect room = area(w);
    EXPECT_NEAR(w.pos().x() + w.width() / 2, room.center().x(), kFrameSlack / 2);
    EXPECT_NEAR(w.pos().y() + w.height() / 2, room.center().y(), kFrameSlack / 2);

    // A frameless window (a splash) gets no frame added: its middle is the screen's exactly.
    QWidget frameless(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    frameless.resize(300, 92);
    gui::centreOnScreen(&frameless);
    EXPECT_LE((frameless.geometry().center() - room.center()).manhattanLength(), 1);
}
