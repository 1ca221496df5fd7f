/*
 * Tests how TAdoResultSet turns fake-provider rows into typed values, moves its cursor, closes,
 * and describes its columns. FakeRows registers a canned rowset for one query on the fake
 * provider, runs it over a connection it opens once, and wraps the resulting recordset. Its single
 * helper then steps onto the one row. The conversion matrix reads every case through read, which
 * turns each typed getter's result into text, so one table of expected strings covers all kinds.
 * SeparatorScope swaps the program's decimal separator hook for one test and installs an empty
 * hook when it ends.
 */
#include "db/adoresultset.h"

#include "db/adodriver.h"
#include "platform/ado/ado.h"
#include "platform/ado/fake/fakeprovider.h"
#include "platform/base/oledate.h"
#include "platform/dbc/consettings.h"
#include "platform/dbc/ezsqlexception.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using ado::fake::RowsetBuilder;

namespace {

// The connection string in FakeRows names this provider, so execute reaches the canned rowsets
// registered under it.
const QString kProvider = u"ADOTEST.RESULTSET"_s;
const QString kSelect = u"SELECT X"_s;

// A TAdoResultSet over a canned rowset of the fake provider.
class FakeRows
{
public:
    FakeRows() : m_fake(kProvider) {}

    // Each call registers a new answer for kSelect, so one FakeRows can serve a different rowset
    // per case. The connection opens only on the first call and is reused after that.
    std::shared_ptr<db::TAdoResultSet> open(std::shared_ptr<const ado::Rowset> rows)
    {
        m_fake->on(kSelect).rows(std::move(rows));
        if (!m_conn) {
            m_conn = ado::Connection::create();
            m_conn->open(u"Provider="_s + kProvider);
        }
        auto rs = m_conn->execute(kSelect);
        // A null first argument and fresh default connection settings; only the recordset returned
        // by execute carries data.
        return std::make_shared<db::TAdoResultSet>(nullptr, kSelect, rs, std::make_shared<dbc::TConSettings>());
    }
    // Builds one column V of the given type with one row, then calls Next once so the getters read
    // that row. A failed Next only marks the test as failing, and the set is still returned.
    std::shared_ptr<db::TAdoResultSet> single(ado::DataType type, const OleVariant &value)
    {
        auto rs = open(RowsetBuilder().column(u"V"_s, type).row({value}));
        EXPECT_TRUE(rs->Next());
        return rs;
    }

private:
    // Declared before m_conn, so by C++ destruction order the connection is torn down while the
    // fake provider is still registered.
    ado::fake::ScopedFake m_fake;
    std::shared_ptr<ado::Connection> m_conn;
};

// The program's decimal separator for the test's life.
class SeparatorScope
{
public:
    explicit SeparatorScope(const QString &sep)
    {
        // The lambda copies sep, so the hook keeps its own separator after the constructor's
        // argument is gone.
        db::SetDecimalSeparatorHook([sep] { return sep; });
    }
    // Installs an empty hook on exit, so later tests do not see this separator.
    ~SeparatorScope() { db::SetDecimalSeparatorHook({}); }
    // Copying is deleted, so the hook is reset exactly once, by its single owner.
    SeparatorScope(const SeparatorScope &) = delete;
    SeparatorScope &operator=(const SeparatorScope &) = delete;
};

// One tag per getter that read can call; each row of kConversions names the getter it exercises.
enum class G { Str, Uni, PWide, Bool, Byte, Small, Int, ULong, Long, Float, Double, Cur, Bytes, Date, Time };

// Every getter's result as text, so one table holds them all.
QString read(db::TAdoResultSet &rs, G g)
{
    switch (g) {
    case G::Str: return QString::fromUtf8(rs.GetString(1));
    case G::Uni: return rs.GetUnicodeString(1);
    case G::PWide: {
        // len is an out parameter that the getter fills; -1 is only its starting value.
        qsizetype len = -1;
        const QChar *p = rs.GetPWideChar(1, len);
        // A null pointer, as for a NULL cell, is reported as <null>, so it stays distinct from an
        // empty string.
        return p ? QString(p, len) : u"<null>"_s;
    }
    case G::Bool: return rs.GetBoolean(1) ? u"true"_s : u"false"_s;
    case G::Byte: return QString::number(rs.GetByte(1));
    case G::Small: return QString::number(rs.GetSmall(1));
    case G::Int: return QString::number(rs.GetInt(1));
    case G::ULong: return QString::number(rs.GetULong(1));
    case G::Long: return QString::number(rs.GetLong(1));
    // Nine significant digits expose a float's 32-bit rounding: 0.1f prints as 0.100000001.
    case G::Float: return QString::number(double(rs.GetFloat(1)), 'g', 9);
    // Seventeen digits round-trip any double, so date numbers compare exactly with
    // QString::number(kFeb28, 'g', 17).
    case G::Double: return QString::number(rs.GetDouble(1), 'g', 17);
    // Currency is compared by its raw integer; the table shows that raw 125000 reads as 12.5, so
    // raw holds four decimal places.
    case G::Cur: return QString::number(rs.GetCurrency(1).raw());
    // Bytes are compared as lowercase hex; for example, 01 02 ff gives 0102ff.
    case G::Bytes: return QString::fromLatin1(rs.GetBytes(1).toHex());
    case G::Date: return QString::number(rs.GetDate(1), 'g', 17);
    case G::Time: return QString::number(rs.GetTime(1), 'g', 17);
    }
    // Reached only if g holds a value outside the enumerators.
    return {};
}

const QString kGuidText = u"{00112233-4455-6677-8899-AABBCCDDEEFF}"_s;
constexpr double kFeb28 = 44985.0 + 13.75 / 24.0; // 2023-02-28 13:45

// One row of the matrix: a column of type that holds value, read by getter, whose text must equal
// want.
struct ConvCase
{
    const char *name;
    ado::DataType type;
    OleVariant value;
    G getter;
    QString want;
};

// Booleans read as numbers have all bits set: true is -1 as int, 255 as byte and 2^64-1 as ulong.
// Integers narrow by keeping their low bits, so 300 becomes 300 - 256 = 44 as a byte. Floats and
// currency truncate toward zero. Fixed-width adWChar text is trimmed for every text getter, adChar
// only for narrow ones. Text reads as a number only when it parses with '.', and otherwise gives
// 0. A GUID's first three groups come back byte-reversed from GetBytes.
const ConvCase kConversions[] = {
    {"bool true as text", ado::adBoolean, OleVariant::fromBool(true), G::Str, u"True"_s},
    {"bool true as int", ado::adBoolean, OleVariant::fromBool(true), G::Int, u"-1"_s},
    {"bool true as byte", ado::adBoolean, OleVariant::fromBool(true), G::Byte, u"255"_s},
    {"bool true as ulong: all bits", ado::adBoolean, OleVariant::fromBool(true), G::ULong, u"18446744073709551615"_s},
    {"bool true as double", ado::adBoolean, OleVariant::fromBool(true), G::Double, u"-1"_s},
    {"bool false as bool", ado::adBoolean, OleVariant::fromBool(false), G::Bool, u"false"_s},
    {"currency as text: program separator", ado::adCurrency, OleVariant::fromCurrency(Money::fromRaw(125000)), G::Str,
     u"12,5"_s},
    {"currency as double", ado::adCurrency, OleVariant::fromCurrency(Money::fromRaw(125000)), G::Double, u"12.5"_s},
    {"currency as int truncates", ado::adCurrency, OleVariant::fromCurrency(Money::fromRaw(125000)), G::Int, u"12"_s},
    {"negative currency truncates toward zero", ado::adCurrency, OleVariant::fromCurrency(Money::fromRaw(-125000)),
     G::Int, u"-12"_s},
    {"currency as currency", ado::adCurrency, OleVariant::fromCurrency(Money::fromRaw(125000)), G::Cur, u"125000"_s},
    {"currency zero is false", ado::adCurrency, OleVariant::fromCurrency(Money()), G::Bool, u"false"_s},
    {"double as text keeps '.'", ado::adDouble, OleVariant::fromR8(1.5), G::Str, u"1.5"_s},
    {"double as int", ado::adDouble, OleVariant::fromR8(1.5), G::Int, u"1"_s},
    {"negative double truncates toward zero", ado::adDouble, OleVariant::fromR8(-1.5), G::Int, u"-1"_s},
    {"double as wide buffer", ado::adDouble, OleVariant::fromR8(0.25), G::PWide, u"0.25"_s},
    {"single rounds to 32 bits", ado::adSingle, OleVariant::fromR4(0.1f), G::Float, u"0.100000001"_s},
    {"tinyint -1 as byte", ado::adTinyInt, OleVariant::fromI1(-1), G::Byte, u"255"_s},
    {"tinyint -1 sign-extends to ulong", ado::adTinyInt, OleVariant::fromI1(-1), G::ULong, u"18446744073709551615"_s},
    {"unsigned tinyint 255 as small", ado::adUnsignedTinyInt, OleVariant::fromUI1(255), G::Small, u"255"_s},
    {"unsigned small 65535 cut to small", ado::adUnsignedSmallInt, OleVariant::fromUI2(65535), G::Small, u"-1"_s},
    {"integer 300 cut to byte", ado::adInteger, OleVariant::fromI4(300), G::Byte, u"44"_s},
    {"unsigned int zero-extends", ado::adUnsignedInt, OleVariant::fromUI4(4000000000u), G::Long, u"4000000000"_s},
    {"unsigned bigint reads signed as text", ado::adUnsignedBigInt, OleVariant::fromUI8(~quint64(0)), G::Str, u"-1"_s},
    {"unsigned bigint keeps its bits as ulong", ado::adUnsignedBigInt, OleVariant::fromUI8(~quint64(0)), G::ULong,
     u"18446744073709551615"_s},
    {"bigint as double", ado::adBigInt, OleVariant::fromI8(-7), G::Double, u"-7"_s},
    {"wchar trims for every text getter", ado::adWChar, OleVariant::fromString(u"ab  "_s), G::Uni, u"ab"_s},
    {"char trims for narrow getters", ado::adChar, OleVariant::fromString(u"ab  "_s), G::Str, u"ab"_s},
    {"char keeps blanks for unicode", ado::adChar, OleVariant::fromString(u"ab  "_s), G::Uni, u"ab  "_s},
    {"char keeps blanks for the wide buffer", ado::adChar, OleVariant::fromString(u"ab  "_s), G::PWide, u"ab  "_s},
    {"varwchar keeps blanks", ado::adVarWChar, OleVariant::fromString(u"ab  "_s), G::Str, u"ab  "_s},
    {"varwchar yes is true", ado::adVarWChar, OleVariant::fromString(u"yes"_s), G::Bool, u"true"_s},
    {"varwchar 1 is true", ado::adVarWChar, OleVariant::fromString(u"1"_s), G::Bool, u"true"_s},
    {"varwchar 0 is false", ado::adVarWChar, OleVariant::fromString(u"0"_s), G::Bool, u"false"_s},
    {"varwchar x is false", ado::adVarWChar, OleVariant::fromString(u"x"_s), G::Bool, u"false"_s},
    {"varwchar yes with blanks is false", ado::adVarWChar, OleVariant::fromString(u"yes "_s), G::Bool, u"false"_s},
    {"wchar Y with blanks is true", ado::adWChar, OleVariant::fromString(u"Y   "_s), G::Bool, u"true"_s},
    {"varwchar 12 as int", ado::adVarWChar, OleVariant::fromString(u"12"_s), G::Int, u"12"_s},
    {"varwchar abc as int is 0", ado::adVarWChar, OleVariant::fromString(u"abc"_s), G::Int, u"0"_s},
    {"varwchar 2.5 as double whatever the locale", ado::adVarWChar, OleVariant::fromString(u"2.5"_s), G::Double,
     u"2.5"_s},
    {"varwchar 2,5 is no number", ado::adVarWChar, OleVariant::fromString(u"2,5"_s), G::Double, u"0"_s},
    {"wchar number with blanks as int", ado::adWChar, OleVariant::fromString(u" -42  "_s), G::Long, u"-42"_s},
    {"ulong rejects a minus sign", ado::adVarWChar, OleVariant::fromString(u"-5"_s), G::ULong, u"0"_s},
    {"guid as bytes", ado::adGUID, OleVariant::fromString(kGuidText), G::Bytes, u"33221100554477668899aabbccddeeff"_s},
    {"guid as text", ado::adGUID, OleVariant::fromString(kGuidText), G::Str, kGuidText},
    {"guid is never true", ado::adGUID, OleVariant::fromString(kGuidText), G::Bool, u"false"_s},
    {"date keeps its time in GetDate", ado::adDate, OleVariant::fromDate(kFeb28), G::Date,
     QString::number(kFeb28, 'g', 17)},
    {"date keeps its date in GetTime", ado::adDate, OleVariant::fromDate(kFeb28), G::Time,
     QString::number(kFeb28, 'g', 17)},
    {"date as double is the date number", ado::adDate, OleVariant::fromDate(kFeb28), G::Double,
     QString::number(kFeb28, 'g', 17)},
    {"binary as bytes", ado::adVarBinary, OleVariant::fromBytes(QByteArray("\x01\x02\xff", 3)), G::Bytes, u"0102ff"_s},
    {"numeric through the general conversion", ado::adNumeric, OleVariant::fromDecimal(2.5), G::Double, u"2.5"_s},
    {"numeric as text", ado::adNumeric, OleVariant::fromDecimal(2.5), G::Str, u"2.5"_s},
    {"null as text", ado::adVarWChar, OleVariant::null(), G::Str, QString()},
    {"null as int", ado::adInteger, OleVariant::null(), G::Int, u"0"_s},
    {"null as bool", ado::adBoolean, OleVariant::null(), G::Bool, u"false"_s},
    {"null in the wide buffer", ado::adVarWChar, OleVariant::null(), G::PWide, u"<null>"_s},
};

} // namespace

