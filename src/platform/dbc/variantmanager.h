#pragma once

#include "platform/base/money.h"
#include "platform/dbc/variant.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace dbc {

/// The generic conversions between variant kinds. Null converts to Null; the `GetAs` readers give
/// false, 0 or empty for Null. Text that is no number reads as 0; kinds that cannot convert at all
/// (bytes to a number, a pointer to text) throw EZSQLException.
class TVariantManager
{
public:
    virtual ~TVariantManager() = default;

    /// The value as the target kind. Floats become text with '.' as the decimal separator, booleans
    /// "True" or "False".
    virtual Variant Convert(const Variant &value, TVariantType target) const;

    bool GetAsBoolean(const Variant &value) const;
    qint64 GetAsInteger(const Variant &value) const;
    quint64 GetAsUInteger(const Variant &value) const;
    double GetAsDouble(const Variant &value) const;
    Money GetAsCurrency(const Variant &value) const;
    double GetAsBigDecimal(const Variant &value) const;
    QByteArray GetAsString(const Variant &value) const; ///< UTF-8
    QString GetAsUnicodeString(const Variant &value) const;
    QByteArray GetAsBytes(const Variant &value) const;
    QUuid GetAsGUID(const Variant &value) const;
    double GetAsDateTime(const Variant &value) const; ///< OLE date
    IBlobPtr GetAsBlob(const Variant &value) const;   ///< null for Null

protected:
    [[noreturn]] static void RaiseWrongConversion(const Variant &value, TVariantType target);
};

} // namespace dbc
