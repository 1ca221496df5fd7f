#pragma once

#include "platform/dbc/iblob.h"

namespace dbc {

/// Binary large object kept in memory. An object that was never set is empty.
class TAbstractBlob : public IBlob
{
public:
    TAbstractBlob() = default;
    explicit TAbstractBlob(QByteArray bytes) : m_bytes(std::move(bytes)), m_set(true) {}

    bool IsEmpty() const override { return !m_set; }
    bool IsClob() const override { return false; }
    qint64 Length() const override { return m_bytes.size(); }
    QByteArray GetString() const override { return m_bytes; }
    QString GetUnicodeString() const override;
    QByteArray GetBytes() const override { return m_bytes; }
    void SetString(const QByteArray &value) override { SetBytes(value); }
    void SetUnicodeString(const QString &value) override;
    void SetBytes(const QByteArray &value) override;
    void Clear() override;
    IBlobPtr Clone() const override;

protected:
    QByteArray m_bytes;
    bool m_set = false;
};

} // namespace dbc
