#include "ui/thrimgout.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace {

// The worker decodes large photos; the stack of the platform's default thread is small for some decoders.
constexpr uint kStackSize = 4194304;

/// The picture's placement in the square: width and height scaled by one factor, centred.
QRect placement(QSize picture, QSize box)
{
    const double k = picture.width() > picture.height() ? double(box.width()) / picture.width()
                                                        : double(box.height()) / picture.height();
    const int w = std::max(1, int(picture.width() * k));
    const int h = std::max(1, int(picture.height() * k));
    return QRect(int(std::abs(w - box.width()) * 0.5), int(std::abs(h - box.height()) * 0.5), w, h);
}

} // namespace

TThrImgOut::TThrImgOut(int run, QStringList files, QSize size, QObject *parent)
    : QThread(parent), m_run(run), m_files(std::move(files)), m_size(size)
{
    setStackSize(kStackSize);
}

TThrImgOut::~TThrImgOut()
{
    requestInterruption();
    wait();
}

bool TThrImgOut::IsPicture(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0
           && path.contains(QLatin1Char('.'));
}

QImage TThrImgOut::Fit(const QImage &image, QSize size)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    if (image.isNull())
        return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placement(image.size(), size), image);
    return out;
}

QImage TThrImgOut::Thumbnail(const QString &path, QSize size)
{
    QImageReader reader(path);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        // Decoding at the target size lets the JPEG decoder skip most of the work.
        reader.setScaledSize(placement(full, size).size());
    }
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return Fit(image, size);
}

void TThrImgOut::run()
{
    for (int i = 0; i < m_files.size() && !isInterruptionRequested(); ++i) {
        const QString &path = m_files.at(i);
        if (!QFileInfo::exists(path))
            continue;
        QImage thumb;
        if (IsPicture(path))
            thumb = Thumbnail(path, m_size);
        if (isInterruptionRequested())
            break;
        if (thumb.isNull())
            emit iconWanted(m_run, i);
        else
            emit thumbnailReady(m_run, i, thumb);
    }
}
