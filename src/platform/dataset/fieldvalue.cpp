/*
 * Converts, compares and keys field values held as QVariant. Driver values come in through fromDbc
 * and go out through toDbc, while coerceValue turns any assigned value into the storage kind of a
 * field type and throws DbError when it cannot. compareValues and compareText order values for
 * sorting and filtering, with collationKey placing Ё/ё right after Е/е, and sameValue tests exact
 * equality for change tracking. keyText, appendKeyText and integerKey build index keys in which
 * equal numbers of different kinds coincide. registerValueTypes installs the Money conversions
 * once, and coerceValue calls it before doing anything else.
 */
#include "platform/dataset/fieldvalue.h"

#include "platform/base/dberror.h"
#include "platform/base/oledate.h"
#include "platform/dataset/formatsettings.h"
#include "platform/dbc/iblob.h"
#include "platform/dbc/variantmanager.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace dataset {

namespace {

// Booleans and Money count as numbers, so both compare and key numerically; Money is matched by
// its registered meta-type id, since a custom type has no fixed QMetaType enum value.
bool isNumberVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return v.typeId() == qMetaTypeId<Money>();
    }
}

// The integer kinds that toLongLong reads exactly; Double, Float and Money are left out, so
// callers send them through double or rounding instead.
bool isIntegerVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

double numberOf(const QVariant &v)
{
    if (v.typeId() == qMetaTypeId<Money>())
        return v.value<Money>().toDouble();
    return v.toDouble();
}

// Collation key of one character: Ё/ё right after Е/е, everything else in code order.
uint collationKey(QChar c, bool caseInsensitive)
{
    // Each code unit is doubled so that an odd key can sit between two letters: Е (0x0415) keys
    // 0x082A, Ё keys 0x082B and Ж keys 0x082C. With caseInsensitive the character is lowered
    // first, so Ё arrives as ё and takes the lower-case branch (е 0x086A, ё 0x086B).
    uint u = caseInsensitive ? c.toLower().unicode() : c.unicode();
    if (u == 0x0451)
        return (0x0435u << 1) | 1u;
    if (u == 0x0401)
        return (0x0415u << 1) | 1u;
    return u << 1;
}

// The message names the value's Qt type and the target type by its enum number.
[[noreturn]] void conversionError(const QVariant &value, TFieldType type)
{
    throw dbc::DbError(u"Could not convert variant of type (%1) into type (%2)"_s.arg(
        QString::fromLatin1(value.typeName()), QString::number(int(type))));
}

[[noreturn]] void textError(const QVariant &value, const QString &what)
{
    throw dbc::DbError(u"'%1' is not a valid %2"_s.arg(value.toString(), what));
}

} // namespace

// The static is initialized once, under C++'s thread-safe local-static rule, so every later call
// only touches the flag. The Money/double converters let QVariant convert between the two kinds,
// and the Money-to-QString converter lets toString show money.
void registerValueTypes()
{
    static const bool done = [] {
        QMetaType::registerConverter<Money, double>(&Money::toDouble);
        // A double money cannot hold fails the conversion; nothing is thrown through Qt's frames.
        QMetaType::registerConverterFunction(
            [](const void *from, void *to) {
                try {
                    *static_cast<Money *>(to) = Money::fromDouble(*static_cast<const double *>(from));
                    return true;
                } catch (const dbc::DbError &) {
                    return false;
                }
            },
            QMetaType::fromType<double>(), QMetaType::fromType<Money>());
        QMetaType::registerConverter<Money, QString>([](const Money &m) { return m.toString(); });
        return true;
    }();
    (void)done;
}

// GUIDs count as text here; fieldTypeOf gives stGUID columns ftGuid, and fromDbc reads them as a
// string through its default branch.
bool isTextType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftFixedWideChar:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftGuid: return true;
    default: return false;
    }
}

bool isDateTimeType(TFieldType type)
{
    return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime
           || type == TFieldType::ftTimeStamp;
}

bool isIntegerType(TFieldType type)
{
    return type == TFieldType::ftSmallint || type == TFieldType::ftInteger || type == TFieldType::ftWord
           || type == TFieldType::ftAutoInc || type == TFieldType::ftLargeint;
}

// Null and non-date values pass through unchanged. A QDate becomes its OLE number directly, and a
// QDateTime becomes the timeline number of its OLE date.
QVariant dateSortValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return oledate::timeline(oledate::fromDateTime(value.toDateTime()));
    if (value.typeId() == QMetaType::QDate)
        return oledate::fromDate(value.toDate());
    return value;
}

