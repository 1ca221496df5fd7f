/*
 * Keeps a driver's plain drivers in registration order and finds one by protocol, ignoring letter
 * case; a protocol is accepted exactly when that lookup finds a plain driver.
 */
#include "platform/dbc/abstractdriver.h"

namespace dbc {
bool TAbstractDriver::AcceptsProtocol(const QString &protocol) const
{
    return GetPlainDriver(protocol) != nullptr;
}

std::shared_ptr<TAbstractPlainDriver> TAbstractDriver::GetPlainDriver(const QString &protocol) const
{
    // The first match wins, so a later plain driver with the same protocol is never returned.
    for (const auto &p : m_plainDrivers) {
        if (p->GetProtocol().compare(protocol, Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

void TAbstractDriver::AddSupportedProtocol(std::shared_ptr<TAbstractPlainDriver> plainDriver)
{
    m_plainDrivers.push_back(std::move(plainDriver));
}

} // namespace dbc
