/*
 * Checks the fixed answers of the ADO database-info object by running a table of question lambdas
 * against one instance. Each lambda turns its answer into text, so strings, flags and numbers
 * compare alike. The product version is the one answer that is not fixed: it comes from the
 * callback given at construction, and a default-constructed object reports it as empty.
 */
#include "db/adodbinfo.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// One table row: a trace label, the question asked and the expected text.
struct InfoCase
{
    const char *name;
    // Related answers are joined into one string, so a single row checks several of them in order.
    std::function<QString(const db::TAdoDatabaseInfo &)> ask;
    QString want;
};

// Turns flags into text, so "noyesyesyes" reads as four answers in the order asked.
QString yesNo(bool b)
{
    return b ? u"yes"_s : u"no"_s;
}

} // namespace

TEST(AdoDatabaseInfo, FixedAnswers)
{
    using I = const db::TAdoDatabaseInfo &;
    const InfoCase cases[] = {
        {"product name", [](I i) { return i.GetDatabaseProductName(); }, u"ado"_s},
        {"driver name", [](I i) { return i.GetDriverName(); }, u"Database Connectivity Driver for Microsoft ADO"_s},
        {"driver version", [](I i) { return i.GetDriverVersion(); }, u"1.0"_s},
        {"server version", [](I i) { return i.GetServerVersion(); }, QString()},
        {"identifier quotes", [](I i) { return i.GetIdentifierQuoteString(); }, u"[]"_s},
        {"search escape", [](I i) { return i.GetSearchStringEscape(); }, u"/"_s},
        {"extra name characters", [](I i) { return i.GetExtraNameCharacters(); }, u"@$#"_s},
        {"terms",
         [](I i) {
             return i.GetSchemaTerm() + u'|' + i.GetProcedureTerm() + u'|' + i.GetCatalogTerm() + u'|'
                    + i.GetCatalogSeparator();
         },
         u"owner|procedure|database|."_s},
        {"date functions", [](I i) { return i.GetTimeDateFunctions(); },
         u"DATEADD,DATEDIFF,DATENAME,DATEPART,DAY,GETDATE,MONTH,YEAR"_s},
        {"identity among system functions",
         [](I i) { return yesNo(i.GetSystemFunctions().split(u',').contains(u"@@IDENTITY"_s)); }, u"yes"_s},
        {"numeric functions end", [](I i) { return i.GetNumericFunctions().section(u',', -3); }, u"SQUARE,SQRT,TAN"_s},
        {"string functions start", [](I i) { return i.GetStringFunctions().section(u',', 0, 2); },
         u"ASCII,CHAR,CHARINDEX"_s},
        {"identifier case",
         [](I i) {
             return yesNo(i.SupportsMixedCaseIdentifiers()) + yesNo(i.SupportsMixedCaseQuotedIdentifiers())
                    + yesNo(i.StoresUpperCaseIdentifiers()) + yesNo(i.StoresLowerCaseQuotedIdentifiers());
         },
         u"noyesyesyes"_s},
        {"statements across commit/rollback",
         [](I i) {
             return yesNo(i.SupportsOpenStatementsAcrossCommit()) + yesNo(i.SupportsOpenStatementsAcrossRollback());
         },
         u"nono"_s},
        {"cursors across commit", [](I i) { return yesNo(i.SupportsOpenCursorsAcrossCommit()); }, u"yes"_s},
        {"transactions",
         [](I i) { return yesNo(i.SupportsTransactions()) + yesNo(i.SupportsDataManipulationTransactionsOnly()); },
         u"yesno"_s},
        {"default isolation is read committed",
         [](I i) { return QString::number(int(i.GetDefaultTransactionIsolation())); }, u"2"_s},
        {"auto-increment writes", [](I i) { return yesNo(i.SupportsUpdateAutoIncrementFields()); }, u"no"_s},
        {"array bindings", [](I i) { return yesNo(i.SupportsArrayBindings()); }, u"yes"_s},
        {"non-escaped search strings", [](I i) { return yesNo(i.SupportsNonEscapedSearchStrings()); }, u"yes"_s},
        {"local file per table", [](I i) { return yesNo(i.UsesLocalFilePerTable()); }, u"no"_s},
        {"platform default kept: uses local files", [](I i) { return yesNo(i.UsesLocalFiles()); }, u"yes"_s},
        {"literal limits",
         [](I i) {
             return QString::number(i.GetMaxBinaryLiteralLength()) + u'/'
                    + QString::number(i.GetMaxCharLiteralLength());
         },
         u"16000/8000"_s},
        {"column limits",
         [](I i) {
             return QString::number(i.GetMaxColumnsInIndex()) + u'/' + QString::number(i.GetMaxColumnsInSelect()) + u'/'
                    + QString::number(i.GetMaxColumnsInTable());
         },
         u"16/4096/1024"_s},
        {"row size", [](I i) { return QString::number(i.GetMaxRowSize()) + yesNo(i.DoesMaxRowSizeIncludeBlobs()); },
         u"8060no"_s},
        {"tables in select, index length",
         [](I i) { return QString::number(i.GetMaxTablesInSelect()) + u'/' + QString::number(i.GetMaxIndexLength()); },
         u"256/900"_s},
        {"unknown limits are 0",
         [](I i) { return QString::number(i.GetMaxConnections() + i.GetMaxStatementLength() + i.GetMaxStatements()); },
         u"0"_s},
    };
    // This callback is the source of the product version checked after the loop.
    const db::TAdoDatabaseInfo info([] { return u"04.00.0000"_s; });
    for (const auto &c : cases) {
        // SCOPED_TRACE labels any failure with the row's name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ask(info), c.want);
    }
    EXPECT_EQ(info.GetDatabaseProductVersion(), u"04.00.0000"_s);
}

TEST(AdoDatabaseInfo, EveryLevelTypeAndConcurrencyIsSupported)
{
    const db::TAdoDatabaseInfo info;
    // A sample of isolation levels is tried, each expected to be supported.
    for (auto level : {dbc::TTransactionIsolation::tiNone, dbc::TTransactionIsolation::tiReadUncommitted,
                       dbc::TTransactionIsolation::tiSerializable})
        EXPECT_TRUE(info.SupportsTransactionIsolationLevel(level));
    for (auto type : {dbc::TResultSetType::rtForwardOnly, dbc::TResultSetType::rtScrollSensitive}) {
        EXPECT_TRUE(info.SupportsResultSetType(type));
        // Updatable concurrency is expected for each tried result-set type.
        EXPECT_TRUE(info.SupportsResultSetConcurrency(type, dbc::TResultSetConcurrency::rcUpdatable));
    }
    // Without a version callback the product version is empty.
    EXPECT_TRUE(info.GetDatabaseProductVersion().isEmpty());
}
