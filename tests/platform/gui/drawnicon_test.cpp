/*
 * Tests gui::drawnIcon, which builds a QIcon from a list of sizes and a drawing function. The
 * first test compares it with an icon filled eagerly with the same images: for sizes it holds,
 * sizes between and above them, modes, states, available sizes and painting into a rectangle. The
 * second test counts calls to the drawing function to show that images are drawn only when asked
 * for, and only once.
 */
#include "platform/gui/drawnicon.h"

#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <set>

namespace {

// A filled circle with a diagonal, drawn with antialiasing, so that any difference in scaling or
// greying between two icons changes some pixels.
QPixmap mark(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 120, 200));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.drawLine(0, size - 1, size - 1, 0);
    return pm;
}

// The reference icon, with every size drawn up front by mark.
QIcon eager(std::initializer_list<int> sizes)
{
    QIcon icon;
    for (const int s : sizes)
        icon.addPixmap(mark(s));
    return icon;
}

} // namespace

// Whatever is asked of it, the icon shows what the icon holding every image would: its own images, scaled
// ones for other sizes, greyed ones when disabled, for either state.
TEST(DrawnIcon, ShowsWhatTheIconWithEveryImageShows)
{
    const QIcon drawn = gui::drawnIcon({16, 24, 32}, mark);
    const QIcon whole = eager({16, 24, 32});
    const struct
    {
        const char *name;
        QSize size;
        QIcon::Mode mode;
        QIcon::State state;
    } cases[] = {
        {"own size", {24, 24}, QIcon::Normal, QIcon::Off},
        {"own size, checked", {16, 16}, QIcon::Normal, QIcon::On},
        {"between sizes", {20, 20}, QIcon::Normal, QIcon::Off},
        {"above the largest", {48, 48}, QIcon::Normal, QIcon::Off},
        {"not square", {32, 20}, QIcon::Normal, QIcon::Off},
        {"disabled", {24, 24}, QIcon::Disabled, QIcon::Off},
        {"selected", {32, 32}, QIcon::Selected, QIcon::On},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn.pixmap(c.size, c.mode, c.state).toImage(), whole.pixmap(c.size, c.mode, c.state).toImage());
        EXPECT_EQ(drawn.actualSize(c.size, c.mode, c.state), whole.actualSize(c.size, c.mode, c.state));
    }
    EXPECT_EQ(drawn.availableSizes(), whole.availableSizes());
    EXPECT_EQ(drawn.availableSizes(QIcon::Disabled), whole.availableSizes(QIcon::Disabled));
    EXPECT_FALSE(drawn.isNull());

    QImage painted(40, 40, QImage::Format_ARGB32_Premultiplied);
    QImage expected = painted;
    // Both canvases are filled white before painting, so only the two icons' painting can make
    // them differ.
    painted.fill(Qt::white);
    expected.fill(Qt::white);
    QPainter onDrawn(&painted);
    drawn.paint(&onDrawn, QRect(4, 4, 24, 24));
    QPainter onWhole(&expected);
    whole.paint(&onWhole, QRect(4, 4, 24, 24));
    EXPECT_EQ(painted, expected);
}

// An image is drawn when first asked for, once.
TEST(DrawnIcon, DrawsEachImageWhenFirstAskedFor)
{
    std::multiset<int> drawnSizes;
    const QIcon icon = gui::drawnIcon({16, 32, 128}, [&](int size) {
        drawnSizes.insert(size);
        return mark(size);
    });
    // Building the icon draws nothing. Asking twice for 32x32 draws 32 once, and never draws 16 or
    // 128.
    EXPECT_TRUE(drawnSizes.empty());
    icon.pixmap(32, 32);
    icon.pixmap(32, 32);
    EXPECT_EQ(drawnSizes, std::multiset<int>{32});
}
