#pragma once

#include <QKeyEvent>
#include <QWidget>

namespace controls {

/// Hands a key on to a part of a control once: the part's own handler gets it and its parents do not, so a
/// key the part ignores never comes back to the control that sent it on. Whether the part took the key.
inline bool sendKeyOnce(QWidget *part, QKeyEvent *event)
{
    event->accept();
    static_cast<QObject *>(part)->event(event); // QApplication would pass an ignored key up to the sender
    return event->isAccepted();
}

} // namespace controls
