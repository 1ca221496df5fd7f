#include "platform/base/olevariant.h"

#include "platform/base/oledate.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

OleVariant OleVariant::fromArray(Array items)
{
    // The payload is a pointer to a const array, so copies of the variant share the items and
    // never copy them.
    OleVariant v(VarType(vtArray | vtVariant));
    v.m_payload = std::make_shared<const Array>(std::move(items));
    return v;
}

bool OleVariant::isInteger() const
{
    switch (m_type) {
    case vtI1:
    case vtUI1:
    case vtI2:
    case vtUI2:
    case vtI4:
    case vtUI4:
    case vtI8:
    case vtUI8: return true;
    default: return false;
    }
}

qint64 OleVariant::intValue() const
{
    Q_ASSERT(std::holds_alternative<qint64>(m_payload));
    return std::get<qint64>(m_payload);
}

double OleVariant::realValue() const
{
    Q_ASSERT(std::holds_alternative<double>(m_payload));
    return std::get<double>(m_payload);
}

const QString &OleVariant::stringValue() const
{
    Q_ASSERT(std::holds_alternative<QString>(m_payload));
    return std::get<QString>(m_payload);
}

const QByteArray &OleVariant::bytesValue() const
{
    Q_ASSERT(std::holds_alternative<QByteArray>(m_payload));
    return std::get<QByteArray>(m_payload);
}

const OleVariant::Array &OleVariant::arrayValue() const
{
    Q_ASSERT(std::holds_alternative<std::shared_ptr<const Array>>(m_payload));
    return *std::get<std::shared_ptr<const Array>>(m_payload);
}

double OleVariant::toDouble(bool *ok) const
{
    // ok starts true and is cleared only on the branches that fail.
    if (ok)
        *ok = true;
    switch (m_type) {
    case vtEmpty:
    case vtNull: return 0;
    case vtR4:
    case vtR8:
    case vtDecimal:
    case vtDate: return realValue();
    case vtCy: return moneyValue().toDouble();
    // vtUI8 keeps its bits in a signed payload, and reading them back as unsigned keeps large
    // values positive: fromUI8(2^64-1) stores -1 and gives about 1.8447e19.
    case vtUI8: return double(quint64(intValue()));
    case vtBstr: {
        bool good = false;
        const double d = stringValue().trimmed().toDouble(&good);
        if (ok)
            *ok = good;
        return good ? d : 0;
    }
    default:
        // Covers the integers, vtBool (-1 gives -1.0) and vtError, since all of them hold a
        // qint64.
        if (std::holds_alternative<qint64>(m_payload))
            return double(intValue());
        if (ok)
            *ok = false;
        return 0;
    }
}

qint64 OleVariant::toInt64(bool *ok) const
{
    if (ok)
        *ok = true;
    switch (m_type) {
    case vtEmpty:
    case vtNull: return 0;
    case vtR4:
    case vtR8:
    case vtDecimal:
    case vtDate: {
        // Banker's rounding, as VariantChangeType does.
        const double d = realValue();
        // nearbyint in the default rounding mode sends ties to even: 2.5 gives 2 and 3.5 gives 4.
        const double r = std::nearbyint(d);
        return qint64(r);
    }
    // Raw ten-thousandths are divided by 10000 with ties to even: 25000 (2.5) gives 2 and 35000
    // gives 4.
    case vtCy: return divRoundHalfEven(intValue(), Money::kScale);
    case vtBstr: {
        bool good = false;
        const QString t = stringValue().trimmed();
        qint64 v = t.toLongLong(&good);
        if (!good) {
            const double d = t.toDouble(&good);
            v = good ? qint64(std::nearbyint(d)) : 0;
        }
        if (ok)
            *ok = good;
        return v;
    }
    default:
        if (std::holds_alternative<qint64>(m_payload))
            return intValue();
        if (ok)
            *ok = false;
        return 0;
    }
}

QString OleVariant::toString() const
{
    switch (m_type) {
    case vtEmpty:
    case vtNull: return {};
    case vtBstr: return stringValue();
    case vtBool: return boolValue() ? u"True"_s : u"False"_s;
    case vtCy: return moneyValue().toString();
    case vtDate: return oledate::toIsoText(realValue());
    // Seven significant digits hide the float's binary noise: 0.1f prints as "0.1".
    case vtR4: return QString::number(realValue(), 'g', 7);
    case vtR8:
    case vtDecimal: return QString::number(realValue(), 'g', 15);
    case vtUI8: return QString::number(quint64(intValue()));
    default:
        if (isBytes())
            return QString::fromLatin1(bytesValue().toHex().toUpper());
        if (std::holds_alternative<qint64>(m_payload))
            return QString::number(intValue());
        return {};
    }
}

bool OleVariant::toBool(bool *ok) const
{
    if (ok)
        *ok = true;
    if (m_type == vtBstr) {
        const QString t = stringValue().trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t.compare(u"yes", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t.compare(u"no", Qt::CaseInsensitive) == 0)
            return false;
    }
    return toDouble(ok) != 0;
}

Money OleVariant::toMoney(bool *ok) const
{
    if (ok)
        *ok = true;
    if (m_type == vtCy)
        return moneyValue();
    if (m_type == vtBstr) {
        const auto m = Money::parse(stringValue());
        if (ok)
            *ok = m.has_value();
        return m.value_or(Money());
    }
    if (isInteger() || m_type == vtBool)
        return Money::fromUnits(intValue());
    return Money::fromDouble(toDouble(ok));
}

bool OleVariant::operator==(const OleVariant &other) const
{
    // The type must match, so vtI4 5 and vtI8 5 differ.
    if (m_type != other.m_type)
        return false;
    if (isArray())
        return arrayValue() == other.arrayValue();
    return m_payload == other.m_payload;
}
