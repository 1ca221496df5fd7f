#pragma once

#include <QByteArray>
#include <QString>

/// Rights bits of `Usr.UsrPrm` (byte 0).
enum UsrPrmBit : int {
    prmUsrs = 0,        ///< access to the users and rights window
    prmNoDelRcpt = 1,   ///< deleting receipts is forbidden
    prmNoEdRcptDtN = 2, ///< editing a receipt's date and number is forbidden
    prmNoDelClnt = 3,   ///< deleting clients is forbidden
    prmNoEdClnt = 4,    ///< editing clients is forbidden
};

/// An ASCII hexadecimal digit; no other character is one, whatever its code.
bool IsHexDigit(QChar c);

/// A rights bitmap: bit n lives in byte n / 8 at position n % 8; stored as two upper-case hex digits a byte.
class TUsrPrm final
{
public:
    explicit TUsrPrm(int byteCount = 1) : m_bytes(byteCount, '\0') {}

    int Size() const { return int(m_bytes.size()); }
    bool GetBit(int byteIndex, int bit) const;
    bool GetBitN(int n) const { return n >= 0 && GetBit(n / 8, n % 8); }
    /// False, and nothing changed, outside the bitmap.
    bool SetBit(int byteIndex, int bit, bool value);
    bool SetBitN(int n, bool value) { return n >= 0 && SetBit(n / 8, n % 8, value); }
    bool SetByte(int byteIndex, quint8 value);
    /// The rights of "Admin" and of a new user: bit 0 alone.
    void SetAdm();
    void SetAll() { SetByte(0, 0xFF); }

    QString ToHex() const;
    /// An odd-length text clears every bit; extra bytes are ignored, missing ones stay 0. A pair that is
    /// not hexadecimal throws std::invalid_argument with the pair in its text.
    void FromHex(const QString &text);

private:
    QByteArray m_bytes;
};

/// What the clients reference book allows a user: adding and editing go with `prmNoEdClnt`, deleting with
/// `prmNoDelClnt`. Picking a client stays possible either way.
struct TClntRights
{
    bool CanEdit = true;
    bool CanDelete = true;
};
TClntRights ClntRights(const TUsrPrm &prm);

/// Who is working: the name is "Admin" until the login sets it; both bitmaps are one byte.
struct TCurrentUser
{
    QString Name = QStringLiteral("Admin");
    TUsrPrm Rights{1};      ///< filled at login
    TUsrPrm StockRights{1}; ///< the users window's stock-rights buffer
};

/// The program's current user (one per process).
TCurrentUser &CurrentUser();
