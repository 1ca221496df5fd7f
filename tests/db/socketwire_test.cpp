/*
 * Tests the socket SQL wire format by its exact bytes. Requests and typed values are encoded with
 * WireWriter and read back with WireReader, and the 80-bit extended floats are converted both
 * ways. Replies are parsed as column descriptions, then rows, and frames are encoded and decoded.
 * Each table of cases runs under SCOPED_TRACE with the case name, so a failing row says which case
 * it was. Malformed input must raise SocketWireError with one common message prefix.
 */
#include "db/socketwire.h"

#include "platform/dbc/abstractblob.h"
#include "platform/dbc/dbcutils.h"
#include "socketpeer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;
using dbc::TSQLType;
using dbc::Variant;
using sockettest::Hex;

namespace {

// Encodes one value alone, so a case's expected hex holds only that value's tag and payload. The
// general form is the default; the Parameter form is passed only where the test is about it.
QByteArray encoded(const Variant &v, db::TypedValueForm form = db::TypedValueForm::General)
{
    db::WireWriter w;
    db::WriteTypedValue(w, v, form);
    return w.Take();
}

// Decodes one value from the front of `bytes`. The reader's position after the read goes to
// `consumed`, so a caller can check that the value used every byte and left none unread.
Variant decoded(const QByteArray &bytes, qint64 *consumed = nullptr)
{
    db::WireReader r(bytes);
    Variant v = db::ReadTypedValue(r);
    if (consumed)
        *consumed = r.Position();
    return v;
}

// The array is zero-initialised, so a hex string shorter than ten bytes leaves its last bytes
// zero.
std::array<quint8, 10> ext(const char *hex)
{
    const QByteArray b = Hex(hex);
    std::array<quint8, 10> out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

// Copies the ten bytes of the extended value into a QByteArray, so it can be compared as hex text
// with a case's expected bytes.
QByteArray extBytes(double v)
{
    const auto e = db::DoubleToExtended(v);
    return QByteArray(reinterpret_cast<const char *>(e.data()), 10);
}

// The message of the SocketWireError `fn` throws; "" when it throws nothing.
QString wireError(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const db::SocketWireError &e) {
        return e.message();
    }
    return {};
}

// Builds a double from its exact bit pattern, for subnormals that no plain literal spells out.
double bitsToDouble(quint64 bits)
{
    return std::bit_cast<double>(bits);
}

} // namespace

// Builds whole request messages and compares them byte for byte: the statement text, the parameter
// values, their SQL types, the per-parameter strings and the optional parameter record, plus the
// row kind for an update.
TEST(SocketWireRequest, ExactBytes)
{
    struct Case
    {
        const char *name;
        std::function<QByteArray()> build;
        const char *hex;
    };
    const Case cases[] = {
        {"no parameters: three empty counts and an absent record",
         [] {
             return db::BuildQueryRequest({u"SELECT 1"_s, {}, {}, {}, nullptr});
         },
         "01000000 08000000 53454c4543542031 00000000 00000000 00000000 00000000"},
        {"Unicode parameter as UTF-8, inserted row kind last",
         [] {
             return db::BuildUpdateRequest(
                 {u"X"_s, {Variant::fromUnicodeString(u"ä"_s)}, {TSQLType::stUnicodeString}, {QString()}, nullptr},
                 dbc::TRowUpdateType::utInserted);
         },
         "04000000 01000000 58 01000000 0a000000 02000000 c3a4 01000000 0f000000 01000000 00000000 00000000"
         " 02000000"},
        {"null parameter (tag alone) with a parameter record",
         [] {
             auto info = std::make_shared<dbc::TSQLParamsInfo>();
             info->ParamNames = {u"A"_s};
             info->ParamIndices = {0};
             info->Params.push_back({u"A"_s, dbc::TFieldType::ftInteger, 2, 10, 4, Variant::fromInt(5), false});
             return db::BuildQueryRequest({u"?"_s, {Variant()}, {TSQLType::stInteger}, {u"0"_s}, info});
         },
         "01000000 01000000 3f 01000000 00000000 01000000 07000000 01000000 01000000 30"
         " 01000000 01000000 01000000 41 01000000 00000000"
         " 01000000 01000000 41 03000000 02000000 0a000000 04000000 02000000 0500000000000000"},
        {"dataset parameter marked null sends tag 0 whatever its value",
         [] {
             auto info = std::make_shared<dbc::TSQLParamsInfo>();
             info->Params.push_back({u"B"_s, dbc::TFieldType::ftString, 0, 0, 0, Variant::fromString("x"), true});
             return db::BuildQueryRequest({QString(), {}, {}, {}, info});
         },
         "01000000 00000000 00000000 00000000 00000000 01000000 00000000 00000000"
         " 01000000 01000000 42 01000000 00000000 00000000 00000000 00000000"},
        {"large objects in the parameter form",
         [] {
             return db::BuildQueryRequest(
                 {QString(),
                  {Variant::fromBlob(std::make_shared<dbc::TAbstractCLob>(u"ä"_s)),
                   Variant::fromBlob(std::make_shared<dbc::TAbstractBlob>(QByteArray("\x01\x02", 2)))},
                  {TSQLType::stUnicodeStream, TSQLType::stBinaryStream},
                  {QString(), QString()},
                  nullptr});
         },
         "01000000 00000000 02000000 0d000000 01000000 02000000 c3a4 0d000000 02000000 02000000 0102"
         " 02000000 18000000 19000000 02000000 00000000 00000000 00000000"},
    };
    // Each case builds its request only inside its own trace, so an exception or mismatch is
    // reported under that case's name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are compared as hex text, so a mismatch prints readable bytes instead of raw
        // binary.
        EXPECT_EQ(c.build().toHex(), Hex(c.hex).toHex());
    }
}

