#include "platform/gui/pngreader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QImage sample()
{
    QImage image(37, 21, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 40, 90, 180));
    p.drawEllipse(QRectF(2, 2, 30, 15));
    return image;
}

/// Reads `path` the way Qt's own PNG decoder does when named: from memory, where the reader under test
/// does not take part.
QImage decoded(const QString &path, const QSize &scaledSize = {})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QBuffer bytes;
    bytes.setData(file.readAll());
    QImageReader reader(&bytes, "png");
    reader.setAutoDetectImageFormat(false);
    reader.setScaledSize(scaledSize);
    return reader.read();
}

// A 3x2 picture as the PNG encoder writes it; written out as bytes, because Qt's image writer loads the
// image plugins itself.
constexpr char kPng[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00"
                        "\x00\x02\x08\x06\x00\x00\x00\x9d\x74\x66\x1a\x00\x00\x00\x14\x49\x44\x41\x54\x78\x9c\x63"
                        "\xf8\xcf\xc0\xf0\x1f\x08\x1b\x80\x14\x88\x46\x70\x00\x8a\x1b\x0a\xf7\x54\xd5\x5d\x2f\x00"
                        "\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

} // namespace

// Files named "*.png" read as Qt's decoder reads them, the size and texts asked before the image included;
// what it reads through a pixmap or an icon is the same image.
TEST(ReadPngByName, ReadsAsQtsOwnDecoder)
{
    gui::readPngByName();
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    QImage written = sample();
    written.setText(QStringLiteral("Title"), QStringLiteral("Кольцо"));
    ASSERT_TRUE(written.save(path, "png"));

    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.size(), QSize(37, 21));
    EXPECT_EQ(reader.text(QStringLiteral("Title")), QStringLiteral("Кольцо"));
    const QImage read = reader.read();
    EXPECT_EQ(read, decoded(path));
    EXPECT_EQ(read.text(QStringLiteral("Title")), QStringLiteral("Кольцо"));
    EXPECT_EQ(QPixmap(path).toImage(), QPixmap::fromImage(decoded(path)).toImage());

    QImageReader scaled(path);
    scaled.setScaledSize(QSize(10, 6));
    EXPECT_EQ(scaled.read(), decoded(path, QSize(10, 6)));
}

// A file named "*.png" that holds another format, or no image, reads as it did: by whichever reader knows
// it, or not at all.
TEST(ReadPngByName, LeavesOtherContentToTheUsualReaders)
{
    gui::readPngByName();
    const QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("really-a-bitmap.png"));
    ASSERT_TRUE(sample().convertToFormat(QImage::Format_RGB32).save(bmp, "bmp"));
    const QImage read(bmp);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), sample().convertToFormat(QImage::Format_RGB32));

    const QString text = dir.filePath(QStringLiteral("not-an-image.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    file.close();
    EXPECT_TRUE(QImage(text).isNull());
}

// The point of it: reading a PNG file loads none of the image format plugins.
TEST(ReadPngByName, LoadsNoImagePlugin)
{
    if (imagePluginLoaded())
        GTEST_SKIP() << "an earlier test of this process loaded the image plugins";
    gui::readPngByName();
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("icon.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kPng, sizeof kPng - 1);
    file.close();
    EXPECT_EQ(QPixmap(path).size(), QSize(3, 2));
    EXPECT_FALSE(imagePluginLoaded());
}
