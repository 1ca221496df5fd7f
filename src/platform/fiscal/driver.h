#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

/// The fiscal-register driver object: the operations a caller makes by name, each answering 0 for
/// success or an error code it explains through `errorCode` / `errorDescription`, and its constants,
/// looked up by their published names. Callers hold no numeric value of a constant.
namespace fiscal {

/// A failure raised by the driver itself rather than answered as an error code (a broken link to the
/// driver, an unknown constant); `what()` is its text.
class DriverError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Driver
{
public:
    virtual ~Driver() = default;

    /// The value of a constant by name ("LIBFPTR_PARAM_PRICE"). Throws DriverError for an unknown name.
    virtual int constant(const QString &name) const = 0;

    virtual bool isOpened() = 0;
    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual int setSingleSetting(int setting, const QString &value) = 0;
    virtual int applySingleSettings() = 0;

    /// A parameter of the next operation, by parameter constant or fiscal tag number.
    virtual int setParam(int param, const QVariant &value) = 0;
    /// Results of the last operation; a missing one reads as 0, "" or an invalid date.
    virtual int getParamInt(int param) = 0;
    virtual QString getParamString(int param) = 0;
    virtual double getParamDouble(int param) = 0;
    virtual QDateTime getParamDateTime(int param) = 0;

    virtual int queryData() = 0;
    virtual int fnQueryData() = 0;
    virtual int operatorLogin() = 0;
    virtual int openReceipt() = 0;
    virtual int cancelReceipt() = 0;
    virtual int Registration() = 0;
    virtual int Payment() = 0;
    virtual int closeReceipt() = 0;
    virtual int report() = 0;
    virtual int openShift() = 0;
    /// Whether the last document was closed: `LIBFPTR_PARAM_DOCUMENT_CLOSED` (1 or 0) afterwards.
    virtual int checkDocumentClosed() = 0;

    virtual int errorCode() = 0;
    virtual QString errorDescription() = 0;
};

/// The C entry point a driver library exports: returns a new driver the caller owns, or null.
using DriverFactoryFn = Driver *(*)();
inline constexpr const char *kFactorySymbol = "gmr_fiscal_driver_create";

/// Loads a driver library and makes a driver with its factory. Throws DriverError naming the library
/// when it cannot be loaded, lacks the factory or the factory gives nothing.
std::unique_ptr<Driver> loadDriverLibrary(const QString &path);

} // namespace fiscal
