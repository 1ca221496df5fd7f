#pragma once

#include "platform/dbc/loggingevent.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace dbc {

class TAbstractConnection;
class TAbstractDriver;
struct TURL;

/// The process-wide registry of drivers by protocol, and the log of driver events. Listeners connect to
/// `LoggingEvent`; drivers call `LogMessage` and `LogError`.
class TDriverManager final : public QObject
{
    Q_OBJECT

public:
    TDriverManager();
    ~TDriverManager() override;
    TDriverManager(const TDriverManager &) = delete;
    TDriverManager &operator=(const TDriverManager &) = delete;

    /// Registering a driver twice has no further effect.
    void RegisterDriver(std::shared_ptr<TAbstractDriver> driver);
    void DeregisterDriver(const std::shared_ptr<TAbstractDriver> &driver);
    const std::vector<std::shared_ptr<TAbstractDriver>> &GetDrivers() const { return m_drivers; }
    /// The driver that accepts the protocol (letter case ignored), or null.
    std::shared_ptr<TAbstractDriver> GetDriver(const QString &protocol) const;
    /// Connects through the driver of the URL's protocol.
    /// Throws EZSQLException when no driver accepts it; the driver's own errors pass unchanged.
    std::shared_ptr<TAbstractConnection> Connect(const TURL &url) const;

    void LogMessage(TLoggingCategory category, const QString &protocol, const QString &message);
    void LogError(TLoggingCategory category, const QString &protocol, const QString &message, qint32 errorCode,
                  const QString &error);

signals:
    void LoggingEvent(const dbc::TLoggingEvent &event);

private:
    std::vector<std::shared_ptr<TAbstractDriver>> m_drivers;
};

/// The process-wide driver manager, created on first use.
TDriverManager &DriverManager();
/// False once the driver manager has been destroyed at process exit (drivers deregister only before).
bool DriverManagerExists();

} // namespace dbc
