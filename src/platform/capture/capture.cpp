/*
 * Captures video on top of Qt Multimedia. backend() returns the backend set by installBackend, or
 * else a static QtBackend. connect finds the devices by id and builds a QtSession, which wires the
 * camera, an optional microphone, the recorder and a preview widget into one QMediaCaptureSession
 * and starts the camera. A camera error raised at that point makes connect fail. One container
 * choice drives both the recording and the file suffix.
 */
#include "platform/capture/capture.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace capture {

namespace {

/// The container of recordings: AVI where the platform's backend writes it, else the nearest it offers.
QMediaFormat::FileFormat recordingFormat()
{
    const QList<QMediaFormat::FileFormat> offered = QMediaFormat().supportedFileFormats(QMediaFormat::Encode);
    // The first container in this order that the platform can encode wins.
    for (const QMediaFormat::FileFormat wanted : {QMediaFormat::AVI, QMediaFormat::Matroska, QMediaFormat::MPEG4}) {
        if (offered.contains(wanted))
            return wanted;
    }
    // With no container offered, the recorder picks its own, and recordingSuffix then answers
    // "mp4".
    return QMediaFormat::UnspecifiedFormat;
}

VideoFormat toFormat(const QCameraFormat &f)
{
    // The pixel format is turned into text, so a VideoFormat compares without Qt's own types.
    return {f.resolution(), double(f.maxFrameRate()), QVideoFrameFormat::pixelFormatToString(f.pixelFormat())};
}

class QtSession final : public Session
{
public:
    QtSession(const QCameraDevice &video, const std::optional<QAudioDevice> &audio, QWidget *panel) : m_camera(video)
    {
        // The panel owns the preview and may delete it; the QPointer then reads null.
        m_preview = new QVideoWidget(panel);
        m_preview->setObjectName(QStringLiteral("videoPreview"));
        m_session.setCamera(&m_camera);
        m_session.setVideoOutput(m_preview.data());
        if (audio) {
            m_audio = std::make_unique<QAudioInput>(*audio);
            m_session.setAudioInput(m_audio.get());
        }
        m_session.setRecorder(&m_recorder);
        // The camera starts here, so connect can read its error straight away.
        m_camera.start();
    }

    // Members are destroyed in reverse order, so m_session goes before the recorder, audio input
    // and camera it refers to.
    ~QtSession() override
    {
        m_recorder.stop();
        m_camera.stop();
        // Deleting through a QPointer that is already null does nothing.
        delete m_preview.data();
    }

    QString error() const { return m_camera.error() == QCamera::NoError ? QString() : m_camera.errorString(); }

    QWidget *preview() const override { return m_preview; }
    bool running() const override { return m_camera.isActive(); }

    QImage grab() const override
    {
        // With no preview or no video sink, the result is a null image.
        if (!m_preview || !m_preview->videoSink())
            return {};
        return m_preview->videoSink()->videoFrame().toImage();
    }

    QList<VideoFormat> formats() const override
    {
        QList<VideoFormat> out;
        for (const QCameraFormat &f : m_camera.cameraDevice().videoFormats())
            out.append(toFormat(f));
        return out;
    }

    VideoFormat format() const override { return toFormat(m_camera.cameraFormat()); }

    void setFormat(const VideoFormat &format) override
    {
        // Formats are matched through their VideoFormat form. The first equal one is applied, and
        // when none matches the format stays as it was.
        for (const QCameraFormat &f : m_camera.cameraDevice().videoFormats()) {
            if (toFormat(f) == format) {
                m_camera.setCameraFormat(f);
                return;
            }
        }
    }

    QString startRecording(const QString &path) override
    {
        QMediaFormat format;
        format.setFileFormat(recordingFormat());
        m_recorder.setMediaFormat(format);
        m_recorder.setOutputLocation(QUrl::fromLocalFile(path));
        m_recorder.record();
        // Returns an empty text on success, else the recorder's message.
        return m_recorder.error() == QMediaRecorder::NoError ? QString() : m_recorder.errorString();
    }

    QString stopRecording() override
    {
        m_recorder.stop();
        return m_recorder.error() == QMediaRecorder::NoError ? QString() : m_recorder.errorString();
    }

    bool recording() const override { return m_recorder.recorderState() == QMediaRecorder::RecordingState; }

private:
    QCamera m_camera;
    std::unique_ptr<QAudioInput> m_audio;
    QMediaRecorder m_recorder;
    QMediaCaptureSession m_session;
    QPointer<QVideoWidget> m_preview; // the panel may go first
};

class QtBackend final : public Backend
{
public:
    QList<Device> videoInputs() const override
    {
        QList<Device> out;
        for (const QCameraDevice &d : QMediaDevices::videoInputs())
            out.append({d.id(), d.description()});
        return out;
    }

    QList<Device> audioInputs() const override
    {
        QList<Device> out;
        for (const QAudioDevice &d : QMediaDevices::audioInputs())
            out.append({d.id(), d.description()});
        return out;
    }

    std::unique_ptr<Session> connect(const Device &video, const std::optional<Device> &audio, QWidget *previewPanel,
                                     QString *error) override
    {
        std::optional<QCameraDevice> camera;
        // There is no break, so the last device with that id wins.
        for (const QCameraDevice &d : QMediaDevices::videoInputs()) {
            if (d.id() == video.id)
                camera = d;
        }
        std::optional<QAudioDevice> microphone;
        // An audio id that is not found leaves the session without sound and raises no error.
        if (audio) {
            for (const QAudioDevice &d : QMediaDevices::audioInputs()) {
                if (d.id() == audio->id)
                    microphone = d;
            }
        }
        // A camera that is not found is the only lookup failure.
        if (!camera) {
            if (error)
                *error = QStringLiteral("Устройство не найдено.");
            return nullptr;
        }
        auto session = std::make_unique<QtSession>(*camera, microphone, previewPanel);
        // On a camera error the unique_ptr destroys the session, and with it the preview widget.
        if (const QString failure = session->error(); !failure.isEmpty()) {
            if (error)
                *error = failure;
            return nullptr;
        }
        return session;
    }

    QString recordingSuffix() const override
    {
        // Uses the same choice as startRecording, so the suffix matches the container.
        switch (recordingFormat()) {
        case QMediaFormat::AVI: return QStringLiteral("avi");
        case QMediaFormat::Matroska: return QStringLiteral("mkv");
        default: return QStringLiteral("mp4");
        }
    }
};

// Null until installBackend sets it; the pointer is not owned.
Backend *g_installed = nullptr;

} // namespace

QString VideoFormat::caption() const
{
    // For example, 1280×720 at 29.97 fps with no pixel format gives "1280 × 720, 29.97 кадр/с".
    QString text = QStringLiteral("%1 × %2").arg(resolution.width()).arg(resolution.height());
    // A rate of zero or less is left out.
    if (maxFps > 0)
        text += QStringLiteral(", %1 кадр/с").arg(maxFps, 0, 'g', 4);
    if (!pixelFormat.isEmpty())
        text += QStringLiteral(", ") + pixelFormat;
    return text;
}

Backend &backend()
{
    if (g_installed)
        return *g_installed;
    // Built on the first call made while no backend is installed.
    static QtBackend platform;
    return platform;
}

Backend *installBackend(Backend *impl)
{
    // A null argument brings back the Qt backend; the caller keeps the installed one alive.
    Backend *previous = g_installed;
    g_installed = impl;
    return previous;
}

} // namespace capture