TEST(AdoResultSetConversion, MatrixOfKindsAndGetters)
{
    // Comma separator for the whole matrix: currency text must use it (12,5), while double text
    // still keeps '.'.
    const SeparatorScope comma(u","_s);
    FakeRows rows;
    for (const auto &c : kConversions) {
        SCOPED_TRACE(c.name);
        // single registers this case's rowset and opens a new result set on the shared connection.
        auto rs = rows.single(c.type, c.value);
        EXPECT_EQ(read(*rs, c.getter), c.want);
        // Every getter must set WasNull exactly when the cell is NULL, including getters that turn
        // NULL into 0, false or an empty string.
        EXPECT_EQ(rs->WasNull(), c.value.isNull());
    }
}

TEST(AdoResultSetConversion, IsNullLeavesTheLastWasNullFlag)
{
    FakeRows rows;
    auto rs = rows.open(
        RowsetBuilder().column(u"A"_s, ado::adInteger).column(u"B"_s, ado::adInteger).row({nullptr, 5}));
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(2), 5);
    // IsNull reports the cell without touching the flag, so WasNull still holds the false left by
    // GetInt(2).
    EXPECT_TRUE(rs->IsNull(1));
    EXPECT_FALSE(rs->WasNull());
    // Only a getter updates WasNull; reading the NULL cell gives 0 and sets the flag.
    EXPECT_EQ(rs->GetInt(1), 0);
    EXPECT_TRUE(rs->WasNull());
}

