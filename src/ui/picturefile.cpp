#include "ui/picturefile.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace picturefile {

namespace {

/// Bytes a decoded pixel takes at most (32-bit colour).
constexpr qint64 kBytesPerPixel = 4;

/// `size` scaled down to at most `pixels` pixels, aspect kept.
QSize fitPixels(QSize size, qint64 pixels)
{
    const qint64 have = qint64(size.width()) * size.height();
    if (have <= pixels)
        return size;
    const double factor = std::sqrt(double(pixels) / double(have));
    return QSize(std::max(1, int(size.width() * factor)), std::max(1, int(size.height() * factor)));
}

/// Whether the JPEG data runs whole from its start marker to its end marker: a file cut short (the decoder
/// would fill the missing part with grey and call it a picture) does not.
bool jpegIsWhole(const QByteArray &data)
{
    const auto *b = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    qsizetype i = 2;
    for (;;) {
        if (i >= n || b[i] != 0xFF)
            return false;
        while (i < n && b[i] == 0xFF) // fill bytes before a marker
            ++i;
        if (i >= n)
            return false;
        const uchar marker = b[i++];
        if (marker == 0xD9) // end of image
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment
        if (i + 2 > n)
            return false;
        const qsizetype length = (qsizetype(b[i]) << 8) | b[i + 1];
        if (length < 2 || i + length > n)
            return false;
        i += length;
        if (marker != 0xDA)
            continue;
        // The scan's coded data runs to the next marker; 0xFF 0x00 is a coded 0xFF and restart markers
        // lie within it.
        for (;;) {
            const void *ff = std::memchr(b + i, 0xFF, size_t(n - i));
            if (!ff)
                return false;
            i = static_cast<const uchar *>(ff) - b;
            if (i + 1 >= n)
                return false;
            const uchar next = b[i + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                i += 2;
            else if (next == 0xFF)
                i += 1;
            else
                break;
        }
    }
}

/// Decodes a JPEG small, to learn that its data decodes.
bool jpegDecodes(const QByteArray &data, QSize size)
{
    QBuffer in;
    in.setData(data);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in, "jpeg");
    reader.setScaledSize(size.scaled(QSize(64, 64), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return !reader.read().isNull();
}

} // namespace

void AllowLargePictures()
{
    // Qt's limit is one for the process; it is raised once, before any worker thread reads a picture.
    static const bool raised = [] {
        const int mb = int((kMaxDecodedPixels * kBytesPerPixel) >> 20);
        QImageReader::setAllocationLimit(std::max(mb, QImageReader::allocationLimit()));
        return true;
    }();
    (void)raised;
}

QByteArray toJpeg(const QByteArray &data)
{
    AllowLargePictures();
    QBuffer in;
    in.setData(data);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    if (format.isEmpty() || !size.isValid() || size.isEmpty())
        return {};
    if (format == "jpeg" || format == "jpg") // stored as it is once it is known to be whole
        return jpegIsWhole(data) && jpegDecodes(data, size) ? data : QByteArray();
    const QSize decoded = fitPixels(size, kMaxDecodedPixels);
    if (decoded != size)
        reader.setScaledSize(decoded);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: what was transparent turns white, as on paper.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    return writer.write(image) ? out : QByteArray();
}

QImage readScaled(const QByteArray &data, QSize bound)
{
    AllowLargePictures();
    QBuffer in;
    in.setData(data);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    QSize target = size;
    if (size.width() > bound.width() || size.height() > bound.height())
        target = size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (target != size)
        reader.setScaledSize(target);
    return reader.read();
}

QString notAPictureText(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QDir::toNativeSeparators(path);
    return (paths.size() == 1 ? QStringLiteral("Файл не прочитан как изображение и пропущен:\n")
                              : QStringLiteral("Файлы не прочитаны как изображения и пропущены:\n"))
           + names.join(u'\n');
}

QString writeWhole(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace picturefile