// BCD types count as numeric, and fromDbc stores their values as double.
bool isNumericType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return true;
    default: return false;
    }
}

// stLongWord, stULong and stLong widen to ftLargeint, all decimals become ftFloat, and date, time
// and timestamp all become ftDateTime; any type not listed falls back to ftString.
TFieldType fieldTypeOf(dbc::TSQLType type)
{
    using dbc::TSQLType;
    switch (type) {
    case TSQLType::stBoolean: return TFieldType::ftBoolean;
    case TSQLType::stByte:
    case TSQLType::stShort:
    case TSQLType::stWord:
    case TSQLType::stSmall:
    case TSQLType::stInteger: return TFieldType::ftInteger;
    case TSQLType::stLongWord:
    case TSQLType::stULong:
    case TSQLType::stLong: return TFieldType::ftLargeint;
    case TSQLType::stFloat:
    case TSQLType::stDouble:
    case TSQLType::stBigDecimal: return TFieldType::ftFloat;
    case TSQLType::stCurrency: return TFieldType::ftCurrency;
    case TSQLType::stString:
    case TSQLType::stUnicodeString: return TFieldType::ftString;
    case TSQLType::stGUID: return TFieldType::ftGuid;
    case TSQLType::stDate:
    case TSQLType::stTime:
    case TSQLType::stTimestamp: return TFieldType::ftDateTime;
    case TSQLType::stAsciiStream:
    case TSQLType::stUnicodeStream: return TFieldType::ftMemo;
    case TSQLType::stBytes:
    case TSQLType::stBinaryStream: return TFieldType::ftBlob;
    default: return TFieldType::ftString;
    }
}

// Null gives the invalid QVariant whatever the type. The stored kind follows the field type rather
// than the driver value: the smaller integer types become int, ftLargeint becomes qlonglong, and a
// blob variant with no blob object reads as empty bytes.
QVariant fromDbc(const dbc::Variant &value, TFieldType type, const dbc::TVariantManager &vm)
{
    if (value.isNull())
        return {};
    switch (type) {
    case TFieldType::ftBoolean: return vm.GetAsBoolean(value);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc: return int(vm.GetAsInteger(value));
    case TFieldType::ftLargeint: return qlonglong(vm.GetAsInteger(value));
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return vm.GetAsDouble(value);
    case TFieldType::ftCurrency: return QVariant::fromValue(vm.GetAsCurrency(value));
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: return oledate::toDateTime(vm.GetAsDateTime(value));
    case TFieldType::ftBlob:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftGraphic:
    case TFieldType::ftTypedBinary:
        if (value.isBlob())
            return value.blob() ? value.blob()->GetBytes() : QByteArray();
        return vm.GetAsBytes(value);
    default: return vm.GetAsUnicodeString(value);
    }
}

