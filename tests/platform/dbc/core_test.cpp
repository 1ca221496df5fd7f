/*
 * Tests of the dbc core layer run against an in-memory driver that MemFixture registers and
 * connects to. They cover driver lookup and logging, per-statement settings, variant conversions,
 * both tokenizers, named-parameter rewriting, connection and statement bookkeeping, and the
 * result-set read guard. Each fixture deregisters its driver when it goes out of scope.
 * Table-driven tests wrap each case in SCOPED_TRACE so a failure names its case. errorText turns a
 * thrown DbError into its message, so a test can compare error texts and not only exception types.
 */
#include "memfixture.h"

#include "platform/dbc/abstractcallablestatement.h"
#include "platform/dbc/adosqltokenizer.h"
#include "platform/dbc/clientvariantmanager.h"
#include "platform/dbc/dbcutils.h"
#include "platform/dbc/ezsqlexception.h"
#include "platform/dbc/sqlstrings.h"
#include "platform/dbc/tokenizer.h"
#include "platform/dbc/variantmanager.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace dbc;

namespace {
// Runs f and returns the message of the DbError it throws, or an empty string when f returns
// normally; any other exception type passes through to the test, so callers use isEmpty to mean
// "did not fail".
QString errorText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e.message();
    }
    return {};
}
} // namespace

TEST(DriverManager, ConnectsThroughTheDriverOfTheProtocolIgnoringCase)
{
    MemFixture fx;
    ASSERT_TRUE(fx.conn);
    EXPECT_FALSE(fx.conn->IsClosed());
    // The lookup by "MEMTEST" finds the driver the fixture registered under "MemTest", so protocol
    // matching ignores case.
    EXPECT_EQ(DriverManager().GetDriver(u"MEMTEST"_s), fx.driver);
    TURL other;
    other.Protocol = u"nosuch"_s;
    // An unregistered protocol raises EZSQLException instead of yielding a null connection.
    EXPECT_THROW(DriverManager().Connect(other), EZSQLException);
}

TEST(DriverManager, LogsConnectPrepareExecuteAndErrorsToListeners)
{
    std::vector<TLoggingEvent> events;
    // The connection is tied to this context object, so it ends with the test and later events
    // cannot reach the captured vector through a dangling reference.
    QObject context;
    // The listener is connected before the fixture exists so that the connect event is also
    // caught.
    QObject::connect(&DriverManager(), &TDriverManager::LoggingEvent, &context,
                     [&](const TLoggingEvent &e) { events.push_back(e); });
    MemFixture fx;
    fx.Open(u"SELECT * FROM Dvc"_s);
    fx.conn->LogError(TLoggingCategory::lcExecute, u"COMMIT"_s, 0, u"disk full"_s);

    // The four events are the connect, the prepare and execute done by Open, and the explicit
    // LogError call; only the last is an error.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].Category, TLoggingCategory::lcConnect);
    EXPECT_EQ(events[0].Protocol, u"MemTest"_s);
    EXPECT_EQ(events[1].Category, TLoggingCategory::lcPrepStmt);
    EXPECT_EQ(events[1].Message, u"SELECT * FROM Dvc"_s);
    EXPECT_EQ(events[2].Category, TLoggingCategory::lcExecute);
    EXPECT_FALSE(events[2].IsError());
    EXPECT_TRUE(events[3].IsError());
    // AsString joins the category name, protocol, SQL text, error code and error text in that
    // order.
    EXPECT_EQ(events[3].AsString(), u"Execute, proto: MemTest, msg: COMMIT, errcode: 0, error: disk full"_s);
}

