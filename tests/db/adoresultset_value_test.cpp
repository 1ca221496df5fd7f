/*
 * Tests that TAdoResultSet::GetValue matches, cell by cell, what the typed getter for the column's
 * reported SQL type returns. It also checks that long text and binary columns come back as large
 * objects, and that cells kept by the result set agree with GetValue on the same row. Each test
 * registers canned rowsets on the fake provider, opens one connection and builds a fresh result
 * set per case. viaGetter, textOf and expectSameAsGetValue turn the other forms into something
 * that can be compared with a GetValue result.
 */
#include "db/adoresultset.h"

#include "platform/ado/ado.h"
#include "platform/ado/fake/fakeprovider.h"
#include "platform/dbc/consettings.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using ado::fake::RowsetBuilder;
using dbc::TSQLType;
using dbc::Variant;

namespace {

const QString kProvider = u"ADOTEST.RESULTVALUE"_s;
const QString kSelect = u"SELECT V"_s;

// The value the typed getter of the column's SQL type gives, as GetValue is documented to return it.
Variant viaGetter(db::TAdoResultSet &rs, TSQLType type)
{
    // NULL is checked first, so every type yields an empty Variant; IsNull leaves WasNull
    // untouched for the later check.
    if (rs.IsNull(1))
        return {};
    switch (type) {
    case TSQLType::stSmall: return Variant::fromInt(rs.GetSmall(1));
    case TSQLType::stInteger: return Variant::fromInt(rs.GetInt(1));
    case TSQLType::stLong: return Variant::fromInt(rs.GetLong(1));
    case TSQLType::stFloat: return Variant::fromDouble(double(rs.GetFloat(1)));
    case TSQLType::stDouble: return Variant::fromDouble(rs.GetDouble(1));
    case TSQLType::stCurrency: return Variant::fromCurrency(rs.GetCurrency(1));
    case TSQLType::stString: return Variant::fromString(rs.GetString(1));
    case TSQLType::stUnicodeString: return Variant::fromUnicodeString(rs.GetUnicodeString(1));
    case TSQLType::stDate: return Variant::fromDateTime(rs.GetDate(1));
    case TSQLType::stTimestamp: return Variant::fromDateTime(rs.GetTimestamp(1));
    case TSQLType::stBoolean: return Variant::fromBool(rs.GetBoolean(1));
    case TSQLType::stGUID: return Variant::fromGUID(rs.GetGUID(1));
    // Types not listed here give an empty Variant, so GetValue would be expected to give an empty
    // one for them too.
    default: return {};
    }
}

struct ValueCase
{
    const char *name;
    ado::DataType type;
    OleVariant value;
};

// Blank-padded Unicode text and a text timestamp check that GetValue trims and parses the same way
// the getters do.
const ValueCase kValues[] = {
    {"small", ado::adSmallInt, OleVariant::fromI2(-7)},
    {"integer", ado::adInteger, OleVariant::fromI4(123456)},
    {"bigint", ado::adBigInt, OleVariant::fromI8(-(qint64(1) << 40))},
    {"single keeps 32 bits", ado::adSingle, OleVariant::fromR4(0.1f)},
    {"double", ado::adDouble, OleVariant::fromR8(2.75)},
    {"currency", ado::adCurrency, OleVariant::fromCurrency(Money::fromRaw(125050))},
    {"varwchar keeps blanks", ado::adVarWChar, OleVariant::fromString(u"Кольцо  "_s)},
    {"wchar trims", ado::adWChar, OleVariant::fromString(u"ab  "_s)},
    {"date with its time", ado::adDate, OleVariant::fromDate(44985.5)},
    {"text as a timestamp", ado::adDBTimeStamp, OleVariant::fromString(u"2023-02-28 13:45:00"_s)},
    {"boolean", ado::adBoolean, OleVariant::fromBool(true)},
    {"guid", ado::adGUID, OleVariant::fromString(u"{00112233-4455-6677-8899-AABBCCDDEEFF}"_s)},
    {"null integer", ado::adInteger, OleVariant::null()},
    {"null text", ado::adVarWChar, OleVariant::null()},
};

} // namespace

TEST(AdoResultSetValue, AgreesWithTheTypedGetterOfTheColumn)
{
    const ado::fake::ScopedFake fake(kProvider);
    const auto conn = ado::Connection::create();
    conn->open(u"Provider="_s + kProvider);
    for (const auto &c : kValues) {
        SCOPED_TRACE(c.name);
        fake->on(kSelect).rows(RowsetBuilder().column(u"V"_s, c.type).row({c.value}));
        // A fresh result set per case over the same connection; the fake answers with the rowset
        // just registered.
        db::TAdoResultSet rs(nullptr, kSelect, conn->execute(kSelect), std::make_shared<dbc::TConSettings>());
        ASSERT_TRUE(rs.Next());
        // The expected value is chosen by the SQL type that the result set itself reports for the
        // column.
        const TSQLType type = rs.GetColumnsInfo().front().ColumnType;
        EXPECT_EQ(rs.GetValue(1), viaGetter(rs, type));
        EXPECT_EQ(rs.WasNull(), c.value.isNull());
    }
}