// The reverse of fromDbc, keyed on the QVariant's own kind rather than a field type. All signed
// and small unsigned integers go through fromInt as 64-bit, dates and date-times become OLE
// numbers, Money becomes a currency variant, and any other kind is sent as its text.
dbc::Variant toDbc(const QVariant &value)
{
    if (!value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool: return dbc::Variant::fromBool(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return dbc::Variant::fromInt(value.toLongLong());
    case QMetaType::ULongLong: return dbc::Variant::fromUInt(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return dbc::Variant::fromDouble(value.toDouble());
    case QMetaType::QString: return dbc::Variant::fromUnicodeString(value.toString());
    case QMetaType::QByteArray: return dbc::Variant::fromBytes(value.toByteArray());
    case QMetaType::QDateTime: return dbc::Variant::fromDateTime(oledate::fromDateTime(value.toDateTime()));
    case QMetaType::QDate: return dbc::Variant::fromDateTime(oledate::fromDate(value.toDate()));
    default:
        if (value.typeId() == qMetaTypeId<Money>())
            return dbc::Variant::fromCurrency(value.value<Money>());
        return dbc::Variant::fromUnicodeString(value.toString());
    }
}

QVariant coerceValue(const QVariant &value, TFieldType type)
{
    // Makes sure the Money conversions are registered before any value is handled here.
    registerValueTypes();
    if (!value.isValid())
        return {};
    // Only a QString counts as text; a QByteArray or any other kind takes the number or conversion
    // branches.
    const bool isText = value.typeId() == QMetaType::QString;
    switch (type) {
    // After trimming, true, 1 or -1 read as true, and false or 0 read as false, with letter case
    // ignored; any other text throws. Numbers are true when non-zero, so 0.0 is false and money
    // 0.01 is true.
    case TFieldType::ftBoolean:
        if (isText) {
            const QString s = value.toString().trimmed();
            if (s.compare(u"true"_s, Qt::CaseInsensitive) == 0 || s == u"1"_s || s == u"-1"_s)
                return true;
            if (s.compare(u"false"_s, Qt::CaseInsensitive) == 0 || s == u"0"_s)
                return false;
            textError(value, u"boolean value"_s);
        }
        if (isNumberVariant(value))
            return numberOf(value) != 0;
        // conversionError and textError never return, so no case falls through into the next.
        conversionError(value, type);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    // Texts must parse as integers. Whole kinds keep their value, and fractional ones round half
    // away from zero through llround (2.5 gives 3, -2.5 gives -3). The result is qlonglong only
    // for ftLargeint; every other integer type stores an int.
    case TFieldType::ftLargeint: {
        qint64 v = 0;
        if (isText) {
            const auto p = parseInteger(value.toString());
            if (!p)
                textError(value, u"integer value"_s);
            v = *p;
        } else if (isIntegerVariant(value)) {
            v = value.toLongLong();
        } else if (isNumberVariant(value)) {
            v = qint64(std::llround(numberOf(value)));
        } else {
            conversionError(value, type);
        }
        return type == TFieldType::ftLargeint ? QVariant(qlonglong(v)) : QVariant(int(v));
    }
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
        if (isText) {
            const auto p = parseFloat(value.toString());
            if (!p)
                textError(value, u"floating point value"_s);
            return *p;
        }
        if (isNumberVariant(value))
            return numberOf(value);
        conversionError(value, type);
    // Money passes through untouched. Integer kinds become whole units through fromUnits, and
    // other numbers go through fromDouble.
    case TFieldType::ftCurrency:
        if (value.typeId() == qMetaTypeId<Money>())
            return value;
        if (isText) {
            const auto p = parseMoney(value.toString());
            // If parseMoney fails but parseFloat reads the text, the text is a number beyond what
            // Money holds, so the message names it together with the largest allowed magnitude. A
            // text that is no number at all gets the plain text error instead.
            if (!p && parseFloat(value.toString()))
                throw dbc::DbError(u"Сумма %1 вне допустимого диапазона: по модулю не более %2."_s.arg(
                    value.toString().trimmed(),
                    formatMoney(u",#0.####"_s, Money::fromRaw(std::numeric_limits<qint64>::max()))));
            if (!p)
                textError(value, u"floating point value"_s);
            return QVariant::fromValue(*p);
        }
        if (isIntegerVariant(value))
            return QVariant::fromValue(Money::fromUnits(value.toLongLong()));
        if (isNumberVariant(value))
            return QVariant::fromValue(Money::fromDouble(numberOf(value)));
        conversionError(value, type);
    // A QDate becomes midnight of that day, and a number is read as an OLE date.
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (isText) {
            const auto p = parseDateTime(value.toString());
            if (!p)
                textError(value, u"date and time"_s);
            return *p;
        }
        if (isNumberVariant(value))
            return oledate::toDateTime(numberOf(value));
        conversionError(value, type);
    // A text is stored as its UTF-8 bytes; no kind other than bytes or text converts to a blob.
    case TFieldType::ftBlob:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftGraphic:
    case TFieldType::ftTypedBinary:
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        if (isText)
            return value.toString().toUtf8();
        conversionError(value, type);
    // Text types and any type not listed above store text. Doubles, date-times and money go
    // through their formatters with an empty pattern, Booleans become True or False, and any other
    // kind Qt can turn into a QString uses that.
    default:
        if (isText)
            return value;
        if (value.typeId() == QMetaType::Double)
            return formatFloat(QString(), value.toDouble());
        if (value.typeId() == QMetaType::QDateTime)
            return formatDateTime(QString(), value.toDateTime());
        if (value.typeId() == qMetaTypeId<Money>())
            return formatMoney(QString(), value.value<Money>());
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? u"True"_s : u"False"_s;
        if (value.canConvert<QString>())
            return value.toString();
        conversionError(value, type);
    }
}

// Compares key by key up to the shorter length, then puts the shorter text first. For example, Ан
// sorts before Анна, and Ель sorts before Ёж because Е keys one below Ё.
int compareText(const QString &a, const QString &b, bool caseInsensitive)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const uint ka = collationKey(a.at(i), caseInsensitive);
        const uint kb = collationKey(b.at(i), caseInsensitive);
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Null sorts before every value and equals only Null.
    const bool an = !a.isValid();
    const bool bn = !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    const bool aText = a.typeId() == QMetaType::QString;
    const bool bText = b.typeId() == QMetaType::QString;
    // Two texts never go through numbers, so the text 10 sorts before 9.
    if (aText && bText)
        return compareText(a.toString(), b.toString(), caseInsensitive);
    // When either side is a number, two integer kinds compare exactly as 64-bit and two Money
    // values by their raw amounts; any other pair goes through double, with a text side counting
    // only when parseFloat reads it. For example, int 5 against the text 10 gives -1, while 5
    // against abc falls through to a text comparison of 5 and abc.
    if (isNumberVariant(a) || isNumberVariant(b)) {
        if (isIntegerVariant(a) && isIntegerVariant(b))
            return order(a.toLongLong(), b.toLongLong());
        if (a.typeId() == qMetaTypeId<Money>() && b.typeId() == qMetaTypeId<Money>())
            return order(a.value<Money>().raw(), b.value<Money>().raw());
        const auto num = [](const QVariant &v) -> std::optional<double> {
            if (isNumberVariant(v))
                return numberOf(v);
            if (v.typeId() == QMetaType::QString)
                return parseFloat(v.toString());
            return std::nullopt;
        };
        const auto x = num(a);
        const auto y = num(b);
        if (x && y)
            return order(*x, *y);
    }
    // A date-time against any other kind coerces both sides to ftDateTime: a number is read as an
    // OLE date, and a text that is not a date makes coerceValue throw DbError.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QVariant x = coerceValue(a, TFieldType::ftDateTime);
        const QVariant y = coerceValue(b, TFieldType::ftDateTime);
        return order(x.toDateTime(), y.toDateTime());
    }
    // Byte arrays compare bytewise; every remaining mix is compared as text through toString.
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray)
        return order(a.toByteArray(), b.toByteArray());
    return compareText(a.toString(), b.toString(), caseInsensitive);
}