TEST(AdoResultSetConversion, FloatOutsideInt64RaisesButBadTextGivesZero)
{
    FakeRows rows;
    auto rs = rows.single(ado::adDouble, OleVariant::fromR8(1e20));
    // 1e20 exceeds the largest int64, about 9.22e18, so the conversion raises DbError instead of
    // wrapping.
    EXPECT_THROW(rs->GetLong(1), dbc::DbError);
    // Text that does not parse as a number reads as 0 without an exception.
    EXPECT_EQ(rows.single(ado::adVarWChar, OleVariant::fromString(u"1e20x"_s))->GetLong(1), 0);
}

TEST(AdoResultSetConversion, BlobsByKind)
{
    FakeRows rows;
    // A fixed-width text cell becomes a character large object whose text is trimmed like the text
    // getters' output.
    auto text = rows.single(ado::adWChar, OleVariant::fromString(u"ab  "_s))->GetBlob(1);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->IsClob());
    EXPECT_EQ(text->GetUnicodeString(), u"ab"_s);
    auto bin = rows.single(ado::adLongVarBinary, OleVariant::fromBytes(QByteArray("xyz")))->GetBlob(1);
    ASSERT_TRUE(bin);
    EXPECT_FALSE(bin->IsClob());
    EXPECT_EQ(bin->GetBytes(), QByteArray("xyz"));
    // A numeric column gives no large object, only an empty pointer.
    EXPECT_FALSE(rows.single(ado::adInteger, OleVariant::fromI4(1))->GetBlob(1));
}

