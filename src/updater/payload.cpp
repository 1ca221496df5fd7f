/*
 * Lower-cases names on add and lookup, so letter case is ignored; re-adding a name replaces its
 * bytes.
 */
#include "updater/payload.h"

void TMemPayload::add(const QString &name, QByteArray bytes)
{
    m_files[name.toLower()] = std::move(bytes);
}

std::optional<QByteArray> TMemPayload::resource(const QString &name) const
{
    const auto it = m_files.find(name.toLower());
    if (it == m_files.end())
        return std::nullopt;
    return it->second;
}
