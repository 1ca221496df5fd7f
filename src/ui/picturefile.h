#pragma once

#include <QByteArray>
#include <QString>

/// Picture files as the program stores them: JPEG at one quality, written whole or not at all.
namespace picturefile {

/// The quality of the JPEG files the program encodes.
inline constexpr int kJpegQuality = 75;

/// The picture file's bytes as JPEG: a JPEG file is kept as it is, any other picture is encoded
/// (transparent parts turn white). Empty when the data is no picture the platform reads.
QByteArray toJpeg(const QByteArray &data);

/// Replaces `path` through a temporary file, so a failed write leaves the old file whole.
/// The error text, empty on success.
QString writeWhole(const QString &path, const QByteArray &data);

} // namespace picturefile