TEST(AdoResultSetConversion, TimestampTextUsesTheReadFormat)
{
    FakeRows rows;
    auto rs = rows.single(ado::adVarWChar, OleVariant::fromString(u"2023-02-28 13:45:00"_s));
    // Text in a plain text column is parsed as a date-time and returned as an OLE date number, so
    // both expected forms must agree.
    EXPECT_DOUBLE_EQ(rs->GetTimestamp(1), oledate::fromDateTime(QDateTime(QDate(2023, 2, 28), QTime(13, 45))));
    EXPECT_DOUBLE_EQ(rs->GetTimestamp(1), kFeb28);
    // Text that does not parse gives 0.0 without an exception.
    EXPECT_EQ(rows.single(ado::adVarWChar, OleVariant::fromString(u"yesterday"_s))->GetTimestamp(1), 0.0);
}

TEST(AdoResultSetCursor, ForwardAndAbsoluteMoves)
{
    FakeRows rows;
    auto rs = rows.open(RowsetBuilder().column(u"N"_s, ado::adInteger).row({1}).row({2}).row({3}));
    EXPECT_EQ(rs->GetRow(), 1); // a fresh recordset stands on its first row
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 1);
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 2);

    struct Move
    {
        int row;
        bool ok;
        int value;
    };
    // Positive rows count from the first row and negative ones from the last: over three rows, -1
    // is row 3 and -2 is row 2. Row 0 is refused.
    for (const Move m : {Move{1, true, 1}, Move{-1, true, 3}, Move{-2, true, 2}, Move{3, true, 3}, Move{0, false, 0}}) {
        SCOPED_TRACE(m.row);
        EXPECT_EQ(rs->MoveAbsolute(m.row), m.ok);
        if (m.ok) {
            EXPECT_EQ(rs->GetInt(1), m.value);
        } else {
            // A failed move leaves the cursor off the rows, where GetRow reports -1.
            EXPECT_EQ(rs->GetRow(), -1);
        }
    }
    // After the failed move the cursor can still be placed by number, and Next goes on from there.
    ASSERT_TRUE(rs->MoveAbsolute(2));
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetInt(1), 3);
    EXPECT_FALSE(rs->Next());
    // Running past the last row also leaves GetRow at -1.
    EXPECT_EQ(rs->GetRow(), -1);
}

