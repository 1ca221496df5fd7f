/*
 * Converts Variant values between kinds through one table in Convert. Each GetAs accessor runs
 * Convert to its own kind and maps a Null result to that type's empty value. Convert returns Null
 * and same-kind values untouched and decodes any text source once up front, whether UTF-8 bytes, a
 * Unicode string or a blob's Unicode text. It then switches on the target and the source. Pairs
 * with no rule fall through to RaiseWrongConversion, which throws EZSQLException naming both
 * kinds.
 */
#include "platform/dbc/variantmanager.h"

#include "platform/dbc/abstractblob.h"
#include "platform/dbc/dbcutils.h"
#include "platform/dbc/ezsqlexception.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace dbc {

namespace {
using VT = TVariantType;

// Indexed by the enum's value, so this array must keep TVariantType's order, with one name for
// each enumerator.
QString kindName(VT t)
{
    static const char *const names[] = {"Null",     "Boolean",    "Integer",   "UInteger",      "Double",
                                        "Currency", "BigDecimal", "String",    "UnicodeString", "Bytes",
                                        "GUID",     "DateTime",   "Interface", "Pointer"};
    return QString::fromLatin1(names[int(t)]);
}

qint64 truncToInt(double v)
{
    // Out of range is an invalid floating-point operation, not a silent wrap.
    if (std::isnan(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0)
        throw EZSQLException(u"Invalid floating point operation"_s);
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return qint64(std::trunc(v));
}
} // namespace

// Example message: "Wrong conversion from Bytes to Boolean".
void TVariantManager::RaiseWrongConversion(const Variant &value, TVariantType target)
{
    throw EZSQLException(u"Wrong conversion from "_s + kindName(value.type()) + u" to "_s + kindName(target));
}

Variant TVariantManager::Convert(const Variant &value, TVariantType target) const
{
    const VT source = value.type();
    // Null converts to Null for every target, and a request for the same kind returns the value
    // itself.
    if (source == VT::vtNull || source == target)
        return value;

    // Text source, decoded once.
    QString text;
    // The local isText also counts blobs, while value.isText() does not. Boolean, numeric and
    // currency targets therefore reject a blob, whereas string and GUID targets read its text.
    const bool isText = value.isText() || value.isBlob();
    if (value.isText())
        text = source == VT::vtString ? QString::fromUtf8(value.bytes()) : value.unicodeString();
    else if (value.isBlob())
        text = value.blob()->GetUnicodeString();

    switch (target) {
    case VT::vtNull: return {};
    case VT::vtBoolean:
        switch (source) {
        case VT::vtInteger: return Variant::fromBool(value.integer() != 0);
        case VT::vtUInteger: return Variant::fromBool(value.uinteger() != 0);
        case VT::vtDouble:
        case VT::vtBigDecimal:
        case VT::vtDateTime: return Variant::fromBool(value.real() != 0);
        case VT::vtCurrency: return Variant::fromBool(value.currency().raw() != 0);
        default:
            // Text goes through StrToBoolEx; any other source falls to the break and throws.
            if (value.isText())
                return Variant::fromBool(utils::StrToBoolEx(text));
        }
        break;
    case VT::vtInteger:
    // Both integer targets share a qint64 accumulator that is cast to the target kind at the end.
    case VT::vtUInteger: {
        qint64 v = 0;
        switch (source) {
        case VT::vtBoolean: v = value.boolean() ? 1 : 0; break;
        case VT::vtInteger: v = value.integer(); break;
        case VT::vtUInteger: v = qint64(value.uinteger()); break;
        case VT::vtDouble:
        case VT::vtBigDecimal:
        case VT::vtDateTime: v = truncToInt(value.real()); break;
        case VT::vtCurrency: v = value.currency().raw() / Money::kScale; break;
        default:
            if (!value.isText())
                RaiseWrongConversion(value, target);
            // Text to UInteger is parsed after trimming and yields 0 when unparsable; text to
            // Integer uses SQLStrToInt and also yields 0 on failure.
            if (target == VT::vtUInteger) {
                bool ok = false;
                const quint64 u = text.trimmed().toULongLong(&ok);
                return Variant::fromUInt(ok ? u : 0);
            }
            v = utils::SQLStrToInt(text).value_or(0);
        }
        return target == VT::vtInteger ? Variant::fromInt(v) : Variant::fromUInt(quint64(v));
    }
    case VT::vtDouble:
    case VT::vtBigDecimal:
    case VT::vtDateTime: {
        double v = 0;
        switch (source) {
        case VT::vtBoolean: v = value.boolean() ? 1 : 0; break;
        case VT::vtInteger: v = double(value.integer()); break;
        case VT::vtUInteger: v = double(value.uinteger()); break;
        case VT::vtDouble:
        case VT::vtBigDecimal:
        case VT::vtDateTime: v = value.real(); break;
        case VT::vtCurrency: v = value.currency().toDouble(); break;
        default:
            if (!value.isText())
                RaiseWrongConversion(value, target);
            if (target == VT::vtDateTime) {
                // The text is tried first as a date/time, then as a plain number, and gives 0 if
                // both fail.
                v = utils::SQLStrToDateTime(text).value_or(utils::SQLStrToFloat(text).value_or(0));
            } else {
                v = utils::SQLStrToFloat(text).value_or(0);
            }
        }
        if (target == VT::vtDouble)
            return Variant::fromDouble(v);
        return target == VT::vtBigDecimal ? Variant::fromBigDecimal(v) : Variant::fromDateTime(v);
    }
    case VT::vtCurrency:
        switch (source) {
        // Integers become whole money units, reals go through Money::fromDouble, and unparsable
        // text gives a default Money.
        case VT::vtBoolean: return Variant::fromCurrency(Money::fromUnits(value.boolean() ? 1 : 0));
        case VT::vtInteger: return Variant::fromCurrency(Money::fromUnits(value.integer()));
        case VT::vtUInteger: return Variant::fromCurrency(Money::fromUnits(qint64(value.uinteger())));
        case VT::vtDouble:
        case VT::vtBigDecimal:
        case VT::vtDateTime: return Variant::fromCurrency(Money::fromDouble(value.real()));
        default:
            if (value.isText())
                return Variant::fromCurrency(Money::parse(text).value_or(Money()));
        }
        break;
    case VT::vtString:
    case VT::vtUnicodeString: {
        QString s;
        switch (source) {
        // Booleans render as "True" or "False"; numbers, currency, dates and GUIDs use their own
        // text helpers.
        case VT::vtBoolean: s = value.boolean() ? u"True"_s : u"False"_s; break;
        case VT::vtInteger: s = QString::number(value.integer()); break;
        case VT::vtUInteger: s = QString::number(value.uinteger()); break;
        case VT::vtDouble:
        case VT::vtBigDecimal: s = utils::FloatToSQLStr(value.real()); break;
        case VT::vtCurrency: s = value.currency().toString(); break;
        case VT::vtDateTime: s = utils::DateTimeToSQLStr(value.real()); break;
        case VT::vtGUID: s = utils::GUIDToStr(value.guid()); break;
        // Bytes are passed through as raw text for vtString and decoded as UTF-8 for
        // vtUnicodeString.
        case VT::vtBytes:
            return target == VT::vtString ? Variant::fromString(value.bytes())
                                          : Variant::fromUnicodeString(QString::fromUtf8(value.bytes()));
        default:
            if (!isText)
                RaiseWrongConversion(value, target);
            if (source == VT::vtString && target == VT::vtString)
                return value;
            // The remaining text sources, the other string kind or a blob, reuse the decoded text,
            // which is encoded as UTF-8 again for vtString.
            s = text;
        }
        return target == VT::vtString ? Variant::fromString(s.toUtf8()) : Variant::fromUnicodeString(s);
    }
    // Only strings, GUIDs and blobs give bytes; any other source throws below.
    case VT::vtBytes:
        if (source == VT::vtString)
            return Variant::fromBytes(value.bytes());
        if (source == VT::vtUnicodeString)
            return Variant::fromBytes(value.unicodeString().toUtf8());
        if (source == VT::vtGUID)
            return Variant::fromBytes(utils::GUIDToBytes(value.guid()));
        if (value.isBlob())
            return Variant::fromBytes(value.blob()->GetBytes());
        break;
    case VT::vtGUID:
        // Text is parsed as a QUuid after trimming; a byte source converts only when it holds
        // exactly 16 bytes.
        if (isText) {
            const QUuid g(text.trimmed());
            if (!g.isNull() || text.trimmed() == u"{00000000-0000-0000-0000-000000000000}"_s)
                return Variant::fromGUID(g);
        } else if (source == VT::vtBytes && value.bytes().size() == 16) {
            return Variant::fromGUID(utils::BytesToGUID(value.bytes()));
        }
        break;
    // Bytes are wrapped in a binary large object and text in a character large object; other
    // sources throw.
    case VT::vtInterface:
        if (source == VT::vtBytes)
            return Variant::fromBlob(std::make_shared<TAbstractBlob>(value.bytes()));
        if (value.isText())
            return Variant::fromBlob(std::make_shared<TAbstractCLob>(text));
        break;
    // A Pointer target from any other kind always throws, and Pointer to Pointer has already
    // returned above.
    case VT::vtPointer: break;
    }
    // Every break above ends here, as does any conversion with no rule.
    RaiseWrongConversion(value, target);
}

// Like every GetAs accessor below, a Null source yields the type's empty value, false here,
// instead of throwing.
bool TVariantManager::GetAsBoolean(const Variant &value) const
{
    const Variant v = Convert(value, VT::vtBoolean);
    return !v.isNull() && v.boolean();
}

qint64 TVariantManager::GetAsInteger(const Variant &value) const
{
    const Variant v = Convert(value, VT::vtInteger);
    return v.isNull() ? 0 : v.integer();
}

quint64 TVariantManager::GetAsUInteger(const Variant &value) const
{
    const Variant v = Convert(value, VT::vtUInteger);
    return v.isNull() ? 0 : v.uinteger();
}

double TVariantManager::GetAsDouble(const Variant &value) const
{
    const Variant v = Convert(value, VT::vtDouble);
    return v.isNull() ? 0 : v.real();
}

Money TVariantManager::GetAsCurrency(const Variant &value) const
{
    const Variant v = Convert(value, VT::vtCurrency);
    return v.isNull() ? Money() : v.currency();
}

double TVariantManager::GetAsBigDecimal(const Variant &value) const
{
    const Variant v = Convert(value, VT::vtBigDecimal);
    return v.isNull() ? 0 : v.real();
}

QByteArray TVariantManager::GetAsString(const Variant &value) const
{
    const Variant v = Convert(value, VT::vtString);
    // vtString payloads are UTF-8 bytes, so this returns encoded bytes rather than a QString.
    return v.isNull() ? QByteArray() : v.bytes();
}

QString TVariantManager::GetAsUnicodeString(const Variant &value) const
{
    const Variant v = Convert(value, VT::vtUnicodeString);
    return v.isNull() ? QString() : v.unicodeString();
}

QByteArray TVariantManager::GetAsBytes(const Variant &value) const
{
    const Variant v = Convert(value, VT::vtBytes);
    return v.isNull() ? QByteArray() : v.bytes();
}

QUuid TVariantManager::GetAsGUID(const Variant &value) const
{
    const Variant v = Convert(value, VT::vtGUID);
    return v.isNull() ? QUuid() : v.guid();
}

double TVariantManager::GetAsDateTime(const Variant &value) const
{
    const Variant v = Convert(value, VT::vtDateTime);
    return v.isNull() ? 0 : v.real();
}

IBlobPtr TVariantManager::GetAsBlob(const Variant &value) const
{
    // Null gives a null pointer before Convert runs. A vtInterface value holding an object that is
    // not a blob passes through Convert unchanged and is then rejected by the isBlob check.
    if (value.isNull())
        return nullptr;
    const Variant v = Convert(value, VT::vtInterface);
    if (!v.isBlob())
        RaiseWrongConversion(value, VT::vtInterface);
    return v.blob();
}

} // namespace dbc
