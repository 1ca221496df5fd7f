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
    if (format == "jpeg" || format == "jpg")
        return data; // stored as it is: its header is what tells it is a picture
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
