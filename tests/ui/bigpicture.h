#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QImageWriter>

namespace test {

/// A picture over Qt's default decode limit (128 MB, about 33.5 megapixels at 32 bits): 5800 × 5800,
/// as a phone or a scanner makes. Built once per format and test program: it takes a second.
inline const QByteArray &bigPicture(const char *format)
{
    static QHash<QByteArray, QByteArray> made;
    QByteArray &bytes = made[format];
    if (bytes.isEmpty()) {
        QImage image(5800, 5800, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setCompression(1); // PNG: quick, the picture is one colour
        writer.write(image);
    }
    return bytes;
}

} // namespace test
