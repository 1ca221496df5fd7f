/*
 * Tests the ADO helper functions. These cover the maps between ADO data types, SQL types, variant
 * types and schema GUIDs, the select test on SQL text, and the parameter helpers. The helpers bind
 * single values, bind arrays row by row, refresh a command's parameter list from the provider, and
 * wrap a recordset as a result set. The parameter tests share the AdoParamTest fixture, which
 * builds a fresh ADO command on a fake Jet connection. Each test appends the parameters it needs,
 * drives ADOSetInParam or ADOBindArrayParams against them, and reads back type, size, value and
 * direction.
 */
#include "db/adoutils.h"

#include "db/adofakeconn.h"
#include "platform/ado/ado.h"
#include "platform/ado/fake/rowsetbuilder.h"
#include "platform/dbc/abstractblob.h"
#include "platform/dbc/consettings.h"
#include "platform/dbc/ezsqlexception.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using dbc::TSQLType;
using dbc::Variant;

namespace {

// --- type maps ---

TEST(AdoTypeMap, AdoToSqlTypeForEveryType)
{
    // Text-like and unmapped value types become stString. IDispatch, IUnknown, -1 and adArray
    // combined with an element type become stUnknown, while adArray alone gives stString.
    const struct
    {
        int ado;
        TSQLType sql;
    } cases[] = {
        {ado::adEmpty, TSQLType::stString},
        {ado::adBSTR, TSQLType::stString},
        {ado::adVariant, TSQLType::stString},
        {ado::adChar, TSQLType::stString},
        {ado::adWChar, TSQLType::stString},
        {ado::adUserDefined, TSQLType::stString},
        {ado::adChapter, TSQLType::stString},
        {ado::adPropVariant, TSQLType::stString},
        {ado::adVarChar, TSQLType::stString},
        {ado::adVarWChar, TSQLType::stString},
        {ado::adArray, TSQLType::stString},
        {ado::adSmallInt, TSQLType::stSmall},
        {ado::adInteger, TSQLType::stInteger},
        {ado::adError, TSQLType::stInteger},
        {ado::adSingle, TSQLType::stFloat},
        {ado::adDouble, TSQLType::stDouble},
        {ado::adCurrency, TSQLType::stCurrency},
        {ado::adBoolean, TSQLType::stBoolean},
        {ado::adDecimal, TSQLType::stBigDecimal},
        {ado::adNumeric, TSQLType::stBigDecimal},
        {ado::adVarNumeric, TSQLType::stBigDecimal},
        {ado::adTinyInt, TSQLType::stShort},
        {ado::adUnsignedTinyInt, TSQLType::stByte},
        {ado::adUnsignedSmallInt, TSQLType::stWord},
        {ado::adUnsignedInt, TSQLType::stLongWord},
        {ado::adBigInt, TSQLType::stLong},
        {ado::adUnsignedBigInt, TSQLType::stULong},
        {ado::adFileTime, TSQLType::stTimestamp},
        {ado::adDBTimeStamp, TSQLType::stTimestamp},
        {ado::adGUID, TSQLType::stGUID},
        {ado::adBinary, TSQLType::stBytes},
        {ado::adVarBinary, TSQLType::stBytes},
        {ado::adDBDate, TSQLType::stDate},
        {ado::adDBTime, TSQLType::stTime},
        {ado::adLongVarChar, TSQLType::stAsciiStream},
        {ado::adLongVarWChar, TSQLType::stAsciiStream},
        {ado::adLongVarBinary, TSQLType::stBinaryStream},
        {-1 /* no type */, TSQLType::stUnknown},
        {ado::adIDispatch, TSQLType::stUnknown},
        {ado::adIUnknown, TSQLType::stUnknown},
        {ado::adArray | ado::adSmallInt, TSQLType::stUnknown},
    };
    dbc::TConSettings settings; // no owner: provider kind 0
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ado);
        EXPECT_EQ(db::ConvertAdoToSqlType(c.ado, &settings), c.sql);
    }
}

