#pragma once

#include "platform/base/money.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

/// COM variant type numbers (the low 12 bits; `vtArray` is the array modifier).
enum VarType : quint16 {
    vtEmpty = 0,
    vtNull = 1,
    vtI2 = 2,
    vtI4 = 3,
    vtR4 = 4,
    vtR8 = 5,
    vtCy = 6,
    vtDate = 7,
    vtBstr = 8,
    vtError = 10,
    vtBool = 11,
    vtVariant = 12,
    vtDecimal = 14,
    vtI1 = 16,
    vtUI1 = 17,
    vtUI2 = 18,
    vtUI4 = 19,
    vtI8 = 20,
    vtUI8 = 21,
    vtArray = 0x2000,
};

/// The tagged value of ADO fields, parameters and properties, after the COM VARIANT. Integers of every
/// width are kept as 64-bit, reals as double, currency as ten-thousandths, dates as OLE dates, texts as
/// UTF-16 `QString`, binary as `QByteArray` (`vtArray | vtUI1`), and arrays of variants
/// (`vtArray | vtVariant`) shared between copies.
class OleVariant final
{
public:
    using Array = std::vector<OleVariant>;

    OleVariant() = default; ///< vtEmpty
    static OleVariant null() { return OleVariant(vtNull); }
    static OleVariant fromBool(bool v) { return OleVariant(vtBool, qint64(v ? -1 : 0)); }
    static OleVariant fromI1(qint8 v) { return OleVariant(vtI1, qint64(v)); }
    static OleVariant fromUI1(quint8 v) { return OleVariant(vtUI1, qint64(v)); }
    static OleVariant fromI2(qint16 v) { return OleVariant(vtI2, qint64(v)); }
    static OleVariant fromUI2(quint16 v) { return OleVariant(vtUI2, qint64(v)); }
    static OleVariant fromI4(qint32 v) { return OleVariant(vtI4, qint64(v)); }
    static OleVariant fromUI4(quint32 v) { return OleVariant(vtUI4, qint64(v)); }
    static OleVariant fromI8(qint64 v) { return OleVariant(vtI8, v); }
    static OleVariant fromUI8(quint64 v) { return OleVariant(vtUI8, qint64(v)); }
    static OleVariant fromR4(float v) { return OleVariant(vtR4, double(v)); }
    static OleVariant fromR8(double v) { return OleVariant(vtR8, v); }
    static OleVariant fromDecimal(double v) { return OleVariant(vtDecimal, v); }
    static OleVariant fromCurrency(Money v) { return OleVariant(vtCy, v.raw()); }
    static OleVariant fromDate(double ole) { return OleVariant(vtDate, ole); }
    static OleVariant fromString(QString v) { return OleVariant(vtBstr, std::move(v)); }
    static OleVariant fromBytes(QByteArray v) { return OleVariant(VarType(vtArray | vtUI1), std::move(v)); }
    /// vtError with an SCODE; DISP_E_PARAMNOTFOUND marks an omitted optional argument.
    static OleVariant fromError(qint32 scode) { return OleVariant(vtError, qint64(scode)); }
    static OleVariant missing() { return fromError(kParamNotFound); }
    static OleVariant fromArray(Array items);

    static constexpr qint32 kParamNotFound = qint32(0x80020004);

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == vtEmpty; }
    bool isNull() const { return m_type == vtNull; }
    bool isEmptyOrNull() const { return m_type == vtEmpty || m_type == vtNull; }
    bool isInteger() const;
    bool isReal() const { return m_type == vtR4 || m_type == vtR8 || m_type == vtDecimal; }
    bool isText() const { return m_type == vtBstr; }
    bool isBytes() const { return m_type == VarType(vtArray | vtUI1); }
    bool isArray() const { return m_type == VarType(vtArray | vtVariant); }

    /// Raw payloads: valid only for the matching kinds (checked by assertion).
    qint64 intValue() const;  ///< integers, vtBool (-1/0), vtCy (ten-thousandths), vtError
    double realValue() const; ///< vtR4, vtR8, vtDecimal, vtDate
    const QString &stringValue() const;
    const QByteArray &bytesValue() const;
    const Array &arrayValue() const;
    Money moneyValue() const { return Money::fromRaw(intValue()); }
    bool boolValue() const { return intValue() != 0; }

    /// Loose conversions in the manner of VariantChangeType with '.' as decimal separator;
    /// Empty and Null give 0, false or an empty text.
    double toDouble(bool *ok = nullptr) const;
    qint64 toInt64(bool *ok = nullptr) const;
    QString toString() const;
    bool toBool(bool *ok = nullptr) const;
    Money toMoney(bool *ok = nullptr) const;

    /// Same type and payload (reals compared exactly).
    bool operator==(const OleVariant &other) const;

private:
    using Payload = std::variant<std::monostate, qint64, double, QString, QByteArray, std::shared_ptr<const Array>>;

    explicit OleVariant(VarType t) : m_type(t) {}
    OleVariant(VarType t, qint64 v) : m_payload(v), m_type(t) {}
    OleVariant(VarType t, double v) : m_payload(v), m_type(t) {}
    OleVariant(VarType t, QString v) : m_payload(std::move(v)), m_type(t) {}
    OleVariant(VarType t, QByteArray v) : m_payload(std::move(v)), m_type(t) {}

    Payload m_payload;
    VarType m_type = vtEmpty;
};
