/*
 * Hashes and checks the database password with Argon2id through the argon2 library. hashPassword
 * draws a fresh 16-byte salt, hashes the password's UTF-8 bytes and returns the library's encoded
 * text, which carries the cost settings and salt; verifyPassword therefore needs only that text
 * and the candidate. SecretBytes holds the UTF-8 copy in both paths and zeroes it when it goes.
 */
#include "platform/ado/jet/jetpassword.h"

#include "platform/ado/ado.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <argon2.h>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

namespace {

// Modest cost (OWASP's minimum for Argon2id): the hash is checked on every database open.
constexpr uint32_t kTimeCost = 2;
constexpr uint32_t kMemoryKiB = 19 * 1024;
constexpr uint32_t kLanes = 1;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

/// The UTF-8 bytes of a password, wiped when the holder goes.
class SecretBytes final
{
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    ~SecretBytes() { m_bytes.fill('\0'); }
    const char *data() const { return m_bytes.constData(); }
    size_t size() const { return size_t(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

QString hashPassword(const QString &password)
{
    // Four 32-bit words make the 16 salt bytes, because fillRange fills whole quint32 values.
    std::array<quint32, kSaltBytes / sizeof(quint32)> salt{};
    QRandomGenerator::system()->fillRange(salt.data(), qsizetype(salt.size()));
    const SecretBytes secret(password);
    // Sized by the library for this cost and salt length, terminator included; fromLatin1 below
    // reads up to that terminator.
    QByteArray encoded(qsizetype(argon2_encodedlen(kTimeCost, kMemoryKiB, kLanes, kSaltBytes, kHashBytes, Argon2_id)),
                       '\0');
    const int rc = argon2id_hash_encoded(kTimeCost, kMemoryKiB, kLanes, secret.data(), secret.size(), salt.data(),
                                         kSaltBytes, kHashBytes, encoded.data(), size_t(encoded.size()));
    if (rc != ARGON2_OK)
        throw OleError(QString::fromUtf8(argon2_error_message(rc)), kEFail);
    return QString::fromLatin1(encoded.constData());
}

bool verifyPassword(const QString &encoded, const QString &password)
{
    // Other hash variants are refused here, before the library is asked.
    if (!encoded.startsWith(u"$argon2id$"_s))
        return false;
    const QByteArray hash = encoded.toLatin1();
    const SecretBytes secret(password);
    return argon2id_verify(hash.constData(), secret.data(), secret.size()) == ARGON2_OK;
}

} // namespace ado::jet
