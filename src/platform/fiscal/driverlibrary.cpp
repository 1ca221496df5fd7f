#include "platform/fiscal/driver.h"

#include <QLibrary>

namespace fiscal {

std::unique_ptr<Driver> loadDriverLibrary(const QString &path)
{
    // The library stays loaded for the life of the process: the driver's code must outlive every object.
    QLibrary lib(path);
    if (!lib.load())
        throw DriverError(("Cannot load the driver library " + path + ": " + lib.errorString()).toStdString());
    const auto factory = reinterpret_cast<DriverFactoryFn>(lib.resolve(kFactorySymbol));
    if (!factory)
        throw DriverError(
            ("The driver library " + path + " has no " + QString::fromLatin1(kFactorySymbol)).toStdString());
    std::unique_ptr<Driver> driver(factory());
    if (!driver)
        throw DriverError(("The driver library " + path + " made no driver").toStdString());
    return driver;
}

} // namespace fiscal
