// Picture files: what is stored unchanged, what is converted, what is shown, and within what memory.
#include "ui/picturefile.h"

#include "bigpicture.h"

#include "support/qtwarnings.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads only the header through QImageReader, so the size comes back without decoding pixels; if
// the data is unreadable, the result is an invalid QSize.
QSize sizeOf(const QByteArray &data, QByteArray *format = nullptr)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (format)
        *format = reader.format();
    return reader.size();
}

/// A JPEG of 200 × 150 with detail in it, so its coded data is long; progressive: several scans.
QByteArray detailedJpeg(bool progressive = false)
{
    QImage img(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(img);
    return bytes;
}

/// `jpeg` with an application segment after its start marker that holds `inner` (as a camera's embedded
/// thumbnail does, end marker included).
QByteArray withEmbedded(const QByteArray &jpeg, const QByteArray &inner)
{
    // The JPEG segment length counts itself, so it is two more than the payload; the 4-byte
    // thumbnail gives 6, written as bytes 0x00 0x06.
    const qsizetype length = inner.size() + 2;
    QByteArray segment("\xFF\xE1");
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(inner);
    // The segment goes right after the two-byte start marker, ahead of the picture's own headers.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

TEST(PictureFile, AJpegIsKeptOnlyWhenItRunsWholeToItsEnd)
{
    const QByteArray jpeg = detailedJpeg();
    const QByteArray progressive = detailedJpeg(true);
    const QByteArray thumb("\xFF\xD8\xFF\xD9", 4); // start and end markers, as an embedded picture has
    // A JPEG over 3000 bytes guarantees that the 700-byte and half-size cuts below really lose
    // data.
    ASSERT_GT(jpeg.size(), 3000);
    struct Case
    {
        const char *name;
        QByteArray data;
        bool kept;
    };
    const Case cases[] = {
        {"whole", jpeg, true},
        {"whole, progressive", progressive, true},
        {"whole, with bytes after its end", jpeg + QByteArray(64, '\0'), true},
        {"whole, with an embedded picture", withEmbedded(jpeg, thumb), true},
        {"its first 700 bytes", jpeg.left(700), false},
        {"all but its end marker", jpeg.chopped(2), false},
        {"cut in the middle of its data", jpeg.left(jpeg.size() / 2), false},
        {"progressive, cut after its first scans", progressive.left(progressive.size() * 3 / 4), false},
        {"cut, though an embedded picture ends whole", withEmbedded(jpeg, thumb).chopped(100), false},
        {"5,000 bytes of a large photo", test::bigPicture("jpeg").left(5000), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A kept picture comes back byte for byte; a refused one comes back empty.
        EXPECT_EQ(picturefile::toJpeg(c.data), c.kept ? c.data : QByteArray());
    }
}

TEST(PictureFile, ALargeJpegIsStoredUnchangedAndShownScaled)
{
    const QByteArray &jpeg = test::bigPicture("jpeg");
    ASSERT_EQ(sizeOf(jpeg), QSize(5800, 5800));
    EXPECT_EQ(picturefile::toJpeg(jpeg), jpeg);

    const QImage shown = picturefile::readScaled(jpeg, QSize(2560, 2000));
    ASSERT_FALSE(shown.isNull());
    // The square picture is fitted inside 2560 × 2000 with its proportions kept, so the smaller
    // bound, 2000, sets both sides.
    EXPECT_EQ(shown.size(), QSize(2000, 2000));
}

TEST(PictureFile, ALargePictureToConvertIsDecodedWithinTheLimit)
{
    const QByteArray &png = test::bigPicture("png");
    QByteArray format;
    const QByteArray jpeg = picturefile::toJpeg(png);
    // The PNG comes back as a JPEG of the same 5800-pixel size, with no scaling down.
    EXPECT_EQ(sizeOf(jpeg, &format), QSize(5800, 5800));
    EXPECT_EQ(format, "jpeg");
}

TEST(PictureFile, WhatIsNoPictureIsRefused)
{
    struct Case
    {
        const char *name;
        QByteArray data;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"text", "not a picture"},
        {"a JPEG marker and junk", "\xFF\xD8 broken"},
        {"a JPEG cut in its header", test::bigPicture("jpeg").left(40)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The decoder complains of a file that starts as a JPEG and then is none.
        std::optional<AllowQtWarning> junk;
        // Only data starting with the JPEG start marker makes the decoder warn, so only those
        // cases allow the warning; "nothing" and "text" do not.
        if (c.data.startsWith("\xFF\xD8"))
            junk.emplace(QRegularExpression(u"JPEG"_s));
        EXPECT_TRUE(picturefile::toJpeg(c.data).isEmpty());
        EXPECT_TRUE(picturefile::readScaled(c.data, QSize(100, 100)).isNull());
    }
}

TEST(PictureFile, ASmallPictureIsShownAtItsOwnSize)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    // A picture smaller than the bound is not enlarged.
    EXPECT_EQ(picturefile::readScaled(png, QSize(2560, 2560)).size(), QSize(40, 30));
    // Fitting 40 × 30 into 20 × 20 halves both sides, which gives 20 × 15.
    EXPECT_EQ(picturefile::readScaled(png, QSize(20, 20)).size(), QSize(20, 15));
}
