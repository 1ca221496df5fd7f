#pragma once

#include "platform/capture/capture.h"

/// A camera without a device: one video source whose pictures are generated (a moving bar over a colour
/// ramp with the frame number), one audio source, and recordings written as a small marker file.
/// Tests and the screenshot tool install it.
namespace capture {

class FakeBackend final : public Backend
{
public:
    /// No video device: the window's "camera not found" path.
    void setNoDevices(bool none) { m_none = none; }

    QList<Device> videoInputs() const override;
    QList<Device> audioInputs() const override;
    std::unique_ptr<Session> connect(const Device &video, const std::optional<Device> &audio, QWidget *previewPanel,
                                     QString *error) override;
    QString recordingSuffix() const override { return QStringLiteral("avi"); }

    /// Generated picture number `n` at `size`.
    static QImage Frame(int n, QSize size);

private:
    bool m_none = false;
};

} // namespace capture
