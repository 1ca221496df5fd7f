#pragma once

#include "platform/dbc/iblob.h"

#include <type_traits>

namespace dbc {

/// A large object kept in memory: text (`QString`, a character object whose bytes are its UTF-8 form) or
/// bytes (`QByteArray`, a binary object whose text is its bytes read as UTF-8). An object that was never
/// set is empty.
template<typename Value> class TMemoryLob final : public IBlob
{
    static constexpr bool kText = std::is_same_v<Value, QString>;

public:
    TMemoryLob() = default;
    explicit TMemoryLob(Value value) : m_value(std::move(value)), m_set(true) {}

    bool IsEmpty() const override { return !m_set; }
    bool IsClob() const override { return kText; }
    qint64 Length() const override { return m_value.size(); }
    QByteArray GetString() const override { return GetBytes(); }
    QString GetUnicodeString() const override
    {
        if constexpr (kText)
            return m_value;
        else
            return QString::fromUtf8(m_value);
    }
    QByteArray GetBytes() const override
    {
        if constexpr (kText)
            return m_value.toUtf8();
        else
            return m_value;
    }
    void SetString(const QByteArray &value) override { SetBytes(value); }
    void SetUnicodeString(const QString &value) override
    {
        if constexpr (kText)
            set(value);
        else
            set(value.toUtf8());
    }
    void SetBytes(const QByteArray &value) override
    {
        if constexpr (kText)
            set(QString::fromUtf8(value));
        else
            set(value);
    }
    void Clear() override
    {
        m_value.clear();
        m_set = false;
    }
    IBlobPtr Clone() const override { return std::make_shared<TMemoryLob>(*this); }

private:
    void set(Value value)
    {
        m_value = std::move(value);
        m_set = true;
    }

    Value m_value;
    bool m_set = false;
};

/// Binary large object kept in memory.
using TAbstractBlob = TMemoryLob<QByteArray>;
/// Character large object kept in memory as UTF-16 text.
using TAbstractCLob = TMemoryLob<QString>;

} // namespace dbc