TEST(AdoTypeMap, ControlCodePageTurnsTextsUnicode)
{
    const struct
    {
        dbc::TControlsCodePage cp;
        int ado;
        TSQLType sql;
    } cases[] = {
        {dbc::TControlsCodePage::cCP_UTF8, ado::adVarWChar, TSQLType::stString},
        {dbc::TControlsCodePage::cCP_UTF16, ado::adVarWChar, TSQLType::stUnicodeString},
        {dbc::TControlsCodePage::cGET_ACP, ado::adVarWChar, TSQLType::stString},
        {dbc::TControlsCodePage::cCP_UTF8, ado::adLongVarWChar, TSQLType::stAsciiStream},
        {dbc::TControlsCodePage::cCP_UTF16, ado::adLongVarWChar, TSQLType::stUnicodeStream},
        {dbc::TControlsCodePage::cCP_UTF16, ado::adLongVarBinary, TSQLType::stBinaryStream},
        {dbc::TControlsCodePage::cCP_UTF16, ado::adInteger, TSQLType::stInteger},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ado);
        // Only the UTF-16 control code page turns wide text into stUnicodeString and
        // stUnicodeStream. UTF-8 and the system code page keep stString and stAsciiStream, and
        // non-text types do not depend on the code page.
        dbc::TConSettings settings;
        settings.CPType = c.cp;
        EXPECT_EQ(db::ConvertAdoToSqlType(c.ado, &settings), c.sql);
    }
}

TEST(AdoTypeMap, AdDateKeepsTheTimeOnlyForJet)
{
    const struct
    {
        QString provider;
        TSQLType adDate;
    } cases[] = {{kJetName, TSQLType::stTimestamp}, {kMsSqlName, TSQLType::stDate}, {kOtherName, TSQLType::stDate}};
    // The provider kind comes from the connection settings: adDate maps to stTimestamp only on Jet
    // and to stDate for the other two, while adDBDate gives stDate for all three.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.provider.toStdString());
        FakeAdoConnection fake(c.provider);
        EXPECT_EQ(db::ConvertAdoToSqlType(ado::adDate, fake.conn().GetConSettings()), c.adDate);
        EXPECT_EQ(db::ConvertAdoToSqlType(ado::adDBDate, fake.conn().GetConSettings()), TSQLType::stDate);
    }
}

TEST(AdoTypeMap, SqlTypeToAdo)
{
    // The reverse map is many-to-one: stBigDecimal binds as adDouble, all three date and time
    // types become adDate, both text kinds become adVarWChar, and types with no listed ADO form
    // give adEmpty.
    const struct
    {
        TSQLType sql;
        ado::DataType ado;
    } cases[] = {
        {TSQLType::stBoolean, ado::adBoolean},
        {TSQLType::stByte, ado::adUnsignedTinyInt},
        {TSQLType::stShort, ado::adTinyInt},
        {TSQLType::stWord, ado::adUnsignedSmallInt},
        {TSQLType::stSmall, ado::adSmallInt},
        {TSQLType::stLongWord, ado::adUnsignedInt},
        {TSQLType::stInteger, ado::adInteger},
        {TSQLType::stULong, ado::adUnsignedBigInt},
        {TSQLType::stLong, ado::adBigInt},
        {TSQLType::stFloat, ado::adSingle},
        {TSQLType::stDouble, ado::adDouble},
        {TSQLType::stBigDecimal, ado::adDouble},
        {TSQLType::stCurrency, ado::adCurrency},
        {TSQLType::stString, ado::adVarWChar},
        {TSQLType::stUnicodeString, ado::adVarWChar},
        {TSQLType::stBytes, ado::adVarBinary},
        {TSQLType::stGUID, ado::adGUID},
        {TSQLType::stDate, ado::adDate},
        {TSQLType::stTime, ado::adDate},
        {TSQLType::stTimestamp, ado::adDate},
        {TSQLType::stAsciiStream, ado::adLongVarWChar},
        {TSQLType::stUnicodeStream, ado::adLongVarWChar},
        {TSQLType::stBinaryStream, ado::adLongVarBinary},
        {TSQLType::stUnknown, ado::adEmpty},
        {TSQLType::stArray, ado::adEmpty},
        {TSQLType::stDataSet, ado::adEmpty},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.sql));
        EXPECT_EQ(db::ConvertSqlTypeToAdo(c.sql), c.ado);
    }
}

