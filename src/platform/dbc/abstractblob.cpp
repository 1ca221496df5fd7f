/*
 * Gives a binary object in memory its text as its bytes read as UTF-8, and the reverse. Setting
 * marks the object set, clearing empties it, and a clone copies both.
 */
#include "platform/dbc/abstractblob.h"

namespace dbc {

QString TAbstractBlob::GetUnicodeString() const
{
    return QString::fromUtf8(m_bytes);
}

void TAbstractBlob::SetUnicodeString(const QString &value)
{
    SetBytes(value.toUtf8());
}

void TAbstractBlob::SetBytes(const QByteArray &value)
{
    m_bytes = value;
    m_set = true;
}

void TAbstractBlob::Clear()
{
    m_bytes.clear();
    m_set = false;
}

IBlobPtr TAbstractBlob::Clone() const
{
    auto copy = std::make_shared<TAbstractBlob>();
    copy->m_bytes = m_bytes;
    copy->m_set = m_set;
    return copy;
}

} // namespace dbc
