#pragma once

#include "platform/gui/scopedinstall.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

/// Video capture: the devices, a connection with its live preview, still frames and recordings. Windows
/// reach it through `backend()` so that a test installs a camera that yields generated frames.
namespace capture {

/// The failure code of every capture operation, written as the system writes it: 80004005.
inline constexpr quint32 kEFail = 0x80004005u;

struct Device
{
    QByteArray id;
    QString name;
};

struct VideoFormat
{
    QSize resolution;
    double maxFps = 0;
    QString pixelFormat;

    bool operator==(const VideoFormat &) const = default;
    /// "1280 × 720, 30 кадр/с, YUYV"
    QString caption() const;
};

/// One connection to a video device (and an audio device for recordings); the preview runs while it lives.
class Session
{
public:
    virtual ~Session() = default;
    /// The widget showing the live picture, a child of the panel given to `connect`.
    virtual QWidget *preview() const = 0;
    /// Whether the device delivers pictures.
    virtual bool running() const = 0;
    /// A copy of the latest picture; a null image while none has arrived.
    virtual QImage grab() const = 0;
    virtual QList<VideoFormat> formats() const = 0;
    virtual VideoFormat format() const = 0;
    /// Switches the device to one of `formats()`; the preview goes on.
    virtual void setFormat(const VideoFormat &format) = 0;
    /// Starts writing video (with sound when connected with an audio device) to `path`; the error text,
    /// empty on success.
    virtual QString startRecording(const QString &path) = 0;
    /// Ends the recording and closes its file; the error text, empty on success.
    virtual QString stopRecording() = 0;
    virtual bool recording() const = 0;
};

class Backend
{
public:
    virtual ~Backend() = default;
    virtual QList<Device> videoInputs() const = 0;
    virtual QList<Device> audioInputs() const = 0;
    /// Connects to `video` (and `audio` for recordings) with the preview inside `previewPanel`; null with
    /// the reason in `error` when the device cannot be used.
    virtual std::unique_ptr<Session> connect(const Device &video, const std::optional<Device> &audio,
                                             QWidget *previewPanel, QString *error) = 0;
    /// The file suffix of recordings ("avi" where the platform writes AVI).
    virtual QString recordingSuffix() const = 0;
};

/// The installed backend: the platform's (Qt Multimedia) unless another was installed.
Backend &backend();
/// Makes `impl` (not owned; null: the platform's) the answer of `backend()`; returns the previous one.
Backend *installBackend(Backend *impl);
using ScopedBackend = gui::ScopedInstall<Backend, &installBackend>;

} // namespace capture