TEST(AdoTypeMap, VariantTypeToAdo)
{
    // Codes listed against themselves pass through unchanged. Codes 14, 16 and 20 give 0. Adding
    // the array flag changes the result for 17 and for vtVariant.
    const struct
    {
        int vt;
        int ado;
    } cases[] = {
        {0, 0},
        {1, 200},
        {256, 200},
        {2, 2},
        {3, 3},
        {4, 4},
        {5, 5},
        {6, 6},
        {7, 7},
        {8, 202},
        {9, 9},
        {10, 10},
        {11, 11},
        {12, 12},
        {13, 13},
        {17, 17},
        {vtArray | 17, 205},
        {72, 130},
        {14, 0},
        {16, 0},
        {20, 0},
        {vtArray | vtVariant, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vt);
        EXPECT_EQ(int(db::ConvertVariantTypeToAdo(c.vt)), c.ado);
    }
}

TEST(AdoTypeMap, OleDbSchemaGuids)
{
    // Known schema GUIDs map to their ADO schema numbers, and schemaGuid followed by
    // ConvertOleDBToAdoSchema returns the number it started from for adSchemaTrustees.
    EXPECT_EQ(db::ConvertOleDBToAdoSchema(QUuid(u"{C8B52214-5CF3-11CE-ADE5-00AA0044773D}"_s)), 4);
    EXPECT_EQ(db::ConvertOleDBToAdoSchema(QUuid(u"{C8B52210-5CF3-11CE-ADE5-00AA0044773D}"_s)), 0);
    EXPECT_EQ(db::ConvertOleDBToAdoSchema(ado::schemaGuid(ado::adSchemaTrustees)), 39);
    // A GUID that matches a known one only in its later groups gives -1, as does the null GUID.
    EXPECT_EQ(db::ConvertOleDBToAdoSchema(QUuid(u"{12345678-5CF3-11CE-ADE5-00AA0044773D}"_s)), -1);
    EXPECT_EQ(db::ConvertOleDBToAdoSchema(QUuid()), -1);
}

TEST(AdoIsSelect, FirstWordAfterBlanksAndControls)
{
    const struct
    {
        const char *name;
        QString sql;
        bool select;
    } cases[] = {
        {"plain", u"SELECT * FROM T"_s, true},
        {"blanks, line break, lower case", u"  \r\n\tselect 1"_s, true},
        {"no space after", u"SELECT*FROM T"_s, true},
        {"parenthesis first", u"(SELECT 1)"_s, false},
        {"too short", u"SELEC"_s, false},
        {"empty", QString(), false},
        {"select later", u"INSERT INTO T SELECT * FROM U"_s, false},
    };
    // IsSelect skips spaces, tabs and line breaks and compares the next six characters with SELECT
    // regardless of letter case, with no delimiter needed after them. A leading parenthesis, a
    // shorter text or SELECT later in the text gives false.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::IsSelect(c.sql), c.select);
    }
}

// --- parameters ---

/// A command on a fake connection with parameters named as given.
class AdoParamTest : public ::testing::Test
{
protected:
    // Sets the command's connection to the fake Jet connection's ADO connection and gives it text
    // with one named marker; each test adds its own parameters.
    AdoParamTest() : m_fake(kJetName)
    {
        m_command = ado::Command::create();
        m_command->setActiveConnection(m_fake.conn().GetAdoConnection());
        m_command->setCommandText(u"UPDATE T SET A = :DBC_ADO_Param_0"_s);
    }