TEST(StatementSettings, StatementThenConnectionThenDefault)
{
    // Connection-level URL properties; "defaults=false" is overridden by the statement below,
    // while internal_buffer_size is not set there and so comes from here.
    MemFixture fx({u"defaults=false"_s, u"internal_buffer_size=4096"_s});
    // Keys are matched ignoring case, so "DEFAULTS=yes" answers a lookup of "defaults"; "empty="
    // has a key with no value.
    const auto st = fx.conn->CreatePreparedStatement(u"SELECT * FROM Dvc"_s, {u"DEFAULTS=yes"_s, u"empty="_s});
    EXPECT_EQ(st->DefineStatementParameter(u"defaults"_s, u"x"_s), u"yes"_s);
    EXPECT_EQ(st->DefineStatementParameter(u"internal_buffer_size"_s, u"131072"_s), u"4096"_s);
    // A key present with an empty value falls back to the caller's default, just like an absent
    // key.
    EXPECT_EQ(st->DefineStatementParameter(u"empty"_s, u"dflt"_s), u"dflt"_s);
    EXPECT_EQ(st->DefineStatementParameter(u"absent"_s, u"dflt"_s), u"dflt"_s);
    // "yes" reads as true although the default passed is false; an absent key returns the default
    // true.
    EXPECT_TRUE(st->DefineBoolParameter(u"defaults"_s, false));
    EXPECT_TRUE(st->DefineBoolParameter(u"absent"_s, true));
}

TEST(StatementSettings, BooleanReading)
{
    struct Case
    {
        const char *name;
        QString text;
        bool want;
    };
    // StrToBoolEx accepts T, true, y and yes in any case, and any non-zero integer. Trailing
    // blanks are ignored but a leading blank is not ("YES  " is true, " YES" false). Other words
    // such as "on", the empty string and a prefix match like "yesno" are false.
    const Case cases[] = {
        {"T", u"T"_s, true},
        {"true any case", u"tRuE"_s, true},
        {"y", u"y"_s, true},
        {"YES with trailing blanks", u"YES  "_s, true},
        {"non-zero integer", u"-5"_s, true},
        {"one", u"1"_s, true},
        {"zero", u"0"_s, false},
        {"false", u"FALSE"_s, false},
        {"leading blank word", u" YES"_s, false},
        {"other word", u"on"_s, false},
        {"empty", u""_s, false},
        {"yes with tail", u"yesno"_s, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utils::StrToBoolEx(c.text), c.want);
    }
}