TEST(AdoResultSetCursor, EmptyRecordset)
{
    FakeRows rows;
    auto rs = rows.open(RowsetBuilder().column(u"N"_s, ado::adInteger));
    // With no rows, Next fails at once and no absolute position exists.
    EXPECT_FALSE(rs->Next());
    EXPECT_EQ(rs->GetRow(), -1);
    EXPECT_FALSE(rs->MoveAbsolute(1));
}

TEST(AdoResultSetCursor, ClosedOrMissingRecordsetCannotOpen)
{
    // A recordset that was created but never opened has no data, and the constructor rejects it
    // with an EZSQLException.
    auto closed = ado::Recordset::create();
    try {
        db::TAdoResultSet rs(nullptr, kSelect, closed, std::make_shared<dbc::TConSettings>());
        FAIL() << "opened a closed recordset";
    } catch (const dbc::EZSQLException &e) {
        EXPECT_EQ(e.message(), u"Cannot retrieve Resultset data"_s);
    }
    // A null recordset fails the same way, through the constructor form without settings.
    EXPECT_THROW(db::TAdoResultSet(nullptr, kSelect, nullptr), dbc::EZSQLException);
}

TEST(AdoResultSetCursor, CloseReleasesTheRecordset)
{
    FakeRows rows;
    auto rs = rows.open(RowsetBuilder().column(u"N"_s, ado::adInteger).row({1}));
    // Keeps a reference, so the recordset's own state can be checked after the result set lets go
    // of it.
    const auto recordset = rs->GetRecordset();
    rs->Close();
    EXPECT_TRUE(rs->IsClosed());
    EXPECT_FALSE(rs->GetRecordset());
    // Close also closes the underlying recordset, not only the wrapper's pointer; Next afterwards
    // reports no row.
    EXPECT_EQ(recordset->state(), ado::adStateClosed);
    EXPECT_FALSE(rs->Next());
}