    // Appends adVariant input parameters of size 0, so the binding under test has to set type and
    // size itself.
    void addParams(const QStringList &names)
    {
        for (const QString &n : names)
            m_command->parameters().append(m_command->createParameter(n, ado::adVariant, ado::adParamInput, 0));
    }
    ado::Parameter &param(int i) { return m_command->parameters().item(i); }
    // Passes the command's current parameter count and a 1-based parameter number to
    // ADOSetInParam.
    void bind(int index, TSQLType type, const Variant &value, int direction = ado::adParamInput)
    {
        db::ADOSetInParam(*m_command, m_fake.conn(), m_command->parameters().count(), index, type, value, direction);
    }

    FakeAdoConnection m_fake;
    std::shared_ptr<ado::Command> m_command;
};

TEST_F(AdoParamTest, SetInParamTypesAndSizes)
{
    // Text sizes are counted in UTF-16 bytes: abc gives 6, three Cyrillic letters from UTF-8 also
    // give 6, and an empty string gets size 1. Integers bind as adBigInt whatever SQL type is
    // passed. stBytes gives adVarBinary sized to the data, while bytes under another type give
    // adLongVarBinary of size 0. A byte blob in a text stream decodes to two characters, size 4.
    const struct
    {
        const char *name;
        TSQLType sqlType;
        Variant value;
        ado::DataType type;
        qint64 size;
        OleVariant stored;
    } cases[] = {
        {"empty text has size 1", TSQLType::stString, Variant::fromString(""), ado::adVarWChar, 1,
         OleVariant::fromString(QString())},
        {"abc has size 6", TSQLType::stUnicodeString, Variant::fromUnicodeString(u"abc"_s), ado::adVarWChar, 6,
         OleVariant::fromString(u"abc"_s)},
        {"utf-8 text counts characters", TSQLType::stString, Variant::fromString("жук"), ado::adVarWChar, 6,
         OleVariant::fromString(u"жук"_s)},
        {"integer is bigint whatever the type", TSQLType::stString, Variant::fromInt(42), ado::adBigInt, 0,
         OleVariant::fromI8(42)},
        {"unsigned is unsigned bigint", TSQLType::stULong, Variant::fromUInt(7), ado::adUnsignedBigInt, 0,
         OleVariant::fromUI8(7)},
        {"double", TSQLType::stDouble, Variant::fromDouble(2.5), ado::adDouble, 0, OleVariant::fromR8(2.5)},
        {"currency stays fixed point", TSQLType::stCurrency, Variant::fromCurrency(Money::fromRaw(12345)),
         ado::adCurrency, 0, OleVariant::fromCurrency(Money::fromRaw(12345))},
        {"boolean", TSQLType::stBoolean, Variant::fromBool(true), ado::adBoolean, 0, OleVariant::fromBool(true)},
        {"date", TSQLType::stTimestamp, Variant::fromDateTime(45000.5), ado::adDate, 0, OleVariant::fromDate(45000.5)},
        {"bytes as stBytes", TSQLType::stBytes, Variant::fromBytes("\x01\x02\x03"), ado::adVarBinary, 3,
         OleVariant::fromBytes("\x01\x02\x03")},
        {"bytes of another type are long binary", TSQLType::stUnknown, Variant::fromBytes("\x01"), ado::adLongVarBinary,
         0, OleVariant::fromBytes("\x01")},
        {"text object gives its text", TSQLType::stAsciiStream,
         Variant::fromBlob(std::make_shared<dbc::TAbstractCLob>(u"memo"_s)), ado::adVarWChar, 8,
         OleVariant::fromString(u"memo"_s)},
        {"byte object in a text stream is read as the client code page", TSQLType::stUnicodeStream,
         Variant::fromBlob(std::make_shared<dbc::TAbstractBlob>(QByteArray("ёж"))), ado::adVarWChar, 4,
         OleVariant::fromString(u"ёж"_s)},
        {"binary object gives its bytes", TSQLType::stBinaryStream,
         Variant::fromBlob(std::make_shared<dbc::TAbstractBlob>(QByteArray("\x00\x01", 2))), ado::adLongVarBinary, 2,
         OleVariant::fromBytes(QByteArray("\x00\x01", 2))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Parameters are rebuilt for each case so that one case's type and size do not carry into
        // the next.
        m_command->parameters().clear();
        addParams({u":DBC_ADO_Param_0"_s});
        bind(1, c.sqlType, c.value);
        EXPECT_EQ(param(0).type(), c.type);
        EXPECT_EQ(param(0).size(), c.size);
        EXPECT_EQ(param(0).value(), c.stored);
        EXPECT_EQ(param(0).direction(), ado::adParamInput);
    }
}

TEST_F(AdoParamTest, NullKeepsTypeAndSize)
{
    const struct
    {
        const char *name;
        TSQLType sqlType;
        Variant value;
    } cases[] = {
        {"null", TSQLType::stString, Variant()},
        {"empty byte array", TSQLType::stBytes, Variant::fromBytes(QByteArray())},
        {"empty large object", TSQLType::stBinaryStream, Variant::fromBlob(std::make_shared<dbc::TAbstractBlob>())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_command->parameters().clear();
        addParams({u":DBC_ADO_Param_0"_s});
        // Type and size are preset so the check can show two things. Binding a null, an empty byte
        // array or an empty blob stores Null and leaves them unchanged. The direction still
        // changes to output.
        param(0).setType(ado::adInteger);
        param(0).setSize(4);
        bind(1, c.sqlType, c.value, ado::adParamOutput);
        EXPECT_TRUE(param(0).value().isNull());
        EXPECT_EQ(param(0).type(), ado::adInteger);
        EXPECT_EQ(param(0).size(), 4);
        EXPECT_EQ(param(0).direction(), ado::adParamOutput);
    }
}

TEST_F(AdoParamTest, FindsByExactNameThenByPosition)
{
    // Number 3 matches :DBC_ADO_Param_2 by exact name and lands in parameter 2. Number 2 finds no
    // exact name and takes position 1, so parameter 3 is never written and stays empty.
    addParams({u"first"_s, u"second"_s, u":DBC_ADO_Param_2"_s, u":dbc_ado_param_0"_s});
    // Names compare with letter case: number 1 does not match ":dbc_ado_param_0" and takes position 0.
    bind(3, TSQLType::stInteger, Variant::fromInt(30));
    bind(1, TSQLType::stInteger, Variant::fromInt(10));
    bind(2, TSQLType::stInteger, Variant::fromInt(20));
    EXPECT_EQ(param(0).value(), OleVariant::fromI8(10));
    EXPECT_EQ(param(1).value(), OleVariant::fromI8(20));
    EXPECT_EQ(param(2).value(), OleVariant::fromI8(30));
    EXPECT_TRUE(param(3).value().isEmpty());

    m_command->parameters().clear();
    // An exact name wins over position: number 1 goes to the second parameter, leaving the first
    // one empty.
    addParams({u"a"_s, u":DBC_ADO_Param_0"_s});
    bind(1, TSQLType::stInteger, Variant::fromInt(5));
    EXPECT_TRUE(param(0).value().isEmpty());
    EXPECT_EQ(param(1).value(), OleVariant::fromI8(5));
}

TEST_F(AdoParamTest, MissingParameterFailsWithAdosItemError)
{
    // With one parameter under another name, number 2 matches neither a name nor a position. The
    // failure arrives as an OleError carrying the item-not-found code.
    addParams({u"only"_s});
    try {
        bind(2, TSQLType::stInteger, Variant::fromInt(1));
        FAIL() << "binding must fail";
    } catch (const ado::OleError &e) {
        EXPECT_EQ(e.code(), ado::kAdErrItemNotFound);
    }
}

TEST_F(AdoParamTest, ArrayBindingExecutesAllButTheLastRow)
{
    addParams({u"p1"_s, u"p2"_s});
    int calls = 0;
    // Every execute returns the running call count as its affected rows, so the executions report
    // 1 and then 2.
    m_fake.script().onMatch([](const QString &) { return true; }).reply([&](std::vector<ado::ParamValue> &) {
        ++calls;
        return std::vector<ado::StatementResult>{ado::fake::affectedResult(calls)}; // 1, then 2
    });
    std::vector<dbc::TParamArray> arrays(2);
    arrays[0].ArrayType = TSQLType::stInteger;
    arrays[0].Values = {Variant::fromInt(1), Variant::fromInt(2), Variant::fromInt(3)};
    arrays[1].ArrayType = TSQLType::stUnicodeString;
    arrays[1].Values = {Variant::fromUnicodeString(u"a"_s), Variant::fromString("bb"),
                        Variant::fromUnicodeString(u"ccc"_s)};
    // The second row's null indicator is true, so p2 binds Null for that row instead of bb.
    arrays[1].NullIndicatorType = TSQLType::stBoolean;
    arrays[1].NullIndicators = {Variant::fromBool(false), Variant::fromBool(true), Variant::fromBool(false)};

    // Three rows: the first two are bound and executed here, and their counts 1 + 2 give the
    // returned 3. The third row is only bound.
    const int total = db::ADOBindArrayParams(*m_command, m_fake.conn(), *m_fake.conn().GetConSettings(), arrays,
                                             ado::adParamInput, 3);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(total, 3);
    const QStringList log = m_fake.script().log().filter(u"execute"_s);
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].endsWith(u"[p1=1, p2='a']"_s)) << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(u"[p1=2, p2=Null]"_s)) << log[1].toStdString();
    // The last row stays bound for the statement's own execution.
    EXPECT_EQ(param(0).value(), OleVariant::fromI4(3));
    // Array rows bind integers as 4-byte adInteger, unlike single binding, which uses adBigInt.
    // Text sizes are UTF-16 bytes, so ccc gives 6.
    EXPECT_EQ(param(0).type(), ado::adInteger);
    EXPECT_EQ(param(1).value(), OleVariant::fromString(u"ccc"_s));
    EXPECT_EQ(param(1).size(), 6);
}

