/*
 * Translates SQLite column declarations into Jet types and reports ADO metadata for each: type,
 * defined size, precision, fixed length, long. It also converts values bound for a column into the
 * form stored there. coerceForColumn dispatches on the target type and relies on numberOf, textOf
 * and the public text parsers parseNumber, parseBool and parseDate. Failures throw OleError with
 * Jet's messages: mismatch, overflow, or a field too small.
 */
#include "platform/ado/jet/jettypes.h"

#include "platform/ado/ado.h"
#include "platform/base/money.h"
#include "platform/base/oledate.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

namespace {

constexpr qint64 kMemoSize = 536870910;    // Jet's memo limit in characters
constexpr qint64 kBinarySize = 1073741823; // Jet's long binary limit in bytes

bool declHas(const QByteArray &upper, const char *word)
{
    // This is a plain substring test: "BIGINT", "INTEGER" and "POINT" all contain "INT". Callers
    // pass upper-case text.
    return upper.contains(word);
}

[[noreturn]] void mismatch()
{
    throw OleError(u"Data type mismatch in criteria expression."_s, kDbCantConvertValue);
}

[[noreturn]] void overflow()
{
    throw OleError(u"Overflow"_s, kDbCantConvertValue);
}

Money moneyOf(double n)
{
    // Money::fromDouble's dbc::DbError is turned into Jet's "Overflow" OleError.
    try {
        return Money::fromDouble(n);
    } catch (const dbc::DbError &) {
        overflow();
    }
}

qint64 toLong(double d)
{
    // In the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4. The range is 32-bit even
    // though the result is qint64: 2147483647.5 rounds to 2147483648 and overflows, and NaN or
    // infinity always overflows.
    const double r = std::nearbyint(d); // Jet rounds to Long half to even
    if (!std::isfinite(r) || r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
        throw OleError(u"Numeric field overflow."_s, kDbCantConvertValue);
    return qint64(r);
}

/// The number a non-text value stands for; nothing for binary and arrays.
std::optional<double> numberOf(const OleVariant &v)
{
    // Text goes through parseNumber, so "abc" gives nothing and the caller raises a mismatch. For
    // vtUI8 the integer is read as unsigned, so values above 2^63 stay positive.
    if (v.isText())
        return parseNumber(v.stringValue());
    if (v.type() == vtCy)
        return v.moneyValue().toDouble();
    if (v.isReal() || v.type() == vtDate)
        return v.realValue();
    if (v.isInteger() || v.type() == vtBool)
        return double(v.type() == vtUI8 ? double(quint64(v.intValue())) : double(v.intValue()));
    return std::nullopt;
}

QString textOf(const OleVariant &v)
{
    switch (v.type()) {
    // A Boolean becomes "-1" or "0", a date becomes ISO text, bytes are decoded as UTF-8, and
    // anything else uses the variant's own toString.
    case vtBool: return v.boolValue() ? u"-1"_s : u"0"_s; // Jet's text of a Boolean
    case vtDate: return oledate::toIsoText(v.realValue());
    default:
        if (v.isBytes())
            return QString::fromUtf8(v.bytesValue());
        return v.toString();
    }
}

} // namespace

ColumnType columnTypeOfDecl(QByteArrayView decl, bool autoIncrement)
{
    const QByteArray upper = decl.toByteArray().toUpper();
    // autoIncrement wins over any declaration, even an empty one. The tests then run in order, and
    // the first match wins: "DATETIME" is DateTime, "BOOLEAN" is YesNo, "BIGINT" is Long. "BIT" is
    // YesNo only as the whole declaration.
    if (autoIncrement)
        return {JetType::Counter, 0};
    if (upper.isEmpty())
        return {JetType::Unknown, 0};
    if (declHas(upper, "YESNO") || declHas(upper, "BOOL") || upper == "BIT")
        return {JetType::YesNo, 0};
    if (declHas(upper, "CURRENCY") || declHas(upper, "MONEY"))
        return {JetType::Currency, 0};
    if (declHas(upper, "DATE") || declHas(upper, "TIME"))
        return {JetType::DateTime, 0};
    if (declHas(upper, "INT") || declHas(upper, "COUNTER"))
        return {JetType::Long, 0};
    if (declHas(upper, "CHAR") || declHas(upper, "TEXT") || declHas(upper, "CLOB") || declHas(upper, "MEMO")) {
        const qsizetype open = upper.indexOf('(');
        // "VARCHAR(50)" gives Text with length 50. "LONGTEXT(10)", "VARCHAR(300)", "VARCHAR(0)"
        // and "CHAR(abc)" all become Memo.
        if (open >= 0 && !declHas(upper, "LONG")) {
            bool ok = false;
            const qint64 n = upper.mid(open + 1, upper.indexOf(')', open) - open - 1).trimmed().toLongLong(&ok);
            if (ok && n > 0 && n <= 255)
                return {JetType::Text, n};
        }
        return {JetType::Memo, 0};
    }
    if (declHas(upper, "BLOB") || declHas(upper, "BINARY"))
        return {JetType::Binary, 0};
    // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL: Jet's nearest is Double
    return {JetType::Double, 0};
}

DataType adoTypeOf(JetType type)
{
    switch (type) {
    case JetType::Counter:
    case JetType::Long: return adInteger;
    case JetType::Double: return adDouble;
    case JetType::Currency: return adCurrency;
    case JetType::DateTime: return adDate;
    case JetType::YesNo: return adBoolean;
    case JetType::Text: return adVarWChar;
    case JetType::Memo: return adLongVarWChar;
    case JetType::Binary: return adLongVarBinary;
    case JetType::Unknown: break;
    }
    // Unknown is reported as variable-length wide text.
    return adVarWChar;
}

qint64 definedSizeOf(const ColumnType &type)
{
    switch (type.type) {
    case JetType::Counter:
    case JetType::Long: return 4;
    case JetType::Double:
    case JetType::Currency:
    case JetType::DateTime: return 8;
    case JetType::YesNo: return 2;
    case JetType::Text: return type.textLength;
    case JetType::Memo: return kMemoSize;
    case JetType::Binary: return kBinarySize;
    case JetType::Unknown: break;
    }
    // Unknown reports 255, like the precision of a type without one.
    return 255;
}

int precisionOf(JetType type)
{
    switch (type) {
    case JetType::Counter:
    case JetType::Long: return 10;
    case JetType::Double: return 15;
    case JetType::Currency: return 19;
    default: return 255;
    }
}

bool isFixedLength(JetType type)
{
    switch (type) {
    case JetType::Counter:
    case JetType::Long:
    case JetType::Double:
    case JetType::Currency:
    case JetType::DateTime:
    case JetType::YesNo: return true;
    default: return false;
    }
}

bool isLong(JetType type)
{
    return type == JetType::Memo || type == JetType::Binary;
}

std::optional<double> parseNumber(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A ',' counts as the decimal separator only when no '.' is present: "1,5" is 1.5, but "1,2,3"
    // becomes "1.2.3" and fails. Blank text, infinity and NaN give nothing.
    if (!t.contains(u'.'))
        t.replace(u',', u'.');
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<bool> parseBool(const QString &text)
{
    const QString t = text.trimmed();
    // The words are tried first, then a number: "0" is false, "2.5" is true, and "" gives nothing.
    for (const auto *word : {"true", "yes", "on"})
        if (t.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0)
            return true;
    for (const auto *word : {"false", "no", "off"})
        if (t.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0)
            return false;
    if (const auto n = parseNumber(t))
        return *n != 0;
    return std::nullopt;
}

std::optional<double> parseDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QStringList kFormats = {
        u"yyyy-MM-dd"_s,          u"yyyy-MM-dd HH:mm"_s,        u"yyyy-MM-dd HH:mm:ss"_s,
        u"yyyy-MM-ddTHH:mm:ss"_s, u"yyyy-MM-dd HH:mm:ss.zzz"_s, u"d.M.yyyy"_s,
        u"d.M.yyyy H:mm"_s,       u"d.M.yyyy H:mm:ss"_s,        u"M/d/yyyy"_s,
        u"M/d/yyyy H:mm"_s,       u"M/d/yyyy H:mm:ss"_s,
    };
    // The formats are tried in order, and the first valid one wins, followed by an ISO date and
    // finally a bare OLE date number such as "45000". "3/15/2021" is March 15; "15/3/2021" fits no
    // format and no number, so it gives nothing.
    for (const QString &format : kFormats) {
        const QDateTime dt = QDateTime::fromString(t, format);
        if (dt.isValid())
            return oledate::fromDateTime(dt);
    }
    if (const QDate d = QDate::fromString(t, Qt::ISODate); d.isValid())
        return oledate::fromDate(d);
    return parseNumber(t);
}

OleVariant coerceForColumn(const OleVariant &value, const ColumnType &type)
{
    // Empty and Null become Null for every type before any check; arrays and error values never
    // convert.
    if (value.isEmptyOrNull())
        return OleVariant::null();
    if (value.isArray() || value.type() == vtError)
        mismatch();
    switch (type.type) {
    case JetType::Counter:
    case JetType::Long: {
        const auto n = numberOf(value);
        if (!n)
            mismatch();
        // Counter and Long are stored as 64-bit integers, after toLong's 32-bit range check.
        return OleVariant::fromI8(toLong(*n));
    }
    case JetType::Double: {
        const auto n = numberOf(value);
        if (!n)
            mismatch();
        return OleVariant::fromR8(*n);
    }
    case JetType::Currency: {
        std::optional<Money> m;
        // Text is read by Money::parse, not parseNumber. The result is stored as a double, not as
        // currency.
        if (value.type() == vtCy)
            m = value.moneyValue();
        else if (value.isText())
            m = Money::parse(value.stringValue());
        else if (const auto n = numberOf(value))
            m = moneyOf(*n);
        if (!m)
            mismatch();
        return OleVariant::fromR8(m->toDouble());
    }
    case JetType::DateTime: {
        const auto d = value.isText() ? parseDate(value.stringValue()) : numberOf(value);
        if (!d)
            mismatch();
        // A number or text outside the OLE date range raises "Overflow", not a mismatch.
        if (!oledate::inRange(*d))
            overflow();
        return OleVariant::fromR8(*d);
    }
    case JetType::YesNo: {
        std::optional<bool> b;
        if (value.isText())
            b = parseBool(value.stringValue());
        else if (const auto n = numberOf(value))
            b = *n != 0;
        if (!b)
            mismatch();
        // True is stored as -1 and false as 0: "yes" becomes -1 and 0.0 becomes 0.
        return OleVariant::fromI8(*b ? -1 : 0);
    }
    case JetType::Text: {
        QString t = textOf(value);
        // The length is counted in QString characters. For VARCHAR(5), "abcdef" fails, while true
        // becomes "-1" and fits.
        if (t.size() > type.textLength)
            throw OleError(u"The field is too small to accept the amount of data you attempted to add.  "
                           u"Try inserting or pasting less data."_s,
                           kEFail);
        return OleVariant::fromString(std::move(t));
    }
    case JetType::Memo: return OleVariant::fromString(textOf(value));
    case JetType::Binary:
        // Bytes pass through unchanged, text is stored as its UTF-8 bytes, and any other value is
        // a mismatch.
        if (value.isBytes())
            return value;
        if (value.isText())
            return OleVariant::fromBytes(value.stringValue().toUtf8());
        mismatch();
    case JetType::Unknown: break;
    }
    // An Unknown column keeps the value as given, once it has passed the Null, array and error
    // checks.
    return value;
}

} // namespace ado::jet
