/*
 * Turns SQLite cells into rowset values of Jet types and describes computed columns. cellKindOf
 * chooses one CellKind for each column. readCell then appends each cell of the current row: a
 * value in an unexpected storage class is converted when it parses, and otherwise becomes Null.
 * Dates out of range, whole numbers past 64 bits and non-finite expression reals throw the
 * overflow error. For a computed column, expressionColumn gives the starting description, and
 * after all rows are read settleExpressionColumn picks one type from the cells and rewrites the
 * other cells to it. numberFit checks a number before it is stored.
 */
#include "platform/ado/jet/jetcells.h"

#include "platform/ado/ado.h"
#include "platform/base/money.h"
#include "platform/base/oledate.h"
#include "platform/base/utf8text.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet::cells {

namespace {

constexpr qint64 kExpressionTextSize = 255; // Jet's size of a computed text column
// This is the largest whole count n for which n * Money::kScale still fits in qint64. Both
// readCell and numberFit compare integers against it.
constexpr qint64 kMaxCurrencyUnits = std::numeric_limits<qint64>::max() / Money::kScale;

QString textCell(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    // The text call comes before the byte count, so the count measures the UTF-8 form.
    return utf8Text(QByteArrayView(p, sqlite3_value_bytes(v)));
}

void appendUtf8Cell(Rowset &rs, sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    rs.appendUtf8(p, sqlite3_value_bytes(v));
}

void appendBlobCell(Rowset &rs, sqlite3_value *v, int storage)
{
    // A value that is not a blob gives the bytes of its text form, so an integer in a Binary
    // column becomes the digits of its text.
    const auto *p = static_cast<const char *>(storage == SQLITE_BLOB ? sqlite3_value_blob(v) : sqlite3_value_text(v));
    rs.appendBytes(QByteArrayView(p, sqlite3_value_bytes(v)));
}

/// A stored day Jet cannot show (beyond its date range, NaN, an infinity) is an error, not a value.
double checkedDate(double ole)
{
    if (!oledate::inRange(ole))
        Money::throwOverflow();
    return ole;
}

/// A real read as a whole number, rounded as Jet rounds to Long; one past 64 bits is an error.
qint64 wholeOf(double d)
{
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    // nearbyint uses the current rounding mode; under the default mode halves go to the even
    // neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
    const double r = std::nearbyint(d);
    // The negated test also rejects NaN, because every comparison with NaN is false. The upper
    // bound is exclusive: -2^63 fits in qint64 but 2^63 does not.
    if (!(r >= -kLimit && r < kLimit))
        Money::throwOverflow();
    return qint64(r);
}

bool isLongValue(double d)
{
    // Rounding comes first, so 2147483647.4 fits and 2147483647.6 does not; NaN gives false.
    const double r = std::nearbyint(d);
    return r >= std::numeric_limits<qint32>::min() && r <= std::numeric_limits<qint32>::max();
}

} // namespace

CellKind cellKindOf(JetType type)
{
    switch (type) {
    case JetType::Counter:
    // A Counter is read exactly like a Long.
    case JetType::Long: return CellKind::Long;
    case JetType::Double: return CellKind::Double;
    case JetType::Currency: return CellKind::Currency;
    case JetType::DateTime: return CellKind::Date;
    case JetType::YesNo: return CellKind::Bool;
    case JetType::Text:
    case JetType::Memo: return CellKind::Text;
    case JetType::Binary: return CellKind::Blob;
    // Unknown falls out of the switch to Raw, which reads each cell by its own storage class.
    case JetType::Unknown: break;
    }
    return CellKind::Raw;
}

bool isNumericJet(JetType type)
{
    switch (type) {
    case JetType::Long:
    case JetType::Double:
    case JetType::Currency:
    case JetType::DateTime:
    // Counter, Text, Memo, Binary and Unknown give false.
    case JetType::YesNo: return true;
    default: return false;
    }
}

void appendLong(Rowset &rs, qint64 v)
{
    // 5 is tagged vtI4, while 3000000000 needs vtI8.
    const bool narrow = v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    rs.appendInt(v, narrow ? vtI4 : vtI8);
}

