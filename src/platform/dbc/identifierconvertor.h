#pragma once

#include <QString>

namespace dbc {

/// Quotes and unquotes identifiers with the quote pair of a database ("[]" gives [name], "\"" gives "name").
class TIdentifierConvertor final
{
public:
    explicit TIdentifierConvertor(const QString &quoteString = QStringLiteral("\""));

    bool IsQuoted(const QString &name) const;
    /// Quotes a name that is not a plain identifier (letters, digits and "_", not starting with a digit).
    QString Quote(const QString &name) const;
    /// The name without its quotes; other names unchanged.
    QString ExtractQuote(const QString &name) const;

private:
    QChar m_open;
    QChar m_close;
};

} // namespace dbc
