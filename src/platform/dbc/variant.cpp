#include "platform/dbc/variant.h"

namespace dbc {

bool Variant::operator==(const Variant &other) const
{
    return m_type == other.m_type && m_payload == other.m_payload;
}

} // namespace dbc
