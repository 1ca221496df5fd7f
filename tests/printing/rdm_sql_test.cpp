// The SQL texts of the report data module and of the report units it installs go through the Jet provider
// on the workshop database of the program's SQL tests and give the rows the reports rely on.
#include "support/fixturesqltexts.h"

#include "core/dm.h"
#include "printing/csvexport.h"
#include "printing/rdm.h"
#include "printing/rptperiod.h"
#include "printing/rptutd.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace sqltexts;

namespace {

// Builds the parameterised cases. Each case holds a name, the dataset's text as lines, the
// parameter values, and a check on the returned rows (a lambda or rowCount). ValuesIn evaluates
// this once, when the suite is instantiated.
std::vector<SqlTextCase> reportSqlCases()
{
    // The texts as the report datasets hold them.
    TDM dm;
    // The report units are built on rdm, as the program builds them, so each text checked is the
    // one its dataset holds once the units are installed.
    TRDM rdm(dm);
    const TRptPeriod period(rdm);
    const TCsvExport csv(rdm);
    const TRptUtd utd(rdm);
    // A generic lambda, so one helper reads the SQL of every dataset type the units use.
    const auto sql = [](const auto &q) { return lines(q.SQL); };
    std::vector<SqlTextCase> c;
    c.push_back({"qrRpt1_1", sql(rdm.qrRpt1_1), {}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"ClntID"_s).toInt64(), 1);
                 }});
    // For item 1 only the gold line carries money, and that money is negative, so the sign must
    // survive the provider.
    c.push_back({"qrRpt1_2 money per material line", sql(rdm.qrRpt1_2), {p(u"pDvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"TMCNm"_s), u"Золото 585"_s);
                     EXPECT_EQ(r.at(0, u"Mny"_s).toMoney(), Money::fromUnits(-50));
                 }});
    // Work 2 has no money of its own, yet it still yields a row with an empty or null Mny. Only
    // work 1 is marked for a photo.
    c.push_back({"qrRpt1_3 money per work line", sql(rdm.qrRpt1_3), {p(u"pDvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 2);
                     EXPECT_EQ(r.where(u"WrkID"_s, 1, u"Mny"_s).toMoney(), Money::fromUnits(1000));
                     EXPECT_TRUE(r.where(u"WrkID"_s, 2, u"Mny"_s).isEmptyOrNull());
                     EXPECT_TRUE(r.where(u"WrkID"_s, 1, u"Foto"_s).toBool());
                 }});
    c.push_back({"qrRpt1_4 money not linked to a line", sql(rdm.qrRpt1_4), {p(u"pDvcID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"ServCode"_s), u"R1"_s);
                     EXPECT_EQ(r.at(0, u"ServTaxTp"_s).toInt64(), 3);
                     // The type check makes sure the provider hands back currency, not a floating
                     // value, for a money sum.
                     EXPECT_EQ(r.at(0, u"OtherMny"_s).type(), vtCy);
                     EXPECT_EQ(r.at(0, u"OtherMny"_s).toMoney(), Money::fromUnits(500));
                 }});
    // On 5 March the opening balance of class 3 is one row of 25 g. The existing comment gives the
    // sum: 5 + 10 × 2.
    c.push_back({"qrRpt2_1 opening balance counts batch pieces",
                 sql(period.qrRpt2_1),
                 {p(u"pDt"_s, QDate(2025, 3, 5)), p(u"pCls"_s, 3)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_DOUBLE_EQ(r.num(0, u"NRmd"_s), 25.0); // 5 received + 10 pieces x 2
                     EXPECT_DOUBLE_EQ(r.num(0, u"Rmd"_s), 25.0);
                     EXPECT_EQ(r.text(0, u"UntNm"_s), u"грамм"_s);
                 }});
    c.push_back(
        {"qrRpt2_4 closing balance", sql(period.qrRpt2_4), {p(u"pDt"_s, kApr1), p(u"pCls"_s, 3)}, [](const Result &r) {
             ASSERT_EQ(r.count(), 1);
             // Closing balance on 1 April: 25 − 5 = 20 g.
             EXPECT_DOUBLE_EQ(r.num(0, u"NRmd"_s), 20.0); // the receipt's 5 grams went out on 10 March
         }});
    // Class 2 holds no stock in the fixture, so an empty result is expected rather than a row of
    // zeros.
    c.push_back({"qrRpt2_1 other class", sql(period.qrRpt2_1), {p(u"pDt"_s, kApr1), p(u"pCls"_s, 2)}, rowCount(0)});
    // March movements of class 3: 5 g in and 5 g out, in one row that carries the client's name.
    c.push_back({"qrRpt2_2 movements",
                 sql(period.qrRpt2_2),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1), p(u"pCls"_s, 3)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_DOUBLE_EQ(r.num(0, u"InQnt"_s), 5.0);
                     EXPECT_DOUBLE_EQ(r.num(0, u"OutQnt"_s), 5.0);
                     EXPECT_EQ(r.text(0, u"ClntNm"_s), u"Иванов Пётр"_s);
                 }});
    // The totals text must agree with the movements above: 5 in and 5 out.
    c.push_back({"qrRpt2_3 totals",
                 sql(period.qrRpt2_3),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1), p(u"pCls"_s, 3)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_DOUBLE_EQ(r.num(0, u"InNQnt"_s), 5.0);
                     EXPECT_DOUBLE_EQ(r.num(0, u"OutQnt"_s), 5.0);
                 }});
    // Two month rows. The first is "202501" and holds one client, so the period comes back as year
    // and month text.
    c.push_back({"qrRpt3 clients per month", sql(rdm.qrRpt3), {}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 2);
                     EXPECT_EQ(r.text(0, u"Prd"_s), u"202501"_s);
                     EXPECT_EQ(r.at(0, u"Cnt"_s).toInt64(), 1);
                 }});
    // The balance before 10 March is 500.
    c.push_back({"qrRpt4_1 balance before the period",
                 sql(period.qrRpt4_1),
                 {p(u"pDt"_s, QDate(2025, 3, 10))},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.at(0, u"Am"_s).toMoney(), Money::fromUnits(500));
                 }});
    // "%" as the service type returns all five rows, while "1" below returns three, so the
    // parameter acts as a pattern.
    c.push_back({"qrRpt4_2 every service",
                 sql(period.qrRpt4_2),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1), p(u"pServTp"_s, u"%"_s)},
                 rowCount(5)});
    c.push_back({"qrRpt4_2 service through item, work or material",
                 sql(period.qrRpt4_2),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1), p(u"pServTp"_s, u"1"_s)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 3);
                     // Cash 2 reaches its service through a work line and cash 3 through a
                     // material line; each is flagged in its own column.
                     EXPECT_EQ(r.where(u"CshID"_s, 2, u"ServTp_Wrk"_s).toInt64(), 1);
                     EXPECT_EQ(r.where(u"CshID"_s, 3, u"ServTp_TMC"_s).toInt64(), 1);
                 }});
    // Parameterless texts; only their row counts are pinned.
    c.push_back({"qrRpt4_3", sql(period.qrRpt4_3), {}, rowCount(6)});
    c.push_back({"qrRpt4_4", sql(period.qrRpt4_4), {}, rowCount(2)});
    c.push_back({"qrRpt4_5", sql(period.qrRpt4_5), {}, rowCount(3)});
    c.push_back({"qrRpt8 manufacturing orders",
                 sql(period.qrRpt8),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"WrkArt"_s), u"А-100"_s);
                     EXPECT_DOUBLE_EQ(r.num(0, u"InQnt"_s), 5.0);
                 }});
    // Here pServTp is passed as an integer, while qrRpt4_2 takes a string. Mny 1450 is the total
    // for the one receipt of March.
    c.push_back({"qrRpt12_1 receipts of the period",
                 sql(period.qrRpt12_1),
                 {p(u"pServTp"_s, 1), p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1)},
                 [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"StsNm"_s), u"Выдан"_s);
                     EXPECT_EQ(r.text(0, u"ServNm"_s), u"Ремонт"_s);
                     EXPECT_DOUBLE_EQ(r.num(0, u"WghIn"_s), 5.0);
                     EXPECT_EQ(r.at(0, u"Mny"_s).toMoney(), Money::fromUnits(1450));
                 }});
    // withLine puts null in place of the status-list line of the text. With no status to match, no
    // receipt qualifies.
    c.push_back({"qrRpt12_1 empty status list",
                 lines(withLine(period.qrRpt12_1.SQL, 6, u"null"_s)),
                 {p(u"pServTp"_s, 1), p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1)},
                 rowCount(0)});
    c.push_back(
        {"qrRpt6 receipts export", sql(csv.qrRpt6), {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1)}, [](const Result &r) {
             ASSERT_EQ(r.count(), 2);
             EXPECT_EQ(r.text(0, u"N"_s), u"25-0001"_s);
             // The work is priced at 1200, but only 1000 was paid in. No outgoing work cash gives
             // null, not zero.
             EXPECT_DOUBLE_EQ(r.num(0, u"Wrk"_s), 1200.0);
             EXPECT_EQ(r.at(0, u"WrkCshIn"_s).toMoney(), Money::fromUnits(1000));
             EXPECT_TRUE(r.isNull(0, u"WrkCshOut"_s));
             EXPECT_EQ(r.at(0, u"TMCCshOut"_s).toMoney(), Money::fromUnits(-50));
         }});
    // Only lines linked to a work line or to a material line; the sums and the item columns use the
    // aliases LnkWrk and LnkTMC defined at the end of the select list.
    c.push_back({"qrRpt7 sums by work and material",
                 sql(csv.qrRpt7),
                 {p(u"pFDt"_s, kMar1), p(u"pLDt"_s, kApr1)},
                 [](const Result &r) {
                     // The rows come back in cash order. The work payment on 25-0001 comes first,
                     // then the material outflow of −50, then cash 5 of 40 on П-1. In each row,
                     // the column of the other kind stays null.
                     ASSERT_EQ(r.count(), 3);
                     EXPECT_EQ(r.at(2, u"CshID"_s).toInt64(), 5);
                     EXPECT_EQ(r.at(2, u"WrkCshIn"_s).toMoney(), Money::fromUnits(40));
                     EXPECT_EQ(r.text(2, u"DvcN"_s), u"П-1"_s);
                     EXPECT_TRUE(r.isNull(2, u"TMCCshIn"_s));
                     EXPECT_EQ(r.at(0, u"WrkCshIn"_s).toMoney(), Money::fromUnits(1000));
                     EXPECT_EQ(r.text(0, u"DvcN"_s), u"25-0001"_s);
                     EXPECT_EQ(r.text(0, u"DvcServ"_s), u"Ремонт"_s);
                     EXPECT_EQ(r.at(1, u"TMCCshOut"_s).toMoney(), Money::fromUnits(-50));
                     EXPECT_TRUE(r.isNull(1, u"WrkCshIn"_s));
                 }});
    // The documents of group 1 list one counterparty.
    c.push_back({"qrRpt11_3", sql(utd.qrRpt11_3), {p(u"pGrpDocID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 1);
                     EXPECT_EQ(r.text(0, u"Nm"_s), u"ООО Ромашка"_s);
                 }});
    c.push_back({"qrRpt11_Tbl", sql(utd.qrRpt11_Tbl), {p(u"pGrpDocID"_s, 1)}, [](const Result &r) {
                     ASSERT_EQ(r.count(), 2);
                     EXPECT_EQ(r.at(0, u"DvcID"_s).toInt64(), 1); // "Кольцо" sorts before "Серьги"
                     EXPECT_EQ(r.text(0, u"Art"_s), u"А-100"_s);
                     EXPECT_EQ(r.at(0, u"ServTaxTp"_s).toInt64(), 3);
                 }});
    // The per-item tables of item 1 give one row and two rows.
    c.push_back({"qrRpt11_1", sql(utd.qrRpt11_1), {p(u"pDvcID"_s, 1)}, rowCount(1)});
    c.push_back({"qrRpt11_2", sql(utd.qrRpt11_2), {p(u"pDvcID"_s, 1)}, rowCount(2)});

    return c;
}

