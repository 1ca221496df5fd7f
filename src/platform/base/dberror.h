#pragma once

#include <QString>

#include <stdexcept>

namespace dbc {

/// The one error type of the database layers, from the provider up to the datasets. `what()` is the
/// provider's own text in UTF-8, unchanged on its way up.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, qint32 code = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
    {}

    const QString &message() const { return m_message; }
    /// Result code (an HRESULT for errors of ADO and its providers), 0 when there is none.
    qint32 code() const { return m_code; }

private:
    QString m_message;
    qint32 m_code;
};

} // namespace dbc