// Unlike compareValues, the kinds must match exactly, so int 1 and qlonglong 1 differ, as do 1 and
// 1.0. Money is compared through its own equality.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == qMetaTypeId<Money>())
        return a.value<Money>() == b.value<Money>();
    return a == b;
}

QString keyText(const QVariant &value)
{
    QString out;
    appendKeyText(out, value);
    return out;
}

std::optional<qint64> integerKey(const QVariant &value)
{
    // The common kinds read directly: toLongLong converts through the meta-type system.
    if (value.typeId() == QMetaType::Int)
        return qvariant_cast<int>(value);
    if (value.typeId() == QMetaType::LongLong)
        return qvariant_cast<qlonglong>(value);
    // Any other kind that is not a number has no integer key.
    if (!isNumberVariant(value))
        return std::nullopt;
    if (isIntegerVariant(value))
        return value.toLongLong();
    // A double or Money counts as whole only when it has no fraction and its magnitude is below
    // 9e15, which is under 2^53, where every whole double is exact. So 3.0 and money 3 both give
    // 3, and 3.5 gives none.
    const double d = numberOf(value);
    if (d == std::floor(d) && std::fabs(d) < 9e15)
        return qint64(d);
    return std::nullopt;
}

void appendKeyText(QString &out, const QVariant &value)
{
    const auto appendInteger = [&out](qint64 n) {
        // 24 chars hold the 19 digits and the sign of any qint64. to_chars writes no terminator,
        // so the length comes from the returned pointer.
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
        out += u'n';
        out += QLatin1StringView(digits, end - digits);
    };
    if (!value.isValid()) {
        out += u'\x01';
        return;
    }
    if (isNumberVariant(value)) {
        if (const auto n = integerKey(value))
            appendInteger(*n);
        else
            out += u"n"_s + QString::number(numberOf(value), 'g', 17);
        return;
    }
    if (value.typeId() == QMetaType::QDateTime) {
        out += u"d"_s + QString::number(oledate::fromDateTime(value.toDateTime()), 'g', 17);
        return;
    }
    out += u's';
    out += value.toString();
}

} // namespace dataset
