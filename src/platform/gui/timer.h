#pragma once

#include <QObject>

namespace gui {

/// A timer made by a `Clock`: repeating unless set single-shot, like QTimer. `timeout` is emitted on
/// the GUI thread.
class Timer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Changing the interval of a running timer restarts it.
    void setInterval(int ms);
    int interval() const { return m_interval; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }

    /// (Re)starts with the current interval.
    virtual void start() = 0;
    void start(int ms);
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();

private:
    int m_interval = 0;
    bool m_singleShot = false;
};

} // namespace gui
