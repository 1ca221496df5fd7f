// Picture files: what is stored unchanged, what is converted, what is shown, and within what memory.
#include "ui/picturefile.h"

#include "bigpicture.h"

#include "support/qtwarnings.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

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

} // namespace

TEST(PictureFile, ALargeJpegIsStoredUnchangedAndShownScaled)
{
    const QByteArray &jpeg = test::bigPicture("jpeg");
    ASSERT_EQ(sizeOf(jpeg), QSize(5800, 5800));
    EXPECT_EQ(picturefile::toJpeg(jpeg), jpeg);

    const QImage shown = picturefile::readScaled(jpeg, QSize(2560, 2000));
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(2000, 2000));
}

TEST(PictureFile, ALargePictureToConvertIsDecodedWithinTheLimit)
{
    const QByteArray &png = test::bigPicture("png");
    QByteArray format;
    const QByteArray jpeg = picturefile::toJpeg(png);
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
    EXPECT_EQ(picturefile::readScaled(png, QSize(2560, 2560)).size(), QSize(40, 30));
    EXPECT_EQ(picturefile::readScaled(png, QSize(20, 20)).size(), QSize(20, 15));
}