// Empty subclass that only gives the parameterised suite its own name. All behaviour comes from
// SqlTextsTest.
class ReportSqlTexts : public SqlTextsTest
{
};

TEST_P(ReportSqlTexts, RunsThroughTheProviderWithTheRowsTheReportsExpect)
{
    runCase();
}

// caseName makes each case's name part of its test name, so a failure points to the text that
// failed.
INSTANTIATE_TEST_SUITE_P(Texts, ReportSqlTexts, ::testing::ValuesIn(reportSqlCases()), caseName);

/// The report data module with the report units it installs, for their texts.
struct ReportModules
{
    // Members are initialised in declaration order, so dm must come before rdm, and rdm before the
    // units built on it.
    TDM dm;
    TRDM rdm{dm};
    TRptPeriod period{rdm};
    TCsvExport csv{rdm};
    TRptUtd utd{rdm};

    /// Every text of their datasets.
    std::vector<NamedText> texts() const
    {
        // This list must grow with every new dataset in these units; otherwise the two prepare
        // tests below never see its text.
        return datasetTexts({&rdm.qrRpt1_1,     &rdm.qrRpt1_2,    &rdm.qrRpt1_3,    &rdm.qrRpt1_4,    &rdm.qrRpt3,
                             &period.qrRpt2_1,  &period.qrRpt2_2, &period.qrRpt2_3, &period.qrRpt2_4, &period.qrRpt4_1,
                             &period.qrRpt4_2,  &period.qrRpt4_3, &period.qrRpt4_4, &period.qrRpt4_5, &period.qrRpt8,
                             &period.qrRpt12_1, &csv.qrRpt6,      &csv.qrRpt7,      &utd.qrRpt11_3,   &utd.qrRpt11_Tbl,
                             &utd.qrRpt11_1,    &utd.qrRpt11_2});
    }
};

TEST(ReportSqlTextsPrepare, EveryTextTranslatesAndPreparesOnTheProgramsSchema)
{
    const ReportModules modules;
    const FixtureDb db;
    // Needs the fixture database's path, because each text is prepared against the program's
    // schema there.
    expectEveryTextPrepares(db.path(), modules.texts());
}

TEST(ReportSqlTextsPrepare, WindowsLineBreaksAndTrailingBlanksDoNotMatter)
{
    const ReportModules modules;
    // Needs no database: only the texts themselves are compared.
    expectLineBreaksDoNotMatter(modules.texts());
}

} // namespace
