#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace dbc {

/// A large object held by a variant or a row: text (character object) or bytes (binary object).
class IBlob
{
public:
    virtual ~IBlob() = default;

    virtual bool IsEmpty() const = 0;
    /// True for a character object; its bytes are the UTF-8 form of its text.
    virtual bool IsClob() const = 0;
    virtual qint64 Length() const = 0;
    /// Raw (UTF-8) text of a character object, or the bytes of a binary object.
    virtual QByteArray GetString() const = 0;
    virtual QString GetUnicodeString() const = 0;
    virtual QByteArray GetBytes() const = 0;
    virtual void SetString(const QByteArray &value) = 0;
    virtual void SetUnicodeString(const QString &value) = 0;
    virtual void SetBytes(const QByteArray &value) = 0;
    virtual void Clear() = 0;
    /// An independent copy: rows never share a large object they may change.
    virtual std::shared_ptr<IBlob> Clone() const = 0;
};

using IBlobPtr = std::shared_ptr<IBlob>;

} // namespace dbc