TEST_F(AdoParamTest, ArrayBindingOfOneRowExecutesNothing)
{
    addParams({u"p1"_s});
    std::vector<dbc::TParamArray> arrays(1);
    arrays[0].ArrayType = TSQLType::stGUID;
    const QUuid guid(u"{0A1B2C3D-0000-1111-2222-333344445555}"_s);
    arrays[0].Values = {Variant::fromGUID(guid)};
    // With one row nothing is executed and 0 is returned; the GUID is bound as a 38-character text
    // with size 38.
    EXPECT_EQ(db::ADOBindArrayParams(*m_command, m_fake.conn(), *m_fake.conn().GetConSettings(), arrays,
                                     ado::adParamInput, 1),
              0);
    EXPECT_TRUE(m_fake.script().log().filter(u"execute"_s).isEmpty());
    EXPECT_EQ(param(0).type(), ado::adGUID);
    EXPECT_EQ(param(0).size(), 38);
    EXPECT_EQ(param(0).value().stringValue().size(), 38);
}

TEST_F(AdoParamTest, ArrayBindingRejectsUnsupportedTypes)
{
    addParams({u"p1"_s});
    std::vector<dbc::TParamArray> arrays(1);
    arrays[0].ArrayType = TSQLType::stDataSet;
    arrays[0].Values = {Variant::fromInt(1)};
    // A stDataSet array is refused with exactly this message; a stString array holding an integer
    // value is refused too.
    try {
        db::ADOBindArrayParams(*m_command, m_fake.conn(), *m_fake.conn().GetConSettings(), arrays, 1, 1);
        FAIL() << "must fail";
    } catch (const dbc::EZSQLException &e) {
        EXPECT_EQ(e.message(), u"22 Unsupported parameter type"_s);
    }
    arrays[0].ArrayType = TSQLType::stString;
    arrays[0].Values = {Variant::fromInt(1)};
    EXPECT_THROW(db::ADOBindArrayParams(*m_command, m_fake.conn(), *m_fake.conn().GetConSettings(), arrays, 1, 1),
                 dbc::EZSQLException);
}

