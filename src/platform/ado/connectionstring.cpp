/*
 * Parses and writes OLE DB initialization strings made of key=value pairs separated by semicolons.
 * parse() keeps the pairs in order and merges keys that differ only by case, keeping the first
 * spelling and the last value. value() and contains() look keys up without regard to case.
 * toString() writes the pairs back with any '=' in a key doubled and values quoted when needed;
 * withoutPasswords() does the same but drops password keys.
 */
#include "platform/ado/ado.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace ado {

namespace {

[[noreturn]] void malformed()
{
    throw OleError(u"Format of the initialization string does not conform to the OLE DB specification."_s,
                   kEInvalidArg);
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

// Values that parse() would alter get quoted: a ';' would end the value, a leading quote would
// open a quoted value, and blanks at either edge would be trimmed.
QString quoted(const QString &value)
{
    // A leading '=' would read back as part of an escaped "==" in the key.
    const bool needs = value.contains(u';') || value.startsWith(u'"') || value.startsWith(u'\'')
                       || value.startsWith(u'=')
                       || (!value.isEmpty() && (isBlank(value.front()) || isBlank(value.back())));
    if (!needs)
        return value;
    // Prefer the quote that does not occur inside, so the value stays as written.
    const QChar quote = value.contains(u'"') && !value.contains(u'\'') ? u'\'' : u'"';
    QString out = quote;
    for (const QChar c : value) {
        out += c;
        if (c == quote)
            out += c;
    }
    out += quote;
    return out;
}

bool isPasswordKey(const QString &key)
{
    // Keys match without regard to case; entries under any of these names are left out by
    // withoutPasswords().
    static const QString kKeys[] = {u"Password"_s, u"Pwd"_s, u"Jet OLEDB:Database Password"_s,
                                    u"Jet OLEDB:New Database Password"_s};
    return std::any_of(std::begin(kKeys), std::end(kKeys),
                       [&](const QString &k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
}

QString join(const std::vector<std::pair<QString, QString>> &entries, bool withPasswords)
{
    QStringList parts;
    for (const auto &[key, value] : entries) {
        if (!withPasswords && isPasswordKey(key))
            continue;
        QString k = key;
        // Doubling lets parse() read the key back; for example, the key a=b is written as
        // a==b=value.
        k.replace(u"="_s, u"=="_s);
        parts << k + u'=' + quoted(value);
    }
    return parts.join(u';');
}

} // namespace

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Leading blanks and empty segments such as ";;" are skipped.
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == u';') {
            ++i;
            continue;
        }
        if (i >= n)
            break;

        // A key runs to the first single '='; "==" stands for an '=' inside the key.
        QString key;
        while (i < n) {
            const QChar c = text[i];
            if (c == u'=') {
                if (i + 1 < n && text[i + 1] == u'=') {
                    key += c;
                    i += 2;
                    continue;
                }
                break;
            }
            // A ';' before any '=' means a key without a value, which is rejected as malformed.
            if (c == u';')
                malformed();
            key += c;
            ++i;
        }
        // Reaching the end without a single '=' is also malformed; for example, a trailing
        // "Provider" with nothing after it.
        if (i >= n)
            malformed();
        ++i;
        // Blanks are trimmed only after unescaping, so " Data Source =x" gives the key "Data
        // Source".
        key = key.trimmed();
        if (key.isEmpty())
            malformed();

        // Blanks after the '=' are skipped, but never past a ';', so "k=;" gives an empty value.
        while (i < n && text[i] != u';' && isBlank(text[i]))
            ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i++];
            for (;;) {
                if (i >= n)
                    malformed();
                if (text[i] == quote) {
                    // Inside quotes, a doubled quote stands for one; for example, 'it''s' reads as
                    // it's.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < n && text[i] != u';' && isBlank(text[i]))
                ++i;
            // After the closing quote only blanks may come before the ';' or the end of the text.
            if (i < n && text[i] != u';')
                malformed();
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != u';')
                ++i;
            // Unquoted values are trimmed, so blanks inside them survive but blanks at the edges
            // need quoting.
            value = text.mid(start, i - start).trimmed();
        }
        if (i < n)
            ++i;
        // set() merges duplicate keys: "a=1;A=2" leaves one entry named a with the value 2.
        result.set(key, value);
    }
    return result;
}

QString ConnectionString::value(const QString &key) const
{
    for (const auto &[k, v] : m_entries) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

bool ConnectionString::contains(const QString &key) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const auto &e) { return e.first.compare(key, Qt::CaseInsensitive) == 0; });
}

void ConnectionString::set(const QString &key, const QString &value)
{
    for (auto &[k, v] : m_entries) {
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    m_entries.emplace_back(key, value);
}

QString ConnectionString::toString() const
{
    return join(m_entries, true);
}

QString ConnectionString::withoutPasswords() const
{
    return join(m_entries, false);
}

} // namespace ado
