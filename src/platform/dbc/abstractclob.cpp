/*
 * Keeps text in memory with a set flag, so cleared and never-set objects both read as empty;
 * clones copy both.
 */
#include "platform/dbc/abstractclob.h"

namespace dbc {

void TAbstractCLob::SetUnicodeString(const QString &value)
{
    m_text = value;
    m_set = true;
}

void TAbstractCLob::Clear()
{
    m_text.clear();
    m_set = false;
}

IBlobPtr TAbstractCLob::Clone() const
{
    auto copy = std::make_shared<TAbstractCLob>();
    copy->m_text = m_text;
    copy->m_set = m_set;
    return copy;
}

} // namespace dbc
