/*
 * Keeps a user's rights as a bitmap of bytes whose size is fixed at construction: bits are read
 * and written by byte and position, and any request outside the bitmap is refused rather than
 * growing it. The bitmap is saved and loaded as upper-case hex text. The clients book takes its
 * edit and delete rights from two bits, and one process-wide current user holds the name and two
 * bitmaps.
 */
#include "core/usrprm.h"

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool TUsrPrm::GetBit(int byteIndex, int bit) const
{
    // A bit outside 0..7 or a byte past the end reads as unset, so a short bitmap behaves as if it
    // were padded with zeros.
    if (bit < 0 || bit > 7 || byteIndex < 0 || byteIndex >= m_bytes.size())
        return false;
    return (quint8(m_bytes[byteIndex]) >> bit) & 1;
}

bool TUsrPrm::SetBit(int byteIndex, int bit, bool value)
{
    if (bit < 0 || bit > 7 || byteIndex < 0 || byteIndex >= m_bytes.size())
        return false;
    quint8 b = quint8(m_bytes[byteIndex]);
    b = value ? quint8(b | (1u << bit)) : quint8(b & ~(1u << bit));
    m_bytes[byteIndex] = char(b);
    return true;
}

bool TUsrPrm::SetByte(int byteIndex, quint8 value)
{
    if (byteIndex < 0 || byteIndex >= m_bytes.size())
        return false;
    m_bytes[byteIndex] = char(value);
    return true;
}

void TUsrPrm::SetAdm()
{
    // Clearing byte 0 first drops every other right in that byte, so only prmUsrs remains; on a
    // zero-size bitmap both calls return false and nothing changes.
    SetByte(0, 0);
    SetBit(0, prmUsrs, true);
}

QString TUsrPrm::ToHex() const
{
    return QString::fromLatin1(m_bytes.toHex().toUpper());
}

void TUsrPrm::FromHex(const QString &text)
{
    QByteArray parsed;
    if (text.size() % 2 == 0) {
        for (qsizetype i = 0; i < text.size(); i += 2) {
            // Both characters are checked with IsHexDigit before toUInt, so only the pair's own
            // two characters decide whether it is valid.
            bool ok = IsHexDigit(text.at(i)) && IsHexDigit(text.at(i + 1));
            const uint v = ok ? text.mid(i, 2).toUInt(&ok, 16) : 0;
            if (!ok)
                throw std::invalid_argument(("'$" + text.mid(i, 2) + "' is not a valid integer value").toStdString());
            parsed.append(char(v));
        }
    }
    // A throw above leaves the old bits untouched. The size never changes: for example, "0A0B"
    // loaded into a one-byte bitmap sets byte 0 to 0x0A and drops 0x0B.
    m_bytes.fill('\0');
    for (qsizetype i = 0; i < std::min(parsed.size(), m_bytes.size()); ++i)
        m_bytes[i] = parsed[i];
}

TClntRights ClntRights(const TUsrPrm &prm)
{
    // The bits are "forbidden" flags, so each right is the negation of its bit.
    return {.CanEdit = !prm.GetBitN(prmNoEdClnt), .CanDelete = !prm.GetBitN(prmNoDelClnt)};
}

TCurrentUser &CurrentUser()
{
    static TCurrentUser user;
    return user;
}
