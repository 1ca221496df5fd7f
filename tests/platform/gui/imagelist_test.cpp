/*
 * Tests gui::ImageList, an indexed list of pixmaps kept at one size. It checks indexes after add,
 * replace, remove and truncate, fitting images of other sizes with their proportions kept, and
 * drawing at a point.
 */
#include "platform/gui/imagelist.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QPixmap filled(QSize size, Qt::GlobalColor color)
{
    QPixmap p(size);
    p.fill(color);
    return p;
}

} // namespace

TEST(ImageList, KeepsIndexesThroughAddReplaceRemoveAndTruncate)
{
    gui::ImageList list(QSize(64, 64));
    EXPECT_EQ(list.add(filled({64, 64}, Qt::white)), 0); // the placeholder
    EXPECT_EQ(list.add(filled({64, 64}, Qt::red)), 1);
    EXPECT_EQ(list.add(filled({64, 64}, Qt::green)), 2);
    EXPECT_EQ(list.add(filled({64, 64}, Qt::blue)), 3);

    EXPECT_TRUE(list.replace(1, filled({64, 64}, Qt::black)));
    // Index 4 is past the end of the four images, so replace returns false.
    EXPECT_FALSE(list.replace(4, filled({64, 64}, Qt::black)));
    list.remove(2);
    // Removing index 2 moved blue from 3 down to 2, so three images remain.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.pixmap(1).toImage().pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(list.pixmap(2).toImage().pixelColor(5, 5), QColor(Qt::blue));

    list.truncate(1); // every thumbnail dropped, the placeholder kept
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.pixmap(0).toImage().pixelColor(5, 5), QColor(Qt::white));
    // Indexes past the end, or negative, give null pixmaps and icons.
    EXPECT_TRUE(list.pixmap(1).isNull());
    EXPECT_TRUE(list.icon(-1).isNull());
}

TEST(ImageList, FitsOtherSizesKeepingProportions)
{
    gui::ImageList list(QSize(16, 16));
    list.add(filled({32, 16}, Qt::red)); // wide: 16x8, centred vertically
    list.add(QIcon(filled({48, 48}, Qt::green)));
    const QImage wide = list.pixmap(0).toImage();
    EXPECT_EQ(wide.size(), QSize(16, 16));
    // The 32x16 image scales to 16x8, centred over rows 4 to 11. So (8,8) is red, and (8,1) lies
    // in the transparent margin above it.
    EXPECT_EQ(wide.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(wide.pixelColor(8, 1).alpha(), 0);
    EXPECT_EQ(list.pixmap(1).size(), QSize(16, 16));
}

TEST(ImageList, DrawsTheImageAtThePointAndNothingForABadIndex)
{
    gui::ImageList list(QSize(4, 4));
    list.add(filled({4, 4}, Qt::red));
    QImage canvas(10, 10, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        list.draw(p, QPoint(2, 3), 0);
        list.draw(p, QPoint(0, 0), 7);
    }
    // The 4x4 image drawn at (2,3) covers x from 2 to 5 and y from 3 to 6. So (5,6) is its last
    // pixel and (1,3) lies just outside it. Index 7 drew nothing, leaving (0,0) white.
    EXPECT_EQ(canvas.pixelColor(2, 3), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(5, 6), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(1, 3), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::white));
}
