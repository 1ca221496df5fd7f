#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

/// Picture files as the program stores them: JPEG at one quality, written whole or not at all.
namespace picturefile {

/// The quality of the JPEG files the program encodes.
inline constexpr int kJpegQuality = 75;

/// The most pixels a picture is decoded with: a larger one is scaled down while it is read. 128 million
/// pixels take 512 MB, far more than a 48-megapixel photo needs and still within an office computer.
inline constexpr qint64 kMaxDecodedPixels = 128LL * 1024 * 1024;

/// Raises Qt's decode limit (128 MB, one for the process) to kMaxDecodedPixels, once. Called on the
/// user-interface thread before a worker reads pictures; the functions below call it themselves.
void AllowLargePictures();

/// The picture file's bytes as JPEG: a JPEG file that runs whole to its end marker and decodes (scaled
/// small, so any size is quick) is kept as it is, any other picture is decoded (scaled down past
/// kMaxDecodedPixels) and encoded (transparent parts turn white). Empty when the data is no picture the
/// platform reads, or a JPEG cut short or damaged.
QByteArray toJpeg(const QByteArray &data);

/// The picture decoded for showing, scaled while it is read to fit in `bound` (aspect kept, never
/// enlarged), so a photo of any size costs no more than `bound`. Null when it cannot be read.
QImage readScaled(const QByteArray &data, QSize bound);

/// The message naming picture files that were skipped because they cannot be read as pictures.
QString notAPictureText(const QStringList &paths);

/// Replaces `path` through a temporary file, so a failed write leaves the old file whole.
/// The error text, empty on success.
QString writeWhole(const QString &path, const QByteArray &data);

} // namespace picturefile