/// Appends cell `c` of the current row. A stored value of the wrong storage class (written by another
/// tool) converts when it can, else reads as Null.
void readCell(Rowset &rs, sqlite3_stmt *s, int c, CellKind kind)
{
    // Skip still appends a cell, so each row keeps one cell per column.
    if (kind == CellKind::Skip) {
        rs.appendNull();
        return;
    }
    // The cell's value taken once; reading it through the value accessors skips the statement checks each
    // column accessor repeats. The connection is used by one thread at a time, as the unprotected value needs.
    sqlite3_value *v = sqlite3_column_value(s, c);
    // Null is handled once here for every kind, so the cases below only see stored values.
    const int storage = sqlite3_value_type(v);
    if (storage == SQLITE_NULL) {
        rs.appendNull();
        return;
    }
    switch (kind) {
    // Text takes a value of any storage class in its UTF-8 text form.
    case CellKind::Text: return appendUtf8Cell(rs, v);
    case CellKind::Long:
        if (storage == SQLITE_INTEGER)
            return appendLong(rs, sqlite3_value_int64(v));
        if (storage == SQLITE_FLOAT)
            return appendLong(rs, wholeOf(sqlite3_value_double(v)));
        // Text that fails to parse breaks out and reads as Null. A text such as "12.5" reads as
        // 12, rounded half to even.
        if (storage == SQLITE_TEXT)
            if (const auto n = parseNumber(textCell(v)))
                return appendLong(rs, wholeOf(*n));
        break;
    case CellKind::Double:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return rs.appendReal(sqlite3_value_double(v), vtR8);
        if (storage == SQLITE_TEXT)
            if (const auto n = parseNumber(textCell(v)))
                return rs.appendReal(*n, vtR8);
        break;
    case CellKind::Currency:
        // An integer within the limit is a count of whole units and converts exactly. A larger
        // integer falls through to the double path below.
        if (storage == SQLITE_INTEGER && std::llabs(sqlite3_value_int64(v)) <= kMaxCurrencyUnits)
            return rs.appendInt(Money::fromUnits(sqlite3_value_int64(v)).raw(), vtCy);
        if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)
            return rs.appendInt(Money::fromDouble(sqlite3_value_double(v)).raw(), vtCy);
        if (storage == SQLITE_TEXT)
            if (const auto m = Money::parse(textCell(v)))
                return rs.appendInt(m->raw(), vtCy);
        break;
    case CellKind::Date:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return rs.appendReal(checkedDate(sqlite3_value_double(v)), vtDate);
        if (storage == SQLITE_TEXT)
            if (const auto d = parseDate(textCell(v)))
                return rs.appendReal(checkedDate(*d), vtDate);
        break;
    case CellKind::Bool:
        if (storage == SQLITE_INTEGER)
            return rs.appendInt(sqlite3_value_int64(v) != 0 ? -1 : 0, vtBool);
        if (storage == SQLITE_FLOAT)
            return rs.appendInt(sqlite3_value_double(v) != 0 ? -1 : 0, vtBool);
        if (storage == SQLITE_TEXT)
            if (const auto b = parseBool(textCell(v)))
                return rs.appendInt(*b ? -1 : 0, vtBool);
        break;
    case CellKind::Blob: return appendBlobCell(rs, v, storage);
    // Skip was handled at the top; this case only completes the switch.
    case CellKind::Skip: break;
    case CellKind::Raw:
        switch (storage) {
        // Raw integers are always vtI8; settleExpressionColumn later narrows the column when every
        // value fits in 32 bits.
        case SQLITE_INTEGER: return rs.appendInt(sqlite3_value_int64(v), vtI8);
        case SQLITE_FLOAT: {
            // An expression that overflowed a double is Jet's overflow, not a value.
            const double d = sqlite3_value_double(v);
            if (!std::isfinite(d))
                Money::throwOverflow();
            return rs.appendReal(d, vtR8);
        }
        case SQLITE_TEXT: return appendUtf8Cell(rs, v);
        // This is reached by SQLITE_BLOB.
        default: return appendBlobCell(rs, v, storage);
        }
    }
    // This is reached by a break: a text that did not parse, or a storage class the kind does not
    // take, such as a blob in a Long column.
    rs.appendNull();
}

NumberFit numberFit(JetType type, sqlite3_value *number)
{
    // An integer is checked on its exact 64-bit value rather than through a double, so values near
    // 2^63 are not rounded first. Types not listed always fit.
    if (sqlite3_value_type(number) == SQLITE_INTEGER) {
        const qint64 i = sqlite3_value_int64(number);
        switch (type) {
        case JetType::Counter:
        case JetType::Long:
            return i >= std::numeric_limits<qint32>::min() && i <= std::numeric_limits<qint32>::max()
                       ? NumberFit::Fits
                       : NumberFit::TooLarge;
        case JetType::Currency:
            return i >= -kMaxCurrencyUnits && i <= kMaxCurrencyUnits ? NumberFit::Fits : NumberFit::TooLarge;
        case JetType::DateTime: return oledate::inRange(double(i)) ? NumberFit::Fits : NumberFit::TooLarge;
        default: return NumberFit::Fits;
        }
    }
    const double d = sqlite3_value_double(number);
    // This test comes before any type check, so a non-finite number gives Infinite for every type,
    // NaN included.
    if (!std::isfinite(d))
        return NumberFit::Infinite;
    bool fits = true;
    switch (type) {
    case JetType::Counter:
    // The test rounds as readCell does, so 2147483647.4 fits a Long.
    case JetType::Long: fits = isLongValue(d); break;
    case JetType::Currency: fits = Money::inRange(d); break;
    case JetType::DateTime: fits = oledate::inRange(d); break;
    default: break;
    }
    return fits ? NumberFit::Fits : NumberFit::TooLarge;
}

