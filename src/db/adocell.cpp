/*
 * Converts ADO field values into the platform's value types. kindOf collapses ADO type codes into
 * a small set of kinds. The payload helpers read an OleVariant directly when its variant type
 * already matches and use its conversions otherwise, while atKindWidth and atSqlWidth cut integers
 * down to a column's width. The text parsers accept leading blanks but not trailing ones and
 * return nothing on failure. truncateToInt64 refuses doubles outside the 64-bit range, and
 * toDbcVariant maps a variant by its own type.
 */
#include "db/adocell.h"

#include "platform/ado/ado.h"
#include "platform/dbc/ezsqlexception.h"

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace db::adocell {

Kind kindOf(int adoType)
{
    switch (adoType) {
    case ado::adTinyInt: return Kind::I8;
    case ado::adUnsignedTinyInt: return Kind::U8;
    case ado::adSmallInt: return Kind::I16;
    case ado::adUnsignedSmallInt: return Kind::U16;
    case ado::adInteger:
    // adError is treated as a 32-bit integer, and any code not listed becomes Other.
    case ado::adError: return Kind::I32;
    case ado::adUnsignedInt: return Kind::U32;
    case ado::adBigInt: return Kind::I64;
    case ado::adUnsignedBigInt: return Kind::U64;
    case ado::adSingle: return Kind::F32;
    case ado::adDouble: return Kind::F64;
    case ado::adCurrency: return Kind::Cur;
    case ado::adBoolean: return Kind::Bool;
    case ado::adDate:
    case ado::adDBDate:
    case ado::adDBTime:
    case ado::adDBTimeStamp: return Kind::Date;
    case ado::adGUID: return Kind::Guid;
    case ado::adChar: return Kind::Chr;
    case ado::adWChar: return Kind::WChr;
    case ado::adVarChar:
    case ado::adLongVarChar: return Kind::VChr;
    case ado::adBSTR:
    case ado::adVarWChar:
    case ado::adLongVarWChar: return Kind::WTxt;
    case ado::adBinary:
    case ado::adVarBinary:
    case ado::adLongVarBinary: return Kind::Bin;
    default: return Kind::Other;
    }
}

bool isInteger(Kind k)
{
    return k == Kind::I8 || k == Kind::U8 || k == Kind::I16 || k == Kind::U16 || k == Kind::I32 || k == Kind::U32
           || k == Kind::I64 || k == Kind::U64;
}

bool isText(Kind k)
{
    return k == Kind::Chr || k == Kind::WChr || k == Kind::VChr || k == Kind::WTxt;
}

// An integer at the kind's width: signed kinds sign-extended, unsigned ones zero-extended (U64 keeps its
// bits).
qint64 atKindWidth(Kind k, qint64 raw)
{
    // For example, raw 200 gives -56 as I8 and 200 as U8, and raw -1 gives 65535 as U16.
    switch (k) {
    case Kind::I8: return qint8(raw);
    case Kind::U8: return quint8(raw);
    case Kind::I16: return qint16(raw);
    case Kind::U16: return quint16(raw);
    case Kind::I32: return qint32(raw);
    case Kind::U32: return quint32(raw);
    default: return raw;
    }
}

// The integer payload at the kind's width.
qint64 intPayload(Kind k, const OleVariant &v)
{
    // Integer, boolean, currency and error variants are read as their raw integer, as
    // currencyPayload does for vtCy; other types are converted.
    const qint64 raw = v.isInteger() || v.type() == vtBool || v.type() == vtCy || v.type() == vtError ? v.intValue()
                                                                                                      : v.toInt64();
    return atKindWidth(k, raw);
}

// An integer at the width of an integer column's SQL type.
qint64 atSqlWidth(dbc::TSQLType type, qint64 n)
{
    // For example, 40000 for stSmall becomes -25536; types other than stSmall and stInteger are
    // kept at 64 bits.
    return type == dbc::TSQLType::stSmall ? qint16(n) : type == dbc::TSQLType::stInteger ? qint32(n) : n;
}

double realPayload(const OleVariant &v)
{
    // Date variants are read as their real value, the same as real types.
    return v.isReal() || v.type() == vtDate ? v.realValue() : v.toDouble();
}

qint64 currencyPayload(const OleVariant &v)
{
    return v.type() == vtCy ? v.intValue() : v.toMoney().raw();
}

bool boolPayload(const OleVariant &v)
{
    return v.type() == vtBool ? v.boolValue() : v.toBool();
}

QString trimRight(QString text)
{
    qsizetype n = text.size();
    // Only spaces are trimmed; other whitespace stays.
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    text.truncate(n);
    return text;
}

// The text rule of booleans: T, TRUE, Y, YES in any case, else a non-zero integer.
bool textToBool(const QString &text, bool allowTrailingBlanks)
{
    const QString t = allowTrailingBlanks ? trimRight(text) : text;
    const QString up = t.toUpper();
    // For example, "yes" gives true and "2" gives true, while "0" and "abc" give false. With
    // trailing blanks allowed, "Y  " is also true.
    if (up == u"T"_s || up == u"TRUE"_s || up == u"Y"_s || up == u"YES"_s)
        return true;
    const auto n = parseInt(t);
    return n && *n != 0;
}

// Leading blanks and a sign allowed, nothing after the digits.
std::optional<qint64> parseInt(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    const QString rest = text.mid(i);
    // For example, "  12" gives 12, while "12 " and "" give nothing.
    if (rest.isEmpty() || rest.back() == u' ')
        return std::nullopt;
    bool ok = false;
    const qint64 v = rest.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<quint64> parseUInt(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    const QString rest = text.mid(i);
    // The explicit minus check rejects negatives before the unsigned parse.
    if (rest.isEmpty() || rest.back() == u' ' || rest.front() == u'-')
        return std::nullopt;
    bool ok = false;
    const quint64 v = rest.toULongLong(&ok, 10);
    return ok ? std::optional<quint64>(v) : std::nullopt;
}

// '.' is the only decimal separator, whatever the locale.
std::optional<double> parseFloat(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    const QString rest = text.mid(i);
    // Any comma is rejected outright, so "1,5" fails rather than being read as a decimal.
    if (rest.isEmpty() || rest.back() == u' ' || rest.contains(u','))
        return std::nullopt;
    bool ok = false;
    const double v = rest.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

qint64 truncateToInt64(double value)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    // For example, -2.7 gives -2, while 1e19 and NaN throw.
    if (std::isnan(value) || value >= kLimit || value < -kLimit)
        throw dbc::EZSQLException(u"Invalid floating point operation"_s);
    return qint64(std::trunc(value));
}

dbc::Variant toDbcVariant(const OleVariant &v)
{
    switch (int(v.type())) {
    case vtEmpty:
    case vtNull: return {};
    case vtBool: return dbc::Variant::fromBool(v.boolValue());
    // vtUI8 becomes an unsigned value, so its full 64 bits keep an unsigned meaning.
    case vtUI8: return dbc::Variant::fromUInt(quint64(v.intValue()));
    case vtI1:
    case vtUI1:
    case vtI2:
    case vtUI2:
    case vtI4:
    case vtUI4:
    case vtI8:
    case vtError: return dbc::Variant::fromInt(v.intValue());
    case vtR4:
    case vtR8: return dbc::Variant::fromDouble(v.realValue());
    case vtDecimal: return dbc::Variant::fromBigDecimal(v.realValue());
    case vtCy: return dbc::Variant::fromCurrency(v.moneyValue());
    case vtDate: return dbc::Variant::fromDateTime(v.realValue());
    case vtBstr: return dbc::Variant::fromUnicodeString(v.stringValue());
    default: break;
    }
    // Byte arrays are returned as bytes; any other variant type throws.
    if (v.isBytes())
        return dbc::Variant::fromBytes(v.bytesValue());
    throw dbc::EZSQLException(u"Unsupported variant type"_s);
}

} // namespace db::adocell
