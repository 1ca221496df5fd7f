#pragma once

#include "platform/dbc/iblob.h"

namespace dbc {

/// Character large object kept in memory as UTF-16 text. An object that was never set is empty.
class TAbstractCLob : public IBlob
{
public:
    TAbstractCLob() = default;
    explicit TAbstractCLob(QString text) : m_text(std::move(text)), m_set(true) {}

    bool IsEmpty() const override { return !m_set; }
    bool IsClob() const override { return true; }
    qint64 Length() const override { return m_text.size(); }
    QByteArray GetString() const override { return m_text.toUtf8(); }
    QString GetUnicodeString() const override { return m_text; }
    QByteArray GetBytes() const override { return m_text.toUtf8(); }
    void SetString(const QByteArray &value) override { SetUnicodeString(QString::fromUtf8(value)); }
    void SetUnicodeString(const QString &value) override;
    void SetBytes(const QByteArray &value) override { SetString(value); }
    void Clear() override;
    IBlobPtr Clone() const override;

protected:
    QString m_text;
    bool m_set = false;
};

} // namespace dbc