TEST(AdoResultSetColumns, DescriptionsFromFieldsPropertiesAndFlags)
{
    FakeRows rows;
    const OleVariant yes = OleVariant::fromBool(true);
    const OleVariant no = OleVariant::fromBool(false);
    auto rs = rows.open(
        RowsetBuilder()
            .column(u"ID"_s, ado::adInteger, 4, ado::dbColumnFlagWrite)
            .property(u"ISAUTOINCREMENT"_s, yes)
            .property(u"BASECOLUMNNAME"_s, OleVariant::fromString(u"ID"_s))
            .column(u"Flag"_s, ado::adBoolean, 2, ado::dbColumnFlagWrite)
            .property(u"ISAUTOINCREMENT"_s, no)
            .property(u"BASECOLUMNNAME"_s, OleVariant::fromString(u"Flag"_s))
            .column(u"Calc"_s, ado::adInteger, 4, ado::dbColumnFlagWriteUnknown)
            .property(u"ISAUTOINCREMENT"_s, no)
            .property(u"BASECOLUMNNAME"_s, OleVariant::null())
            .column(u"Memo"_s, ado::adLongVarWChar, 0, ado::dbColumnFlagWriteUnknown | ado::dbColumnFlagIsLong)
            .property(u"BASECOLUMNNAME"_s, OleVariant::fromString(u"Memo"_s))
            .column(u"Txt"_s, ado::adVarWChar, 10, ado::dbColumnFlagWrite)
            .property(u"BASECOLUMNNAME"_s, OleVariant::fromString(u"Txt"_s))
            .column(u"G"_s, ado::adGUID, 16, 0)
            .column(u"Amt"_s, ado::adCurrency, 8, ado::dbColumnFlagWrite)
            .property(u"BASECOLUMNNAME"_s, OleVariant::fromString(u"Amt"_s)));
    const auto &cols = rs->GetColumnsInfo();
    // Seven fields give seven descriptions, in field order.
    ASSERT_EQ(cols.size(), 7u);

    EXPECT_EQ(cols[0].ColumnLabel, u"ID"_s);
    EXPECT_TRUE(cols[0].AutoIncrement);
    // Autoincrement outweighs the write flag: ID is read-only and not writable despite
    // dbColumnFlagWrite.
    EXPECT_TRUE(cols[0].ReadOnly);
    EXPECT_FALSE(cols[0].Writable);
    EXPECT_TRUE(cols[0].Signed);

    EXPECT_EQ(cols[1].ColumnType, dbc::TSQLType::stBoolean);
    // A boolean column reports FALSE as its default value.
    EXPECT_EQ(cols[1].DefaultValue, u"FALSE"_s);
    EXPECT_TRUE(cols[1].Writable);
    EXPECT_FALSE(cols[1].ReadOnly);

    EXPECT_FALSE(cols[2].Writable) << "a computed column has no base column";
    // WriteUnknown with a NULL base column leaves both flags off rather than marking the column
    // read-only.
    EXPECT_FALSE(cols[2].ReadOnly);

    // The IsLong flag turns the wide memo column into a stream type and makes it unsearchable.
    EXPECT_EQ(cols[3].ColumnType, dbc::TSQLType::stAsciiStream);
    EXPECT_FALSE(cols[3].Searchable);
    EXPECT_TRUE(cols[4].Searchable);
    EXPECT_EQ(cols[4].Precision, 40) << "text size times the client code page's bytes per character";

    // The GUID column displays 38 characters, the length of the braced text: 32 hex digits, 4
    // dashes and 2 braces.
    EXPECT_EQ(cols[5].ColumnDisplaySize, 38);
    // With no write flags and no base column name, the GUID column is read-only.
    EXPECT_TRUE(cols[5].ReadOnly);
    // The currency column is flagged as currency and as signed.
    EXPECT_TRUE(cols[6].Currency);
    EXPECT_TRUE(cols[6].Signed);
}

TEST(AdoResultSetColumns, AutoIncrementOnlyWhenFieldZeroHasTheProperty)
{
    FakeRows rows;
    auto rs = rows.open(RowsetBuilder()
                            .column(u"A"_s, ado::adInteger, 4, ado::dbColumnFlagWrite)
                            .column(u"B"_s, ado::adInteger, 4, ado::dbColumnFlagWrite)
                            .property(u"ISAUTOINCREMENT"_s, OleVariant::fromBool(true)));
    // The property sits on field B alone, and B still does not count as autoincrement.
    EXPECT_FALSE(rs->GetColumnsInfo()[1].AutoIncrement);
}