/// Settles a computed column's type from its values: text wins, then binary, then real, then integer.
void settleExpressionColumn(Rowset &rs, qsizetype column)
{
    const qsizetype rows = rs.rowCount();
    // The first pass only records which kinds occur. `wide` marks integers outside 32 bits, and
    // `longText` marks text longer than 255 characters.
    bool hasInt = false, hasReal = false, hasText = false, hasBlob = false, wide = false, longText = false;
    for (qsizetype r = 0; r < rows; ++r) {
        switch (rs.cellType(r, column)) {
        case vtI8: {
            hasInt = true;
            const qint64 x = rs.cell(r, column).intValue();
            wide = wide || x < std::numeric_limits<qint32>::min() || x > std::numeric_limits<qint32>::max();
            break;
        }
        case vtR8: hasReal = true; break;
        case vtBstr:
            hasText = true;
            longText = longText || rs.cell(r, column).stringValue().size() > kExpressionTextSize;
            break;
        case vtNull: break;
        // Any other tag, such as a byte array, counts as binary.
        default: hasBlob = true; break;
        }
    }
    ColumnInfo &info = rs.columns[size_t(column)];
    // Only cells of another kind are rewritten: a replaced text or blob would leave its bytes behind.
    auto convert = [&](VarType keep, auto fn) {
        for (qsizetype r = 0; r < rows; ++r) {
            const VarType type = rs.cellType(r, column);
            // Null cells stay Null whatever type is chosen.
            if (type != vtNull && type != keep)
                rs.setCell(r, column, fn(rs.cell(r, column)));
        }
    };
    // Text wins, and a column that holds no values, or only Nulls, also becomes text. With cells 1
    // and 'a', the 1 is rewritten as the text "1".
    if (hasText || (!hasBlob && !hasReal && !hasInt)) {
        info.type = longText ? adLongVarWChar : adVarWChar;
        // Text longer than 255 characters makes the column a long text with Memo's size.
        info.definedSize = longText ? definedSizeOf({JetType::Memo, 0}) : kExpressionTextSize;
        if (longText)
            info.flags |= dbColumnFlagIsLong;
        convert(vtBstr, [](const OleVariant &v) {
            return OleVariant::fromString(v.isBytes() ? utf8Text(v.bytesValue()) : v.toString());
        });
    } else if (hasBlob) {
        info.type = adLongVarBinary;
        info.definedSize = definedSizeOf({JetType::Binary, 0});
        info.flags |= dbColumnFlagIsLong;
        convert(VarType(vtArray | vtUI1),
                [](const OleVariant &v) { return OleVariant::fromBytes(v.toString().toUtf8()); });
    } else if (hasReal || wide) {
        info.type = adDouble;
        info.definedSize = 8;
        info.precision = precisionOf(JetType::Double);
        info.flags |= dbColumnFlagIsFixedLength;
        convert(vtR8, [](const OleVariant &v) { return OleVariant::fromR8(v.toDouble()); });
    } else {
        info.type = adInteger;
        info.definedSize = 4;
        info.precision = precisionOf(JetType::Long);
        info.flags |= dbColumnFlagIsFixedLength;
        convert(vtI4, [](const OleVariant &v) { return OleVariant::fromI4(qint32(v.intValue())); });
    }
}

ColumnInfo expressionColumn(const QString &name)
{
    ColumnInfo info;
    info.name = name;
    // The column starts writable-unknown and nullable, with no base table or column; its type is
    // set later by settleExpressionColumn or describeAs.
    info.flags = dbColumnFlagWriteUnknown | dbColumnFlagIsNullable | dbColumnFlagMaybeNull;
    info.properties = {{u"BASECOLUMNNAME"_s, OleVariant::null()},
                       {u"BASETABLENAME"_s, OleVariant::null()},
                       {u"ISAUTOINCREMENT"_s, OleVariant::fromBool(false)},
                       {u"KEYCOLUMN"_s, OleVariant::fromBool(false)}};
    return info;
}

void describeAs(ColumnInfo &info, const ColumnType &type)
{
    info.type = adoTypeOf(type.type);
    info.definedSize = definedSizeOf(type);
    info.precision = precisionOf(type.type);
    if (type.type == JetType::Currency)
        info.numericScale = 4;
    if (isFixedLength(type.type))
        info.flags |= dbColumnFlagIsFixedLength;
    if (isLong(type.type))
        info.flags |= dbColumnFlagIsLong;
}

} // namespace ado::jet::cells
