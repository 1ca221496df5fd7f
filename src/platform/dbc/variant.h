#pragma once

#include "platform/base/money.h"
#include "platform/dbc/iblob.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>
#include <variant>

namespace dbc {

enum class TVariantType {
    vtNull,
    vtBoolean,
    vtInteger,  ///< signed 64-bit
    vtUInteger, ///< unsigned 64-bit
    vtDouble,
    vtCurrency,      ///< Money
    vtBigDecimal,    ///< kept as double
    vtString,        ///< raw text, UTF-8 bytes
    vtUnicodeString, ///< QString
    vtBytes,
    vtGUID,
    vtDateTime,  ///< OLE date (days since 1899-12-30)
    vtInterface, ///< a large object (IBlob) or another shared object
    vtPointer,   ///< a raw address; exists for completeness, no driver sends it
};

/// The driver layer's tagged value: parameters, cached row cells and conversions all pass through it.
class Variant final
{
public:
    Variant() = default; ///< Null
    static Variant fromBool(bool v) { return Variant(TVariantType::vtBoolean, v); }
    static Variant fromInt(qint64 v) { return Variant(TVariantType::vtInteger, v); }
    static Variant fromUInt(quint64 v) { return Variant(TVariantType::vtUInteger, v); }
    static Variant fromDouble(double v) { return Variant(TVariantType::vtDouble, v); }
    static Variant fromCurrency(Money v) { return Variant(TVariantType::vtCurrency, v); }
    static Variant fromBigDecimal(double v) { return Variant(TVariantType::vtBigDecimal, v); }
    static Variant fromString(QByteArray utf8) { return Variant(TVariantType::vtString, std::move(utf8)); }
    static Variant fromUnicodeString(QString v) { return Variant(TVariantType::vtUnicodeString, std::move(v)); }
    static Variant fromBytes(QByteArray v) { return Variant(TVariantType::vtBytes, std::move(v)); }
    static Variant fromGUID(const QUuid &v) { return Variant(TVariantType::vtGUID, v); }
    static Variant fromDateTime(double ole) { return Variant(TVariantType::vtDateTime, ole); }
    static Variant fromBlob(IBlobPtr v) { return Variant(TVariantType::vtInterface, std::move(v)); }
    static Variant fromInterface(std::shared_ptr<void> v) { return Variant(TVariantType::vtInterface, std::move(v)); }
    static Variant fromPointer(void *v) { return Variant(TVariantType::vtPointer, v); }

    TVariantType type() const { return m_type; }
    bool isNull() const { return m_type == TVariantType::vtNull; }
    bool isText() const { return m_type == TVariantType::vtString || m_type == TVariantType::vtUnicodeString; }
    bool isBlob() const
    {
        const auto *blob = std::get_if<IBlobPtr>(&m_payload);
        return blob && *blob;
    }

    /// Raw payloads, valid for the matching kind only (checked by assertion).
    bool boolean() const { return get<bool>(); }
    qint64 integer() const { return get<qint64>(); }
    quint64 uinteger() const { return get<quint64>(); }
    double real() const { return get<double>(); } ///< vtDouble, vtBigDecimal, vtDateTime
    Money currency() const { return get<Money>(); }
    const QByteArray &bytes() const { return get<QByteArray>(); } ///< vtString, vtBytes
    const QString &unicodeString() const { return get<QString>(); }
    QUuid guid() const { return get<QUuid>(); }
    /// The large object; null for every other kind.
    const IBlobPtr &blob() const;
    /// vtInterface: the object held, a large object included.
    std::shared_ptr<void> object() const;
    void *pointer() const { return get<void *>(); }

    /// Same kind and payload; large objects and other objects compare by identity.
    bool operator==(const Variant &other) const;

private:
    // A large object is a payload of its own kind (not a second member): cached rows hold many variants,
    // and a small variant keeps a row of a wide table in one small allocation.
    using Payload = std::variant<std::monostate, bool, qint64, quint64, double, Money, QByteArray, QString, QUuid,
                                 std::shared_ptr<void>, IBlobPtr, void *>;

    template<typename T> Variant(TVariantType t, T v) : m_payload(std::in_place_type<T>, std::move(v)), m_type(t) {}

    template<typename T> const T &get() const
    {
        Q_ASSERT(std::holds_alternative<T>(m_payload));
        return std::get<T>(m_payload);
    }

    Payload m_payload;
    TVariantType m_type = TVariantType::vtNull;
};

using TVariant = Variant;

} // namespace dbc