TEST_F(AdoParamTest, RefreshOfATextCommandTakesTheProvidersParameters)
{
    // The describe returns one named output parameter and one unnamed one. The refresh drops the
    // stale parameter and rebuilds the list from these, turning adWChar and adBinary into their
    // variable-length forms.
    m_command->setCommandType(ado::adCmdText);
    m_command->setCommandText(u"SELECT ? , ?"_s);
    ado::ParamInfo named;
    named.name = u":DBC_ADO_Param_0"_s;
    named.type = ado::adWChar;
    named.size = 10;
    named.flags = ado::dbParamFlagsIsOutput | ado::dbParamFlagsIsNullable;
    ado::ParamInfo unnamed;
    unnamed.type = ado::adBinary;
    unnamed.flags = 0;
    m_fake.script().describe(u"SELECT ? , ?"_s, {named, unnamed});
    addParams({u"stale"_s});

    db::RefreshParameters(*m_command);
    ASSERT_EQ(m_command->parameters().count(), 2);
    EXPECT_EQ(param(0).name(), u":DBC_ADO_Param_0"_s);
    EXPECT_EQ(param(0).type(), ado::adVarWChar);
    EXPECT_EQ(param(0).direction(), ado::adParamOutput);
    EXPECT_EQ(param(0).size(), 10);
    // Only the nullable flag stays in the attributes; the output flag has become the direction.
    EXPECT_EQ(param(0).attributes(), quint32(ado::dbParamFlagsIsNullable));
    // An unnamed parameter is named after its 1-based position.
    EXPECT_EQ(param(1).name(), u"Param2"_s);
    EXPECT_EQ(param(1).type(), ado::adVarBinary);
    EXPECT_EQ(param(1).direction(), ado::adParamInput);

    // Directions passed in replace the provider's by position; the second parameter has no entry
    // and stays input.
    const db::TDirectionTypes directions = {ado::adParamReturnValue};
    db::RefreshParameters(*m_command, &directions);
    EXPECT_EQ(param(0).direction(), ado::adParamReturnValue);
    EXPECT_EQ(param(1).direction(), ado::adParamInput);
}

