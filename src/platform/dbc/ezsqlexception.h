#pragma once

#include "platform/base/dberror.h"

#include <QString>

namespace dbc {

/// The driver layer's SQL error. It is a `DbError`, so the datasets catch it like a provider's error.
class EZSQLException : public DbError
{
public:
    explicit EZSQLException(const QString &message, qint32 code = 0) : DbError(message, code) {}
};

/// Text of the error that a base operation raises when a driver does not provide it.
inline QString unsupportedOperationText()
{
    return QStringLiteral("Unsupported operation");
}

} // namespace dbc