// A pointer value is refused in both forms and inside a built request. An interface object is
// refused only in the Parameter form, with the message "Unknown interface".
TEST(SocketWireRequest, RefusesPointersAndForeignObjects)
{
    int anything = 0;
    const Variant pointer = Variant::fromPointer(&anything);
    for (const auto form : {db::TypedValueForm::General, db::TypedValueForm::Parameter}) {
        EXPECT_THROW(encoded(pointer, form), db::SocketWireError);
    }
    EXPECT_THROW(db::BuildQueryRequest({u"?"_s, {pointer}, {TSQLType::stUnknown}, {QString()}, nullptr}),
                 db::SocketWireError);

    const Variant object = Variant::fromInterface(std::make_shared<int>(1));
    EXPECT_EQ(wireError([&] { encoded(object, db::TypedValueForm::Parameter); }), u"Unknown interface"_s);
    // In the general form an object is its tag alone.
    EXPECT_EQ(encoded(object).toHex(), "0d000000");
}

TEST(SocketWireValue, ExactBytesOfEachKind)
{
    struct Case
    {
        const char *name;
        Variant value;
        const char *hex;
    };
    // The "currency as float" case gives the same bytes as the double 1.5, so raw currency 15000
    // counts ten-thousandths (15000 / 10000 = 1.5). Its float payload matches the "one and a half"
    // extended bytes tested further down.
    const Case cases[] = {
        {"null", Variant(), "00000000"},
        {"boolean", Variant::fromBool(true), "01000000 01"},
        {"signed", Variant::fromInt(-2), "02000000 feffffffffffffff"},
        {"unsigned", Variant::fromUInt(std::numeric_limits<quint64>::max()), "03000000 ffffffffffffffff"},
        {"float", Variant::fromDouble(1.5), "04000000 00000000000000c0ff3f"},
        {"currency as float", Variant::fromCurrency(Money::fromRaw(15000)), "04000000 00000000000000c0ff3f"},
        {"raw text", Variant::fromString("ab"), "06000000 02000000 6162"},
        {"Unicode text", Variant::fromUnicodeString(u"ä"_s), "0a000000 02000000 c3a4"},
        {"bytes", Variant::fromBytes(QByteArray("\x00\xff", 2)), "05000000 02000000 00ff"},
        {"date-time as double", Variant::fromDateTime(2.25), "0b000000 0000000000000240"},
        {"large object in the general form", Variant::fromBlob(std::make_shared<dbc::TAbstractBlob>("x")), "0d000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoded(c.value).toHex(), Hex(c.hex).toHex());
    }
}

// Round-trips each kind through encode and decode. `back` is what the reader returns, which
// differs from the input where the wire loses the kind: a big decimal and currency come back as
// doubles (raw 12345 reads as 1.2345), a GUID as its 16 bytes, and an object in the general form
// as null.
TEST(SocketWireValue, RoundTripsEveryKind)
{
    const QUuid guid(u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}"_s);
    struct Case
    {
        const char *name;
        Variant value;
        Variant back;
    };
    const Case cases[] = {
        {"null", Variant(), Variant()},
        {"false", Variant::fromBool(false), Variant::fromBool(false)},
        {"true", Variant::fromBool(true), Variant::fromBool(true)},
        {"smallest signed", Variant::fromInt(std::numeric_limits<qint64>::min()),
         Variant::fromInt(std::numeric_limits<qint64>::min())},
        {"largest signed", Variant::fromInt(std::numeric_limits<qint64>::max()),
         Variant::fromInt(std::numeric_limits<qint64>::max())},
        {"largest unsigned", Variant::fromUInt(std::numeric_limits<quint64>::max()),
         Variant::fromUInt(std::numeric_limits<quint64>::max())},
        {"double", Variant::fromDouble(-1234.5678), Variant::fromDouble(-1234.5678)},
        {"big decimal reads as double", Variant::fromBigDecimal(2.5), Variant::fromDouble(2.5)},
        {"currency reads as its double", Variant::fromCurrency(Money::fromRaw(12345)), Variant::fromDouble(1.2345)},
        {"raw text keeps its UTF-8", Variant::fromString(u"текст"_s.toUtf8()),
         Variant::fromString(u"текст"_s.toUtf8())},
        {"empty raw text", Variant::fromString(QByteArray()), Variant::fromString(QByteArray())},
        {"Unicode beyond the BMP", Variant::fromUnicodeString(u"ä€😀"_s), Variant::fromUnicodeString(u"ä€😀"_s)},
        {"leading U+FEFF is text", Variant::fromUnicodeString(u"\uFEFFa"_s), Variant::fromUnicodeString(u"\uFEFFa"_s)},
        {"bytes with zeros", Variant::fromBytes(QByteArray("\0a\0", 3)), Variant::fromBytes(QByteArray("\0a\0", 3))},
        {"date-time", Variant::fromDateTime(45000.75), Variant::fromDateTime(45000.75)},
        {"GUID as its 16 bytes", Variant::fromGUID(guid), Variant::fromBytes(dbc::utils::GUIDToBytes(guid))},
        {"object in the general form reads as null", Variant::fromInterface(std::make_shared<int>(1)), Variant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = encoded(c.value);
        qint64 consumed = 0;
        EXPECT_TRUE(decoded(bytes, &consumed) == c.back);
        // Checks that the whole encoding was consumed, so a writer that adds bytes the reader
        // skips, or a reader that stops early, is caught.
        EXPECT_EQ(consumed, bytes.size());
    }
}

// Covers tags the reader must accept even though WriteTypedValue never emits them. In the
// character buffer case, the count 2 is in characters: four bytes of UTF-16 text for "äb" follow,
// then a two-byte code page that the reader skips.
TEST(SocketWireValue, ReadsTagsTheClientNeverWrites)
{
    struct Case
    {
        const char *name;
        const char *hex;
        Variant want;
    };
    const Case cases[] = {
        {"ANSI text", "07000000 02000000 6869", Variant::fromString("hi")},
        {"UTF-8 text", "08000000 02000000 c3a4", Variant::fromString(u"ä"_s.toUtf8())},
        {"raw byte text", "09000000 00000000", Variant::fromString(QByteArray())},
        {"character buffer, code page ignored", "0e000000 02000000 e4006200 e9fd", Variant::fromUnicodeString(u"äb"_s)},
        {"array has no value", "0f000000", Variant()},
        {"object has no value", "0d000000", Variant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Hex(c.hex);
        qint64 consumed = 0;
        EXPECT_TRUE(decoded(bytes, &consumed) == c.want);
        EXPECT_EQ(consumed, bytes.size());
    }
}

// Checks the exact ten bytes for each double: eight bytes of mantissa with an explicit integer
// bit, then the sign and exponent. The extended exponent is wider, so the smallest double
// subnormal becomes a normal extended number.
TEST(SocketWireExtended, ExactBytes)
{
    struct Case
    {
        const char *name;
        double value;
        const char *hex;
    };
    const Case cases[] = {
        {"zero", 0.0, "0000000000000000 0000"},
        {"negative zero", -0.0, "0000000000000000 0080"},
        {"one", 1.0, "0000000000000080 ff3f"},
        {"one and a half", 1.5, "00000000000000c0 ff3f"},
        {"minus two", -2.0, "0000000000000080 00c0"},
        {"infinity", std::numeric_limits<double>::infinity(), "0000000000000080 ff7f"},
        {"minus infinity", -std::numeric_limits<double>::infinity(), "0000000000000080 ffff"},
        {"smallest subnormal becomes normal", std::numeric_limits<double>::denorm_min(), "0000000000000080 cd3b"},
        {"quiet NaN keeps the quiet bit", std::numeric_limits<double>::quiet_NaN(), "00000000000000c0 ff7f"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extBytes(c.value).toHex(), Hex(c.hex).toHex());
    }
}

// Every double here must come back with the same bits. This includes both zeros, the largest and
// smallest normals, subnormals and both infinities.
TEST(SocketWireExtended, RoundTripsEveryDouble)
{
    const double cases[] = {
        0.0,
        -0.0,
        1.5,
        -1.5,
        1e308,
        -1e308,
        1.0 / 3.0,
        3.141592653589793,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::min(),        // smallest normal
        std::numeric_limits<double>::denorm_min(), // smallest subnormal
        -std::numeric_limits<double>::denorm_min(),
        bitsToDouble(0x000FFFFFFFFFFFFFull), // largest subnormal
        bitsToDouble(0x0000000080000001ull), // subnormal with bits at both ends
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    for (const double v : cases) {
        SCOPED_TRACE(v);
        const double back = db::ExtendedToDouble(db::DoubleToExtended(v));
        // Compares the bits, not the values, so -0.0 coming back as 0.0 fails; EXPECT_EQ on the
        // doubles would treat them as equal.
        EXPECT_EQ(std::bit_cast<quint64>(back), std::bit_cast<quint64>(v));
    }
    // A NaN is checked only as a NaN, because NaN never compares equal, even to itself. The
    // negative NaN must also keep its sign.
    EXPECT_TRUE(std::isnan(db::ExtendedToDouble(db::DoubleToExtended(std::numeric_limits<double>::quiet_NaN()))));
    const double negNaN = -std::numeric_limits<double>::quiet_NaN();
    const double negBack = db::ExtendedToDouble(db::DoubleToExtended(negNaN));
    EXPECT_TRUE(std::isnan(negBack) && std::signbit(negBack));
}

// Checks extended values a double cannot hold exactly. Too large gives infinity and too small
// gives zero. Mantissa bits beyond 52 are rounded to nearest, with ties to even.
TEST(SocketWireExtended, RoundsWhatADoubleCannotHold)
{
    struct Case
    {
        const char *name;
        const char *hex;
        double want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Worked example: 1 + 2^-53 lies halfway between 1 and 1 + 2^-52, so it goes to the even 1.0.
    // The value one step above, 1 + 2^-52 + 2^-53, lies halfway between 1 + 2^-52 (odd) and 1 +
    // 2^-51 (even), so it goes up. An all-ones mantissa rounds up through the exponent to 2.0.
    const Case cases[] = {
        {"beyond the double range", "0000000000000080 fe7f", inf},
        {"negative beyond the double range", "0000000000000080 feff", -inf},
        {"carry past the largest double", "ffffffffffffffff fe43", inf},
        {"extended subnormal", "0100000000000000 0000", 0.0},
        {"quarter of the smallest subnormal", "0000000000000080 cb3b", 0.0},
        {"half of the smallest subnormal ties to even", "0000000000000080 cc3b", 0.0},
        {"just above that half", "0100000000000080 cc3b", std::numeric_limits<double>::denorm_min()},
        {"half an ulp above one ties to even", "0004000000000080 ff3f", 1.0},
        {"odd neighbour ties upwards", "000c000000000080 ff3f", 1.0 + std::ldexp(1.0, -51)},
        {"carry into the exponent", "ffffffffffffffff ff3f", 2.0},
        {"integer bit clear is normalised", "0000000000000040 ff3f", 0.5},
        {"pseudo-infinity", "0000000000000000 ff7f", inf},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::ExtendedToDouble(ext(c.hex)), c.want);
    }
    // The set bit lies only in the low bits that a double drops. Keeping the remaining bits alone
    // would give the bit pattern of infinity, so the result must still be a NaN.
    EXPECT_TRUE(std::isnan(db::ExtendedToDouble(ext("0100000000000080 ff7f"))))
        << "a payload only in the dropped bits stays a NaN";
}

// Parses a one-column description, then three rows in a single buffer: an integer 7, a null and
// the Unicode text "42". The code page bytes are expected to read as 65001.
TEST(SocketWireReply, ReadsAResultSetByteByByte)
{
    const QByteArray payload = Hex(
        "01000000"                                      // one column
        "01 00 01 00 01000000 01 0a000000 08000000"     // auto-increment, searchable, nullable, signed, sizes
        "02000000 4944 02000000 4944 00000000"          // label, name, schema
        "03000000 447663 00000000 01000000 30 00000000" // table, catalog, default "0", default expression
        "13000000 00000000 09000000 01 00 00 e9fd"      // precision 19, scale 0, stLong, read-only, code page
        "0300000000000000"                              // three rows
        "02000000 0700000000000000"
        "00000000"
        "0a000000 02000000 3432");
    db::WireReader r(payload);
    const auto columns = db::ReadColumnDescriptions(r);
    ASSERT_EQ(columns.size(), 1u);
    const auto &c = columns.front();
    EXPECT_TRUE(c.AutoIncrement);
    EXPECT_FALSE(c.CaseSensitive);
    EXPECT_TRUE(c.Searchable);
    EXPECT_FALSE(c.Currency);
    EXPECT_EQ(c.Nullable, dbc::TColumnNullableType::ntNullable);
    EXPECT_TRUE(c.Signed);
    EXPECT_EQ(c.ColumnDisplaySize, 10);
    EXPECT_EQ(c.CharOctedLength, 8);
    EXPECT_EQ(c.ColumnLabel, u"ID"_s);
    EXPECT_EQ(c.ColumnName, u"ID"_s);
    EXPECT_EQ(c.SchemaName, QString());
    EXPECT_EQ(c.TableName, u"Dvc"_s);
    EXPECT_EQ(c.DefaultValue, u"0"_s);
    EXPECT_EQ(c.Precision, 19);
    EXPECT_EQ(c.Scale, 0);
    EXPECT_EQ(c.ColumnType, TSQLType::stLong);
    EXPECT_TRUE(c.ReadOnly);
    EXPECT_FALSE(c.Writable);
    EXPECT_FALSE(c.DefinitelyWritable);
    EXPECT_EQ(c.ColumnCodePage, 65001);

    std::vector<Variant> values;
    // ReadRows is given the column count, and calls the callback once per row with that row's
    // values.
    db::ReadRows(r, 1, [&](std::vector<Variant> &row) { values.push_back(row.at(0)); });
    ASSERT_EQ(values.size(), 3u);
    EXPECT_TRUE(values[0] == Variant::fromInt(7));
    EXPECT_TRUE(values[1].isNull());
    EXPECT_TRUE(values[2] == Variant::fromUnicodeString(u"42"_s));
    // No byte may be left over after the last row.
    EXPECT_EQ(r.Remaining(), 0);
}

// The row count takes eight bytes, but only its low four bytes count. Zero, a negative low half
// and a set high half all give zero rows. The trailing bytes would be a negative tag if read, so
// reading any row would throw and fail the case.
TEST(SocketWireReply, RowCountUsesItsLowHalfOnly)
{
    struct Case
    {
        const char *name;
        const char *hex;
    };
    // Whatever follows a count of no rows is never read.
    const Case cases[] = {
        {"zero", "0000000000000000 ffffffff"},
        {"negative low half", "ffffffff00000000 ffffffff"},
        {"only the high half set", "0000000001000000 ffffffff"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Hex(c.hex);
        db::WireReader r(bytes);
        int rows = 0;
        db::ReadRows(r, 1, [&](std::vector<Variant> &) { ++rows; });
        EXPECT_EQ(rows, 0);
    }
}

// A reader views bytes it does not own, so it must not be built over a temporary array.
static_assert(std::is_constructible_v<db::WireReader, const QByteArray &>);
static_assert(!std::is_constructible_v<db::WireReader, QByteArray &&>);

TEST(SocketWireReply, MalformedInputIsAnError)
{
    using sockettest::WireColumn;
    // Builds a reply with one column and no rows, then drops its first four bytes, so the result
    // starts at the column count.
    const auto columnsOf = [](dbc::TColumnInfo c) { return sockettest::ResultSetReply({c}, {}).mid(4); };
    dbc::TColumnInfo badType = WireColumn(u"A"_s, TSQLType::stInteger);
    // 26 is past the last SQL type, and 3 is past the last nullability value; the reader must
    // refuse both.
    badType.ColumnType = TSQLType(26);
    dbc::TColumnInfo badNullable = WireColumn(u"A"_s, TSQLType::stInteger);
    badNullable.Nullable = dbc::TColumnNullableType(3);
    // Drops the last eight bytes (the row count), leaving only the column count and one column
    // description. The "column count beyond the data" case then swaps that count for 2.
    const QByteArray oneColumn = columnsOf(WireColumn(u"A"_s, TSQLType::stInteger)).chopped(8);

    // Chooses which reader a case is fed to: one value, column descriptions alone, descriptions
    // followed by rows, or a frame header.
    enum class Parse { Value, Columns, Result, Frame };
    struct Case
    {
        const char *name;
        Parse parse;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty input", Parse::Value, {}},
        {"tag cut short", Parse::Value, Hex("0200")},
        {"number cut short", Parse::Value, Hex("02000000 00")},
        {"extended cut short", Parse::Value, Hex("04000000 0000000000000080")},
        {"unknown tag", Parse::Value, Hex("10000000")},
        {"negative tag", Parse::Value, Hex("ffffffff")},
        {"pointer tag", Parse::Value, Hex("0c000000 00000000")},
        {"text length beyond the data", Parse::Value, Hex("06000000 05000000 6162")},
        {"negative text length", Parse::Value, Hex("0a000000 feffffff")},
        {"huge byte-string count", Parse::Value, Hex("05000000 ffffff7f")},
        {"character buffer beyond the data", Parse::Value, Hex("0e000000 00000040 4100")},
        {"character buffer without its code page", Parse::Value, Hex("0e000000 01000000 4100")},
        {"huge column count", Parse::Columns, Hex("ffffff7f")},
        {"negative column count", Parse::Columns, Hex("ffffffff")},
        {"column count beyond the data", Parse::Columns, Hex("02000000") + oneColumn.mid(4)},
        {"SQL type out of range", Parse::Columns, columnsOf(badType)},
        {"nullability out of range", Parse::Columns, columnsOf(badNullable)},
        {"huge row count", Parse::Result, oneColumn + Hex("ffffff7f00000000 00000000")},
        {"rows without columns", Parse::Result, Hex("00000000 0100000000000000")},
        {"row cut short", Parse::Result, oneColumn + Hex("0200000000000000 00000000 02000000 00")},
        {"row count cut short", Parse::Result, oneColumn + Hex("02000000")},
        {"frame header cut short", Parse::Frame, Hex("010000")},
        {"negative frame length", Parse::Frame, Hex("ffffffff")},
        {"frame beyond 256 MiB", Parse::Frame, Hex("01000010")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = wireError([&] {
            db::WireReader r(c.bytes);
            switch (c.parse) {
            case Parse::Value: db::ReadTypedValue(r); break;
            case Parse::Columns: db::ReadColumnDescriptions(r); break;
            case Parse::Result: {
                const auto columns = db::ReadColumnDescriptions(r);
                // Rows are read with the column count taken from the descriptions, as a real reply
                // would be.
                db::ReadRows(r, int(columns.size()), [](std::vector<Variant> &) {});
                break;
            }
            case Parse::Frame: db::DecodeFrameLength(c.bytes); break;
            }
        });
        // All failures share this prefix; the text after it varies from case to case.
        EXPECT_TRUE(error.startsWith(u"Malformed socket SQL reply: "_s)) << error.toStdString();
    }
    // Little-endian 00000010 is 0x10000000, which is exactly 256 MiB. It is accepted and equals
    // kMaxFrameSize, while one byte more is refused, so the limit is inclusive.
    EXPECT_EQ(db::DecodeFrameLength(Hex("00000010")), db::kMaxFrameSize);
}

// A frame is a four-byte little-endian length followed by the payload. "abc" gives length 3 and
// then its bytes, and an empty payload gives the header alone.
TEST(SocketWireFrame, PrefixesTheLittleEndianLength)
{
    EXPECT_EQ(db::EncodeFrame("abc").toHex(), "03000000616263");
    EXPECT_EQ(db::EncodeFrame({}).toHex(), "00000000");
}
