/*
 * Keeps the process-wide list of drivers, picks one by protocol to open connections, and relays
 * driver log lines as a Qt signal. The manager's constructor sets a flag and its destructor clears
 * it, so late callers can tell whether the function-local static still exists.
 */
#include "platform/dbc/drivermanager.h"

#include "platform/dbc/abstractdriver.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/url.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace dbc {

namespace {
bool g_managerAlive = false;
} // namespace

TDriverManager::TDriverManager()
{
    g_managerAlive = true;
}

TDriverManager::~TDriverManager()
{
    g_managerAlive = false;
}

void TDriverManager::RegisterDriver(std::shared_ptr<TAbstractDriver> driver)
{
    // Null drivers are ignored, and so is a pointer already in the list.
    if (driver && std::find(m_drivers.begin(), m_drivers.end(), driver) == m_drivers.end())
        m_drivers.push_back(std::move(driver));
}

void TDriverManager::DeregisterDriver(const std::shared_ptr<TAbstractDriver> &driver)
{
    m_drivers.erase(std::remove(m_drivers.begin(), m_drivers.end(), driver), m_drivers.end());
}

std::shared_ptr<TAbstractDriver> TDriverManager::GetDriver(const QString &protocol) const
{
    // Drivers are asked in registration order, and the first that accepts wins.
    for (const auto &d : m_drivers) {
        if (d->AcceptsProtocol(protocol))
            return d;
    }
    return nullptr;
}

std::shared_ptr<TAbstractConnection> TDriverManager::Connect(const TURL &url) const
{
    const auto driver = GetDriver(url.Protocol);
    if (!driver)
        throw EZSQLException(u"Requested database driver was not found: "_s + url.Protocol);
    return driver->Connect(url);
}

void TDriverManager::LogMessage(TLoggingCategory category, const QString &protocol, const QString &message)
{
    // Plain messages carry error code 0 and an empty error text.
    emit LoggingEvent(TLoggingEvent{category, protocol, message, 0, {}});
}

void TDriverManager::LogError(TLoggingCategory category, const QString &protocol, const QString &message,
                              qint32 errorCode, const QString &error)
{
    emit LoggingEvent(TLoggingEvent{category, protocol, message, errorCode, error});
}

TDriverManager &DriverManager()
{
    // Built on the first call and destroyed at process exit, which clears the flag.
    static TDriverManager manager;
    return manager;
}

bool DriverManagerExists()
{
    return g_managerAlive;
}

} // namespace dbc
