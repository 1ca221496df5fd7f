/*
 * Simulates a camera. FakeBackend lists one video input and one audio input unless switched off,
 * and its connect returns a FakeSession only for the fake video id. The session puts a QLabel into
 * the given panel and, every 100 ms, makes the next picture with Frame and shows it. While a
 * recording file is open, each tick also appends the frame counter, so a recording is one header
 * line followed by one number per tick.
 */
#include "platform/capture/fakecamera.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace capture {

namespace {

constexpr int kFrameMs = 100;

class FakeSession final : public Session
{
public:
    FakeSession(QWidget *panel, bool withAudio) : m_withAudio(withAudio)
    {
        m_formats = {{QSize(640, 480), 30, QStringLiteral("RGB24")}, {QSize(1280, 720), 15, QStringLiteral("RGB24")}};
        m_format = m_formats.first();
        m_preview = new QLabel(panel);
        m_preview->setObjectName(QStringLiteral("fakePreview"));
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setMinimumSize(1, 1);
        // The timer is a child of the label, and its connection uses the label as context, so both
        // end when the label goes, whether the session or the panel deletes it.
        m_timer = new QTimer(m_preview);
        m_timer->setInterval(kFrameMs);
        QObject::connect(m_timer, &QTimer::timeout, m_preview, [this] { next(); });
        // The first picture is made at once, so grab() is not null right after connect.
        next();
        m_timer->start();
    }

    ~FakeSession() override
    {
        stopRecording();
        // The QPointer is null if the panel already deleted the label, and deleting null does
        // nothing.
        delete m_preview.data();
    }

    QWidget *preview() const override { return m_preview; }
    bool running() const override { return true; }
    QImage grab() const override { return m_frame; }
    QList<VideoFormat> formats() const override { return m_formats; }
    VideoFormat format() const override { return m_format; }
    void setFormat(const VideoFormat &format) override
    {
        // A format not in the list is ignored; either way the picture is made again at the
        // resolution now in effect.
        if (m_formats.contains(format))
            m_format = format;
        next();
    }

    QString startRecording(const QString &path) override
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly))
            return m_file.errorString();
        // The header only records whether the session was connected with an audio device; next()
        // adds the per-tick lines.
        m_file.write(m_withAudio ? "FAKE VIDEO+AUDIO\n" : "FAKE VIDEO\n");
        return {};
    }

    QString stopRecording() override
    {
        if (m_file.isOpen())
            m_file.close();
        return {};
    }

    bool recording() const override { return m_file.isOpen(); }

private:
    void next()
    {
        // The first picture is number 0, but the line written for it reads 1, because m_n is
        // incremented before the write.
        m_frame = FakeBackend::Frame(m_n++, m_format.resolution);
        if (m_file.isOpen())
            m_file.write(QByteArray::number(m_n) + '\n');
        // The pixmap is scaled to the label's current size, at least 1×1 so a label not yet laid
        // out still gets a valid target, and keeps the picture's aspect.
        if (m_preview)
            m_preview->setPixmap(QPixmap::fromImage(m_frame).scaled(m_preview->size().expandedTo(QSize(1, 1)),
                                                                    Qt::KeepAspectRatio, Qt::FastTransformation));
    }

    bool m_withAudio;
    QList<VideoFormat> m_formats;
    VideoFormat m_format;
    QPointer<QLabel> m_preview; // the panel may go first
    QTimer *m_timer;
    QImage m_frame;
    int m_n = 0;
    QFile m_file;
};

} // namespace

QList<Device> FakeBackend::videoInputs() const
{
    if (m_none)
        return {};
    return {{QByteArrayLiteral("fake-video"), QStringLiteral("Тестовая камера")}};
}

QList<Device> FakeBackend::audioInputs() const
{
    if (m_none)
        return {};
    return {{QByteArrayLiteral("fake-audio"), QStringLiteral("Тестовый микрофон")}};
}

std::unique_ptr<Session> FakeBackend::connect(const Device &video, const std::optional<Device> &audio,
                                              QWidget *previewPanel, QString *error)
{
    // Only the id that videoInputs lists is accepted; the audio device only has to be present, and
    // its id is not checked.
    if (m_none || video.id != QByteArrayLiteral("fake-video")) {
        if (error)
            *error = QStringLiteral("Устройство не найдено.");
        return nullptr;
    }
    return std::make_unique<FakeSession>(previewPanel, audio.has_value());
}

QImage FakeBackend::Frame(int n, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient ramp(0, 0, size.width(), size.height());
    ramp.setColorAt(0, QColor(40, 70, 120));
    ramp.setColorAt(1, QColor(200, 170, 90));
    p.fillRect(image.rect(), ramp);
    const int bar = size.width() / 8;
    // The translucent bar is an eighth of the width and moves 8 px per frame, wrapping around: at
    // 640 wide it is 80 px and positions run modulo 560, so frame 70 is back at 0.
    p.fillRect(QRect((n * 8) % std::max(1, size.width() - bar), 0, bar, size.height()), QColor(255, 255, 255, 90));
    p.setPen(Qt::white);
    QFont font = p.font();
    // The text is a twelfth of the picture's height, at least 10 px: 40 px at 480 high.
    font.setPixelSize(std::max(10, size.height() / 12));
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Кадр %1").arg(n));
    return image;
}

} // namespace capture