TEST_F(AdoParamTest, RefreshOfAProcedureIgnoresProviderErrors)
{
    m_command->setCommandType(ado::adCmdStoredProc);
    m_command->setCommandText(u"sp_x"_s);
    // For a stored procedure a failing describe is swallowed and the existing parameter list is
    // kept as it was.
    m_fake.script().failOn(ado::fake::Call::Describe, u"Cannot describe."_s);
    addParams({u"kept"_s});
    EXPECT_NO_THROW(db::RefreshParameters(*m_command));
    EXPECT_EQ(m_command->parameters().count(), 1);
}

TEST_F(AdoParamTest, CurrentResultSetOnlyForAnOpenRecordset)
{
    // No recordset gives no result set.
    EXPECT_EQ(db::GetCurrentResultSet(nullptr, m_fake.conn(), nullptr, QString(), m_fake.conn().GetConSettings()),
              nullptr);
    m_fake.script().on(u"UPDATE T SET A = 1"_s).affected(2);
    // Executing an update returns a recordset object in the closed state, which also gives no
    // result set.
    const auto closed = m_fake.conn().GetAdoConnection()->execute(u"UPDATE T SET A = 1"_s);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->state(), ado::adStateClosed);
    EXPECT_EQ(db::GetCurrentResultSet(closed, m_fake.conn(), nullptr, QString(), m_fake.conn().GetConSettings()),
              nullptr);
}

} // namespace
