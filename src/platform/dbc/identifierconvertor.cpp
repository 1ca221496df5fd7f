/*
 * Quotes and unquotes identifiers with one opening and one closing character taken from a
 * database's quote string. Quote leaves plain names alone and doubles an embedded quote character
 * when both characters are the same; ExtractQuote strips the pair and undoes that doubling.
 */
#include "platform/dbc/identifierconvertor.h"

namespace dbc {

// An empty quote string falls back to the double quote; "[]" gives '[' and ']', and a
// one-character string gives that character on both sides.
TIdentifierConvertor::TIdentifierConvertor(const QString &quoteString)
    : m_open(quoteString.isEmpty() ? QChar(u'"') : quoteString.front()),
      m_close(quoteString.isEmpty() ? QChar(u'"') : quoteString.back())
{}

bool TIdentifierConvertor::IsQuoted(const QString &name) const
{
    return name.size() >= 2 && name.front() == m_open && name.back() == m_close;
}

QString TIdentifierConvertor::Quote(const QString &name) const
{
    if (name.isEmpty() || IsQuoted(name))
        return name;
    // Worked: "1abc" starts with a digit and "a b" holds a space, so both get quoted; "my_col"
    // stays as it is.
    bool plain = !name.front().isDigit();
    for (const QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == u'_');
    if (plain)
        return name;
    QString body = name;
    if (m_open == m_close)
        body.replace(QString(m_close), QString(2, m_close));
    return m_open + body + m_close;
}

QString TIdentifierConvertor::ExtractQuote(const QString &name) const
{
    if (!IsQuoted(name))
        return name;
    QString body = name.mid(1, name.size() - 2);
    if (m_open == m_close)
        body.replace(QString(2, m_close), QString(m_close));
    return body;
}

} // namespace dbc
