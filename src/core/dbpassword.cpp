#include "core/dbpassword.h"

namespace {

// The provider's limit on a database password.
constexpr int kMaxPasswordLength = 126;
// Four hex digits per UTF-16 unit keep the setting plain ASCII in any INI file.
constexpr int kDigitsPerUnit = 4;

char16_t keyAt(qsizetype i)
{
    return char16_t((0x5A3C + 0x1F7 * i) & 0xFFFF);
}

} // namespace

QString DecodeStr(const QString &stored)
{
    if (stored.size() % kDigitsPerUnit != 0)
        return {};
    QString plain;
    for (qsizetype i = 0; i * kDigitsPerUnit < stored.size() && plain.size() < kMaxPasswordLength; ++i) {
        bool ok = false;
        const uint unit = stored.mid(i * kDigitsPerUnit, kDigitsPerUnit).toUInt(&ok, 16);
        if (!ok)
            return {};
        plain.append(QChar(char16_t(unit ^ keyAt(i))));
    }
    return plain;
}

QString EncodeStr(const QString &plain)
{
    QString stored;
    const QString cut = plain.left(kMaxPasswordLength);
    for (qsizetype i = 0; i < cut.size(); ++i)
        stored +=
            QStringLiteral("%1").arg(uint(cut[i].unicode() ^ keyAt(i)), kDigitsPerUnit, 16, QChar(u'0')).toUpper();
    return stored;
}