TEST(AdoResultSetValue, MemoAndBinaryColumnsGiveLargeObjects)
{
    const ado::fake::ScopedFake fake(kProvider);
    const auto conn = ado::Connection::create();
    conn->open(u"Provider="_s + kProvider);
    // The third column is NULL, to check that a NULL memo gives a NULL value rather than an empty
    // large object.
    fake->on(kSelect).rows(
        RowsetBuilder()
            .column(u"M"_s, ado::adLongVarWChar)
            .column(u"B"_s, ado::adLongVarBinary)
            .column(u"N"_s, ado::adLongVarWChar)
            .row({OleVariant::fromString(u"Царапины"_s), OleVariant::fromBytes("xyz"), OleVariant::null()}));
    db::TAdoResultSet rs(nullptr, kSelect, conn->execute(kSelect), std::make_shared<dbc::TConSettings>());
    ASSERT_TRUE(rs.Next());
    const Variant memo = rs.GetValue(1);
    ASSERT_TRUE(memo.isBlob());
    EXPECT_TRUE(memo.blob()->IsClob());
    EXPECT_EQ(memo.blob()->GetUnicodeString(), u"Царапины"_s);
    const Variant bytes = rs.GetValue(2);
    ASSERT_TRUE(bytes.isBlob());
    EXPECT_EQ(bytes.blob()->GetBytes(), QByteArray("xyz"));
    EXPECT_TRUE(rs.GetValue(3).isNull());
    EXPECT_TRUE(rs.WasNull());
}

namespace {

// The text a GetValue result carries, whichever form it has.
QString textOf(const Variant &v)
{
    // A large object is read as Unicode; a vtString carries bytes decoded as UTF-8; any other form
    // is asked for its Unicode string.
    if (v.isBlob())
        return v.blob()->GetUnicodeString();
    return v.type() == dbc::TVariantType::vtString ? QString::fromUtf8(v.bytes()) : v.unicodeString();
}

// A kept cell must say what GetValue says on its row (Other leaves it to GetValue).
void expectSameAsGetValue(const dbc::TStoredCell &cell, const Variant &value)
{
    using Kind = dbc::TStoredCell::Kind;
    switch (cell.kind) {
    case Kind::Null: EXPECT_TRUE(value.isNull()); break;
    case Kind::Integer: EXPECT_EQ(value, Variant::fromInt(cell.integer)); break;
    case Kind::Float: EXPECT_EQ(value, Variant::fromDouble(cell.real)); break;
    case Kind::Currency: EXPECT_EQ(value, Variant::fromCurrency(cell.money)); break;
    case Kind::DateTime: EXPECT_EQ(value, Variant::fromDateTime(cell.real)); break;
    // Boolean cells keep their value in integer, and any nonzero value means true.
    case Kind::Boolean: EXPECT_EQ(value, Variant::fromBool(cell.integer != 0)); break;
    case Kind::Text: EXPECT_EQ(textOf(value), cell.text); break;
    case Kind::Other: break;
    }
}

} // namespace

TEST(AdoResultSetValue, KeptCellsAgreeWithGetValue)
{
    const ado::fake::ScopedFake fake(kProvider);
    const auto conn = ado::Connection::create();
    conn->open(u"Provider="_s + kProvider);
    // Starts from every plain case and adds values whose kind differs from their column's.
    std::vector<ValueCase> cases(std::begin(kValues), std::end(kValues));
    // Values of another kind than their column, as a loosely typed store may hand them out.
    cases.push_back({"text in an integer column", ado::adInteger, OleVariant::fromString(u"42"_s)});
    cases.push_back({"real in a currency column", ado::adCurrency, OleVariant::fromR8(12.34567)});
    cases.push_back({"integer in a text column", ado::adVarWChar, OleVariant::fromI4(7)});
    cases.push_back({"narrow text", ado::adVarChar, OleVariant::fromString(u"abc"_s)});
    cases.push_back({"64 bits in a 32-bit column", ado::adInteger, OleVariant::fromI8((qint64(1) << 40) + 5)});
    cases.push_back({"negative in an unsigned column", ado::adUnsignedSmallInt, OleVariant::fromI4(-2)});
    cases.push_back({"text in a date column", ado::adDate, OleVariant::fromString(u"2023-02-28 13:45:00"_s)});
    cases.push_back({"memo", ado::adLongVarWChar, OleVariant::fromString(u"Царапины"_s)});
    cases.push_back({"false", ado::adBoolean, OleVariant::fromBool(false)});
    const QStringList plain = {u"small"_s,
                               u"integer"_s,
                               u"bigint"_s,
                               u"double"_s,
                               u"currency"_s,
                               u"varwchar keeps blanks"_s,
                               u"date with its time"_s,
                               u"boolean"_s,
                               u"memo"_s,
                               u"false"_s};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows with the NULL first, so the cell under test sits on row 2 and row 1 checks the
        // Null kind.
        fake->on(kSelect).rows(RowsetBuilder().column(u"V"_s, c.type).row({OleVariant::null()}).row({c.value}));
        db::TAdoResultSet rs(nullptr, kSelect, conn->execute(kSelect), std::make_shared<dbc::TConSettings>());
        // The stored row count is known right after construction, before any Next.
        ASSERT_EQ(rs.GetStoredRowCount(), 2);
        const dbc::TStoredCell cell = rs.GetStoredCell(2, 1);
        EXPECT_EQ(rs.GetStoredCell(1, 1).kind, dbc::TStoredCell::Kind::Null);
        // The column kinds of a Jet result are read without GetValue.
        if (plain.contains(QLatin1StringView(c.name))) {
            EXPECT_NE(cell.kind, dbc::TStoredCell::Kind::Other);
        }
        // GetValue reads the current row, so the cursor moves to row 2 before the comparison.
        ASSERT_TRUE(rs.MoveAbsolute(2));
        expectSameAsGetValue(cell, rs.GetValue(1));
        EXPECT_EQ(rs.GetStoredCell(3, 1).kind, dbc::TStoredCell::Kind::Other); // no such row
    }
}
