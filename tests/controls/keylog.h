#pragma once

#include <QKeyEvent>
#include <QObject>

#include <vector>

/// Installed on a widget, records the keys pressed that reach it, the modifier keys' own presses left out.
class KeyLog final : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event)->key() : 0;
        if (key && key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt)
            keys.push_back(key);
        return false;
    }

    std::vector<int> keys;
};
