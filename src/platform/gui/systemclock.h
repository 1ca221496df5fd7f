#pragma once

#include "platform/gui/clock.h"

#include <QElapsedTimer>

namespace gui {

/// The system's time and QTimer-based timers.
class SystemClock final : public Clock
{
public:
    SystemClock();

    QDateTime now() const override;
    qint64 elapsedMs() const override;
    Timer *createTimer(QObject *parent) override;

private:
    QElapsedTimer m_elapsed;
};

} // namespace gui