TEST(VariantManager, ConvertsBetweenKinds)
{
    const TVariantManager vm;
    struct Case
    {
        const char *name;
        Variant in;
        TVariantType to;
        QString want;
    };
    // Floats print with a point and switch to an "E" exponent with no plus sign at 1e20 and 1e-5.
    // Floats and currency truncate toward zero when made integer (-1.9 gives -1). Currency raw
    // units are ten-thousandths: 125000 is 12.5, and -129999 is -12.9999, which truncates to -12.
    // Text to float accepts a comma ("2,5" gives 2.5), and non-numeric text to integer gives 0
    // instead of throwing. A date is a day count whose fraction is the time of day: .5 is 12:00,
    // and .25 stays 45000.25 as a float.
    const Case cases[] = {
        {"bool to text", Variant::fromBool(true), TVariantType::vtUnicodeString, u"True"_s},
        {"bool to int", Variant::fromBool(true), TVariantType::vtInteger, u"1"_s},
        {"float to text uses a point", Variant::fromDouble(1.5), TVariantType::vtUnicodeString, u"1.5"_s},
        {"big float exponent", Variant::fromDouble(1e20), TVariantType::vtUnicodeString, u"1E20"_s},
        {"small float exponent", Variant::fromDouble(1e-5), TVariantType::vtUnicodeString, u"1E-5"_s},
        {"float truncates to int", Variant::fromDouble(-1.9), TVariantType::vtInteger, u"-1"_s},
        {"currency to text", Variant::fromCurrency(Money::fromRaw(125000)), TVariantType::vtString, u"12.5"_s},
        {"currency to int truncates", Variant::fromCurrency(Money::fromRaw(-129999)), TVariantType::vtInteger,
         u"-12"_s},
        {"text to int", Variant::fromUnicodeString(u" 42 "_s), TVariantType::vtInteger, u"42"_s},
        {"bad text to int is 0", Variant::fromUnicodeString(u"abc"_s), TVariantType::vtInteger, u"0"_s},
        {"text to float with comma", Variant::fromString("2,5"), TVariantType::vtDouble, u"2.5"_s},
        {"text yes to bool", Variant::fromUnicodeString(u"Yes"_s), TVariantType::vtBoolean, u"True"_s},
        {"text to currency", Variant::fromUnicodeString(u"100.50"_s), TVariantType::vtCurrency, u"100.5"_s},
        {"date to text", Variant::fromDateTime(45000.5), TVariantType::vtUnicodeString, u"2023-03-15 12:00:00"_s},
        {"text to date", Variant::fromUnicodeString(u"2023-03-15 08:30"_s), TVariantType::vtDateTime,
         u"2023-03-15 08:30:00"_s},
        {"date to float", Variant::fromDateTime(45000.25), TVariantType::vtDouble, u"45000.25"_s},
        {"unsigned to text", Variant::fromUInt(18446744073709551615ull), TVariantType::vtUnicodeString,
         u"18446744073709551615"_s},
        {"bytes to text", Variant::fromBytes("ab"), TVariantType::vtUnicodeString, u"ab"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Variant v = vm.Convert(c.in, c.to);
        // Each case checks both that the result has the requested kind and that its text reads as
        // expected.
        EXPECT_EQ(v.type(), c.to);
        EXPECT_EQ(vm.GetAsUnicodeString(v), c.want);
    }
}

TEST(VariantManager, NullStaysNullAndImpossibleConversionsThrow)
{
    const TVariantManager vm;
    // Null survives conversion as null and reads as 0 or a null string. The three throws below
    // cover bytes to integer, a double far outside the integer range, and a pointer to text.
    EXPECT_TRUE(vm.Convert(Variant(), TVariantType::vtInteger).isNull());
    EXPECT_EQ(vm.GetAsInteger(Variant()), 0);
    EXPECT_EQ(vm.GetAsUnicodeString(Variant()), QString());
    EXPECT_THROW(vm.Convert(Variant::fromBytes("x"), TVariantType::vtInteger), EZSQLException);
    EXPECT_THROW(vm.Convert(Variant::fromDouble(1e300), TVariantType::vtInteger), EZSQLException);
    EXPECT_THROW(vm.Convert(Variant::fromPointer(nullptr), TVariantType::vtUnicodeString), EZSQLException);
}

TEST(VariantManager, ClientOverrideOfConvertReachesEveryReader)
{
    // A provider override (booleans as -1/0 text) must apply to the readers built on Convert.
    struct JetLike final : TClientVariantManager
    {
        using TClientVariantManager::TClientVariantManager;
        Variant Convert(const Variant &v, TVariantType to) const override
        {
            // Only boolean-to-text is rerouted: true becomes the integer -1 and false becomes 0
            // before the base class turns the integer into text. Every other pair goes straight to
            // the base Convert.
            if (to == TVariantType::vtUnicodeString && v.type() == TVariantType::vtBoolean)
                return TClientVariantManager::Convert(Variant::fromInt(v.boolean() ? -1 : 0), to);
            return TClientVariantManager::Convert(v, to);
        }
    };
    // A fresh settings record is enough for a client variant manager that has no connection.
    const JetLike vm(std::make_shared<TConSettings>());
    EXPECT_EQ(vm.GetAsUnicodeString(Variant::fromBool(true)), u"-1"_s);
    EXPECT_EQ(vm.GetAsUnicodeString(Variant::fromBool(false)), u"0"_s);
}

TEST(Tokenizer, SplitsLiteralsIdentifiersCommentsNumbersAndSymbols)
{
    struct Case
    {
        const char *name;
        bool ado;
        QString sql;
        std::vector<std::pair<TTokenType, QString>> want;
    };
    using TT = TTokenType;
    // The generic tokenizer reads double quotes as a quoted identifier and "[" as a plain symbol;
    // the ADO tokenizer reads double quotes as a string literal and [..] as a quoted identifier. A
    // line comment stops before its newline, which becomes a separate whitespace token. "<>" and
    // "::" are single two-character symbols, while a lone ":" is its own symbol. A literal with no
    // closing quote takes the rest of the text.
    const Case cases[] = {
        {"single quotes with doubled quote", false, u"'it''s'"_s, {{TT::ttQuoted, u"'it''s'"_s}}},
        {"generic double quotes are identifiers", false, u"\"a b\""_s, {{TT::ttQuotedIdentifier, u"\"a b\""_s}}},
        {"ado double quotes are literals", true, u"\"a b\""_s, {{TT::ttQuoted, u"\"a b\""_s}}},
        {"ado brackets",
         true,
         u"[T]![C]"_s,
         {{TT::ttQuotedIdentifier, u"[T]"_s}, {TT::ttSymbol, u"!"_s}, {TT::ttQuotedIdentifier, u"[C]"_s}}},
        {"generic bracket is a symbol", false, u"[T"_s, {{TT::ttSymbol, u"["_s}, {TT::ttWord, u"T"_s}}},
        {"line comment",
         false,
         u"a -- x ?\nb"_s,
         {{TT::ttWord, u"a"_s},
          {TT::ttWhitespace, u" "_s},
          {TT::ttComment, u"-- x ?"_s},
          {TT::ttWhitespace, u"\n"_s},
          {TT::ttWord, u"b"_s}}},
        {"block comment", false, u"/* ? */1.5e3"_s, {{TT::ttComment, u"/* ? */"_s}, {TT::ttFloat, u"1.5e3"_s}}},
        {"two-char symbols",
         false,
         u"a<>:b::c"_s,
         {{TT::ttWord, u"a"_s},
          {TT::ttSymbol, u"<>"_s},
          {TT::ttSymbol, u":"_s},
          {TT::ttWord, u"b"_s},
          {TT::ttSymbol, u"::"_s},
          {TT::ttWord, u"c"_s}}},
        {"unterminated literal runs to the end", false, u"'abc"_s, {{TT::ttQuoted, u"'abc"_s}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto tokens = c.ado ? TAdoSQLTokenizer().Tokenize(c.sql) : TTokenizer().Tokenize(c.sql);
        // Asserting on the count first ends this case before the loop could index past either
        // vector.
        ASSERT_EQ(tokens.size(), c.want.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].Type, c.want[i].first) << i;
            EXPECT_EQ(tokens[i].Value, c.want[i].second) << i;
        }
    }
}

TEST(Tokenizer, FindsParamMarkersOutsideLiteralsAndComments)
{
    const QString sql = u"SELECT '?', [a?], \"?\" FROM T WHERE x=? -- ?\n AND y=? /* ? */"_s;
    // Markers are character positions of each "?" that lies outside quotes, brackets and comments.
    // Of the six question marks here only two count, so taking the two characters before each
    // position gives "x=?" and "y=?".
    const auto markers = TAdoSQLTokenizer().FindParamMarkers(sql);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(sql.mid(markers[0] - 2, 3), u"x=?"_s);
    EXPECT_EQ(sql.mid(markers[1] - 2, 3), u"y=?"_s);
}

TEST(Tokenizer, EscapeMarksSurviveAndComeOff)
{
    const QString marked = TTokenizer::GetEscapeString(u"0x00FF"_s);
    // GetEscapeString wraps the value in marks, so the marked text differs from the plain value;
    // RemoveEscapeMarks then takes the marks off wherever they sit in a statement.
    EXPECT_NE(marked, u"0x00FF"_s);
    EXPECT_EQ(TTokenizer::RemoveEscapeMarks(u"INSERT INTO T VALUES ("_s + marked + u")"_s),
              u"INSERT INTO T VALUES (0x00FF)"_s);
    // A text that only looks like escape marks, but was not made by GetEscapeString, comes through
    // unchanged.
    EXPECT_EQ(TTokenizer::RemoveEscapeMarks(u"~<|9|<~short~>|9|>~"_s), u"~<|9|<~short~>|9|>~"_s);

    MemFixture fx;
    // Binary values become "0x" followed by two uppercase hex digits per byte; an empty array
    // gives just "0x".
    EXPECT_EQ(fx.conn->GetBinaryEscapeString(QByteArray("\x00\xff", 2)), u"0x00FF"_s);
    EXPECT_EQ(fx.conn->GetBinaryEscapeString({}), u"0x"_s);
    fx.conn->GetConSettings()->AutoEncode = true;
    // With AutoEncode on, removing escape marks from the connection's output still yields the
    // plain hex form.
    EXPECT_EQ(TTokenizer::RemoveEscapeMarks(fx.conn->GetBinaryEscapeString(QByteArray("\x01", 1))), u"0x01"_s);
}

TEST(SQLStrings, TurnsNamedParametersIntoMarkers)
{
    struct Case
    {
        const char *name;
        QString sql;
        QString want;
        QStringList names;
        std::vector<qint32> indices;
    };
    // Each ":name" becomes "?". Names match ignoring case, so :pFDt and :pfdt are one parameter
    // listed under its first spelling. ParamIndices gives, for each marker in order, its index in
    // ParamNames: the first case yields a=0, b=1, c=0. A "::" cast, names inside quotes or
    // comments, and the time inside a #...# literal are left as they are.
    const Case cases[] = {
        {"repeated name is one parameter",
         u"SELECT * FROM T WHERE a=:pFDt OR b=:X OR c=:pfdt"_s,
         u"SELECT * FROM T WHERE a=? OR b=? OR c=?"_s,
         {u"pFDt"_s, u"X"_s},
         {0, 1, 0}},
        {"double colon stays", u"SELECT a::int, :p FROM T"_s, u"SELECT a::int, ? FROM T"_s, {u"p"_s}, {0}},
        {"names in literals and comments stay",
         u"SELECT ':a', \":b\" -- :c\n FROM T /* :d */ WHERE x=:e"_s,
         u"SELECT ':a', \":b\" -- :c\n FROM T /* :d */ WHERE x=?"_s,
         {u"e"_s},
         {0}},
        {"time inside a literal is no parameter",
         u"SELECT * FROM T WHERE t=#1/1/2020 12:30:00#"_s,
         u"SELECT * FROM T WHERE t=#1/1/2020 12:30:00#"_s,
         {},
         {}},
        {"no parameters", u"SELECT 1"_s, u"SELECT 1"_s, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSQLStrings s;
        s.SetText(c.sql);
        // Every case holds a single statement, so only statement 0 is inspected.
        ASSERT_EQ(s.GetStatementCount(), 1);
        const auto &st = s.GetStatement(0);
        EXPECT_EQ(st.SQL, c.want);
        EXPECT_EQ(st.ParamsInfo->ParamNames, c.names);
        EXPECT_EQ(st.ParamsInfo->ParamIndices, c.indices);
    }
}

TEST(SQLStrings, SplitsStatementsAndKnowsBracketNamesWithTheAdoTokenizer)
{
    TSQLStrings s(std::make_unique<TAdoSQLTokenizer>());
    // Semicolons inside [a;b] and inside ';' do not split the text, and the empty statement
    // between "; ;" is dropped, which leaves two statements without their trailing semicolons.
    s.SetText(u"UPDATE [a;b] SET x=:X WHERE id=:OLD_id; ; SELECT ';' FROM T WHERE y=:Y;"_s);
    ASSERT_EQ(s.GetStatementCount(), 2);
    EXPECT_EQ(s.GetStatement(0).SQL, u"UPDATE [a;b] SET x=? WHERE id=?"_s);
    // MarkerNames lists the names of one statement's markers in order, while GetParamNames
    // collects the names of every statement in order.
    EXPECT_EQ(s.GetStatement(0).MarkerNames, (QStringList{u"X"_s, u"OLD_id"_s}));
    EXPECT_EQ(s.GetStatement(1).SQL, u"SELECT ';' FROM T WHERE y=?"_s);
    EXPECT_EQ(s.GetParamNames(), (QStringList{u"X"_s, u"OLD_id"_s, u"Y"_s}));
}

TEST(SQLStrings, SemicolonClosingASubSelectStaysInTheStatement)
{
    TSQLStrings s(std::make_unique<TAdoSQLTokenizer>());
    // A semicolon inside open parentheses does not end the statement; only the final semicolon is
    // dropped, together with the newline after it.
    s.SetText(u"SELECT a, (SELECT First(b) AS r FROM T WHERE c=:C;\n) AS x FROM U;\n"_s);
    ASSERT_EQ(s.GetStatementCount(), 1);
    EXPECT_EQ(s.GetStatement(0).SQL, u"SELECT a, (SELECT First(b) AS r FROM T WHERE c=?;\n) AS x FROM U"_s);
}

TEST(Connection, RecordTakingFactoriesAreUnsupportedByDefault)
{
    struct Bare final : TAbstractConnection
    {
        // A connection with no driver, an empty URL and no further argument, so every factory it
        // does not override keeps the base behaviour.
        Bare() : TAbstractConnection(nullptr, TURL{}, nullptr) {}
    };
    const auto conn = std::make_shared<Bare>();
    const auto info = std::make_shared<TSQLParamsInfo>();
    // The overloads that take a TSQLParamsInfo raise a DbError reading "Unsupported operation"
    // unless a subclass overrides them.
    EXPECT_EQ(errorText([&] { conn->CreatePreparedStatement(u"x"_s, {}, info); }), u"Unsupported operation"_s);
    EXPECT_EQ(errorText([&] { conn->CreateCallableStatement(u"x"_s, {}, info); }), u"Unsupported operation"_s);
}

TEST(Connection, SettingsRecordOutlivesItsConnectionWithoutDangling)
{
    std::shared_ptr<TConSettings> settings;
    std::shared_ptr<TAbstractPreparedStatement> st;
    {
        MemFixture fx;
        settings = fx.conn->GetConSettings();
        EXPECT_EQ(settings->OwnerConnection, fx.conn.get());
        // The statement holds its connection, which keeps the connection alive after the fixture's
        // scope closes.
        st = fx.conn->CreatePreparedStatement(u"SELECT * FROM Dvc"_s, {});
    }
    // The statement keeps its connection alive; the record points at it until it goes.
    EXPECT_EQ(settings->OwnerConnection, st->GetConnection().get());
    // Releasing the statement lets the connection go, after which the settings record still exists
    // but its OwnerConnection reads null.
    st.reset();
    EXPECT_EQ(settings->OwnerConnection, nullptr);
}

TEST(PreparedStatement, ArrayBindingChecksLengthsAndClearsToNull)
{
    MemFixture fx;
    const auto st = fx.conn->CreatePreparedStatement(u"UPDATE Dvc SET Nm=? WHERE DvcID=?"_s, {});
    // Setters count parameters from 1, while GetInParamArrays and GetInParamValues index from 0.
    // Binding two rows here sets the array count to 2.
    st->SetDataArray(1, {Variant::fromInt(1), Variant::fromInt(2)}, TSQLType::stInteger);
    EXPECT_EQ(st->GetArrayCount(), 2);
    // Every array must match the established row count, so a one-row array for parameter 2 is
    // rejected.
    EXPECT_THROW(st->SetDataArray(2, {Variant::fromInt(1)}, TSQLType::stInteger), EZSQLException);
    st->SetNullArray(1, TSQLType::stBoolean, {Variant::fromBool(false), Variant::fromBool(true)});
    EXPECT_EQ(st->GetInParamArrays()[0].NullIndicators.size(), 2u);
    st->SetInt(2, 5);
    // ClearParameters drops the arrays, so the count returns to 0, and resets the scalar set by
    // SetInt(2, 5) to null.
    st->ClearParameters();
    EXPECT_EQ(st->GetArrayCount(), 0);
    EXPECT_TRUE(st->GetInParamValues()[1].isNull());
}

TEST(CallableStatement, OutParametersBeyondTheRegisteredOnesReadNull)
{
    struct Proc final : TAbstractCallableStatement
    {
        using TAbstractCallableStatement::TAbstractCallableStatement;
        // Exposes the protected SetOutParamValue so the test can store out values as a driver
        // would.
        void Store(int i, const Variant &v) { SetOutParamValue(i, v); }
    };
    MemFixture fx;
    Proc proc(fx.conn, u"sp"_s, {});
    proc.RegisterParamType(1, TParamType::pctIn);
    proc.RegisterOutParameter(2, TSQLType::stInteger);
    proc.Store(2, Variant::fromInt(42));
    // Index 3 was never registered; storing there does not raise the out-parameter count above the
    // two registered parameters.
    proc.Store(3, Variant::fromInt(9));
    EXPECT_EQ(proc.GetOutParamCount(), 2);
    EXPECT_EQ(proc.GetInt(2), 42);
    EXPECT_FALSE(proc.WasNull());
    // Reading a parameter past the registered ones yields 0 and sets WasNull instead of throwing.
    EXPECT_EQ(proc.GetInt(3), 0);
    EXPECT_TRUE(proc.WasNull());
}

namespace {
// A driver that keeps neither typed values nor whole ones, or (`reads`) one whose first read fails.
class GetterlessResultSet final : public TAbstractResultSet
{
public:
    // Built with a null statement and fresh settings, with one stLong column named "n".
    explicit GetterlessResultSet(bool reads = false)
        : TAbstractResultSet(nullptr, u"SELECT n"_s, std::make_shared<TConSettings>()), m_reads(reads)
    {
        TColumnInfo column;
        column.ColumnName = u"n"_s;
        column.ColumnType = TSQLType::stLong;
        ColumnsInfo() = {column};
    }
    // Reporting every value as non-null makes reads reach the typed getter.
    bool IsNull(int) override { return false; }
    qint64 GetLong(int column) override
    {
        // Without reads, the call falls to the base GetLong; the test below expects the base
        // getters to end with an error instead of calling each other without end.
        if (!m_reads)
            return TAbstractResultSet::GetLong(column);
        // The post-increment makes only the first call see 0 and throw; every later call returns
        // 7.
        if (m_failed++ == 0)
            throw EZSQLException(u"unreadable"_s);
        return 7;
    }

private:
    bool m_reads;
    int m_failed = 0;
};
} // namespace

TEST(ResultSet, ADriverOverridingNoGetterFailsInsteadOfGoingRound)
{
    GetterlessResultSet none;
    EXPECT_FALSE(errorText([&] { none.GetLong(1); }).isEmpty());
    // GetValue on an stLong column goes through GetLong, so both entry points must fail when the
    // driver overrides neither.
    EXPECT_FALSE(errorText([&] { none.GetValue(1); }).isEmpty());
    // A failed read lets the guard go: the next read works.
    GetterlessResultSet once(true);
    EXPECT_EQ(errorText([&] { once.GetValue(1); }), u"unreadable"_s);
    // The guard taken on entry is released when the read throws, so the second GetValue reaches
    // GetLong and returns 7.
    EXPECT_EQ(once.GetValue(1).integer(), 7);
}
