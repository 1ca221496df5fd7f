/*
 * Checks ado::ConnectionString against the OLE DB initialization-string rules: parsing into
 * ordered key/value entries, rejecting malformed text with one fixed OLE error, looking keys up
 * without regard to case, and writing entries back as text. parseError turns the throwing path
 * into an optional so malformed inputs can be checked in a loop, and each table row is named
 * through SCOPED_TRACE. The round-trip test feeds toString output back into parse, so the quoting
 * done when writing must agree with what parse accepts. withoutPasswords is checked as a rendering
 * that leaves the stored entries alone.
 */
#include "platform/ado/ado.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;
using ado::ConnectionString;

namespace {

using Entries = std::vector<std::pair<QString, QString>>;

// Returns the OleError that parse throws, or nullopt when the text parses; an exception of any
// other type propagates and fails the test.
std::optional<ado::OleError> parseError(const QString &text)
{
    try {
        // The parsed result is discarded: only whether and how parse throws matters here.
        ConnectionString::parse(text);
    } catch (const ado::OleError &e) {
        return e;
    }
    return std::nullopt;
}

// One table row: a trace label, the input text, and the entries expected, in order.
struct ParseCase
{
    const char *name;
    QString text;
    Entries want;
};

TEST(ConnectionStringParse, FollowsOleDbRules)
{
    // The expected entries encode the rules. A later duplicate key in another letter case
    // overwrites the value but keeps the first spelling and slot. An empty value parses to a null
    // QString. '==' in a key folds to one '=': in 'a==b=c' the first lone '=' ends the key, giving
    // key 'a=b' and value 'c'.
    const ParseCase cases[] = {
        {"plain pairs",
         u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\gmr\\gmr.mdb"_s,
         {{u"Provider"_s, u"Microsoft.Jet.OLEDB.4.0"_s}, {u"Data Source"_s, u"C:\\gmr\\gmr.mdb"_s}}},
        {"blanks around keys and values dropped, inner kept",
         u"  Data  Source =  my file.mdb  ;  User ID= admin "_s,
         {{u"Data  Source"_s, u"my file.mdb"_s}, {u"User ID"_s, u"admin"_s}}},
        {"double quotes protect ';'",
         u"Password=\"se;cret\";Mode=Read"_s,
         {{u"Password"_s, u"se;cret"_s}, {u"Mode"_s, u"Read"_s}}},
        {"single quotes protect ';' and '\"'", u"Password='a\"b;c'"_s, {{u"Password"_s, u"a\"b;c"_s}}},
        {"doubled quote inside stands for one",
         u"Pwd=\"say \"\"hi\"\"\";X='it''s'"_s,
         {{u"Pwd"_s, u"say \"hi\""_s}, {u"X"_s, u"it's"_s}}},
        {"quoted value keeps its blanks", u"Password = \"  padded  \"  ;"_s, {{u"Password"_s, u"  padded  "_s}}},
        {"empty value", u"User ID=;Password="_s, {{u"User ID"_s, QString()}, {u"Password"_s, QString()}}},
        {"stray separators ignored", u";;Provider=X;; ;"_s, {{u"Provider"_s, u"X"_s}}},
        {"later duplicate wins, any letter case",
         u"Provider=A;Mode=1;PROVIDER=B"_s,
         {{u"Provider"_s, u"B"_s}, {u"Mode"_s, u"1"_s}}},
        {"'==' is an '=' in a key", u"a==b=c"_s, {{u"a=b"_s, u"c"_s}}},
        {"'=' inside an unquoted value",
         u"Extended Properties=Excel 8.0;HDR=Yes=No"_s,
         {{u"Extended Properties"_s, u"Excel 8.0"_s}, {u"HDR"_s, u"Yes=No"_s}}},
        {"quote inside an unquoted value is literal", u"Name=ab\"c"_s, {{u"Name"_s, u"ab\"c"_s}}},
        {"Cyrillic text", u"Data Source=Мастерская.mdb"_s, {{u"Data Source"_s, u"Мастерская.mdb"_s}}},
        {"empty text", QString(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConnectionString::parse(c.text).entries(), c.want);
    }
}

TEST(ConnectionStringParse, MalformedTextRaisesOleDbError)
{
    // Every malformed text must give the same kEInvalidArg code and message, whether the fault
    // lies in a key, a quote or text after a value. In "Password='a''" the doubled quote is read
    // as an escaped quote, so the value is still open at the end.
    const char *texts[] = {
        "Provider",               // key without '='
        "Provider=X;Data Source", // last key without '='
        "=value",                 // empty key
        "  = x",                  // blank key
        "Password=\"abc",         // unterminated quote
        "Password='a''",          // doubled quote then end: still open
        "Password=\"a\"b",        // text after the closing quote
        "Provider;=X",            // ';' inside a key
    };
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        const auto e = parseError(QString::fromUtf8(t));
        // ASSERT rather than EXPECT, because dereferencing e below would be undefined if parse had
        // accepted the text.
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code(), ado::kEInvalidArg);
        EXPECT_EQ(e->message(), u"Format of the initialization string does not conform to the OLE DB specification."_s);
    }
}

