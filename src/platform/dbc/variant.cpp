/*
 * Out-of-line Variant members: blob() returns a shared null pointer for payloads that are not
 * blobs, object() widens a blob to shared_ptr<void>, and equality requires both kind and payload
 * to match.
 */
#include "platform/dbc/variant.h"

namespace dbc {

const IBlobPtr &Variant::blob() const
{
    static const IBlobPtr none;
    const auto *blob = std::get_if<IBlobPtr>(&m_payload);
    return blob ? *blob : none;
}

std::shared_ptr<void> Variant::object() const
{
    if (const auto *blob = std::get_if<IBlobPtr>(&m_payload))
        return *blob;
    return get<std::shared_ptr<void>>();
}

bool Variant::operator==(const Variant &other) const
{
    return m_type == other.m_type && m_payload == other.m_payload;
}

} // namespace dbc