TEST(ConnectionStringValue, KeysIgnoreCaseAndAbsentDiffersFromEmpty)
{
    // 'User ID=' yields an entry with an empty value, which contains() still reports as present;
    // Password, never written, is absent.
    const auto cs = ConnectionString::parse(u"Provider=SQLOLEDB.1;User ID="_s);
    EXPECT_EQ(cs.value(u"provider"_s), u"SQLOLEDB.1"_s);
    EXPECT_TRUE(cs.contains(u"USER ID"_s));
    EXPECT_TRUE(cs.value(u"User ID"_s).isEmpty());
    EXPECT_FALSE(cs.contains(u"Password"_s));
}

TEST(ConnectionStringText, ValuesRoundTripThroughToString)
{
    // Each value forces quoting or escaping when written: separators, leading or trailing blanks,
    // a leading quote of either kind, both quote kinds together, a null QString, non-Latin text,
    // and a leading '=' that must not be confused with the '==' key escape.
    const QString values[] = {
        u"plain"_s,           u"a;b"_s,  u" leading"_s, u"trailing "_s, u"\"starts with quote"_s,  u"'single"_s,
        u"both \" and ' ;"_s, QString(), u"Пароль;1"_s, u"x=y"_s,       u"==starts with equals"_s,
    };
    for (const QString &v : values) {
        SCOPED_TRACE(v.toStdString());
        ConnectionString cs;
        cs.set(u"Provider"_s, u"X"_s);
        // The key contains '=', so the round trip holds only if toString writes it in a form that
        // parse reads back as 'Odd=Key'.
        cs.set(u"Odd=Key"_s, v);
        // Comparing entries rather than text leaves toString free to choose any quoting, as long
        // as parse recovers the same pairs; on failure the written text is streamed out.
        const ConnectionString back = ConnectionString::parse(cs.toString());
        EXPECT_EQ(back.entries(), cs.entries()) << cs.toString().toStdString();
    }
}

TEST(ConnectionStringText, PlainValuesStayUnquoted)
{
    ConnectionString cs;
    cs.set(u"Provider"_s, u"Microsoft.Jet.OLEDB.4.0"_s);
    cs.set(u"Data Source"_s, u"C:\\a b\\gmr.mdb"_s);
    // A value with inner blanks and backslashes, but no separator, quote or blank at either edge,
    // is written bare.
    EXPECT_EQ(cs.toString(), u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a b\\gmr.mdb"_s);
}

TEST(ConnectionStringText, WithoutPasswordsDropsEveryPasswordEntry)
{
    // Password keys are matched whatever their letter case and include the Jet database password
    // keys. The quoted value holding ';' shows that entries are dropped whole, not found by
    // splitting the raw text.
    const auto cs = ConnectionString::parse(
        u"Provider=Microsoft.Jet.OLEDB.4.0;password=\"a;b\";Data Source=x.mdb;PWD=1;"
        u"Jet OLEDB:Database Password=2;JET OLEDB:NEW DATABASE PASSWORD=3;User ID=admin"_s);
    // Dropped entries leave no stray separators, and the remaining entries keep their order.
    EXPECT_EQ(cs.withoutPasswords(), u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb;User ID=admin"_s);
    // The entries themselves are untouched.
    EXPECT_EQ(cs.value(u"Password"_s), u"a;b"_s);
}

} // namespace
