// The item rules that work on values alone.
#include "core/itemrules.h"

#include "core/rectypes.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(ReceiptNumber, FormatsCounterYearAndDigits)
{
    struct Case
    {
        const char *name;
        QString format;
        int digits;
        qint64 counter;
        int year;
        QString want;
    };
    // Each [N] becomes the counter, zero-padded to digits, and each [YY] becomes the last two year
    // digits, case-insensitively. A longer counter is kept whole. Padding is capped by the column:
    // asking for two billion digits gives 254 zeros plus "7", 255 characters in all.
    const Case cases[] = {
        {"default format", u"[YY]-[N]"_s, 4, 7, 2025, u"25-0007"_s},
        {"any letter case, text around", u"N[n]/[yy]"_s, 4, 7, 2025, u"N0007/25"_s},
        {"longer number kept whole", u"[YY]-[N]"_s, 4, 12345, 2025, u"25-12345"_s},
        {"no padding asked", u"[N]"_s, 0, 3, 2025, u"3"_s},
        {"every occurrence", u"[N]-[N]-[YY][YY]"_s, 2, 5, 2031, u"05-05-3131"_s},
        {"year with a leading zero", u"[YY]"_s, 4, 1, 2007, u"07"_s},
        {"no placeholders", u"Квитанция"_s, 4, 1, 2025, u"Квитанция"_s},
        {"digits bounded by the column", u"[N]"_s, 2'000'000'000, 7, 2025, QString(254, u'0') + u'7'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The year is passed in rather than read from a clock, so every case stays fixed.
        EXPECT_EQ(formatDocN(c.format, c.digits, c.counter, c.year), c.want);
    }
}

// roundTo halves to even only where the binary value is an exact tie. 0.375 is exact and goes up
// to the even 0.38, while -1.006 is no tie and rounds away to -1.01.
TEST(Rounding, HalfToEvenOnTheBinaryQuotient)
{
    EXPECT_DOUBLE_EQ(roundTo(0.424, 2), 0.42);
    EXPECT_DOUBLE_EQ(roundTo(0.125, 2), 0.12); // exact tie in binary: to even
    EXPECT_DOUBLE_EQ(roundTo(0.375, 2), 0.38);
    EXPECT_DOUBLE_EQ(roundTo(-1.006, 2), -1.01);
    EXPECT_DOUBLE_EQ(roundTo(4.99999, 3), 5.0);
}

// In the traces below, BQnt is InArt plus the loss grams plus Rmd, and the loss grams are
// calcLoss(InArt, Loss), rounded to two decimals. Mode 1 with InArt 10, Loss 10 and Rmd 1 gives 10
// + 1 + 1 = 12. Mode 4 with 10, 8 and 2 gives 10 + 0.8 + 2 = 12.8. The card modes 5 and 7 zero
// Rmd: 5.3 + 0.42 gives 5.72.
TEST(MaterialBalance, EveryMode)
{
    struct Case
    {
        const char *name;
        int mode;
        double ib;
        TMatOut in;
        TMatOut want;
    };
    // TMatOut is {Loss, BQnt, InArt, Rmd}.
    const Case cases[] = {
        {"1 Loss: issued grams follow", 1, 0, {10, 0, 10, 1}, {10, 12, 10, 1}},
        {"2 BQnt: into the item and loss split it", 2, 0, {8, 10.8, 0, 0}, {8, 10.8, 10, 0}},
        {"2 BQnt with a remainder left", 2, 0, {0, 10, 7, 0}, {0, 10, 10, 0}},
        {"3 InArt: remainder follows", 3, 0, {0, 10, 7, 0}, {0, 10, 7, 3}},
        {"3 InArt over BQnt: negative remainder moves into BQnt", 3, 0, {0, 10, 12, 0}, {0, 12, 12, 0}},
        {"3 InArt with no BQnt takes IBQnt", 3, 5, {0, 0, 4, 0}, {0, 5, 4, 1}},
        {"4 Rmd: issued grams follow", 4, 0, {8, 0, 10, 2}, {8, 12.8, 10, 2}},
        {"5 Loss on a card: no remainder", 5, 0, {8, 3, 5.3, 1}, {8, 5.72, 5.3, 0}},
        {"6 BQnt on a card is mode 2", 6, 0, {8, 10.8, 0, 0}, {8, 10.8, 10, 0}},
        {"7 InArt on a card: BQnt not rounded", 7, 0, {8, 0, 5.3, 4}, {8, 5.72, 5.3, 0}},
        {"Loss of 150 reads 0", 1, 0, {150, 0, 10, 0}, {0, 10, 10, 0}},
        {"negative Loss reads 0", 1, 0, {-5, 0, 10, 0}, {0, 10, 10, 0}},
        {"negative grams are negated", 4, 0, {0, -1, -3, -2}, {0, 5, 3, 2}},
        {"values rounded to two decimals first", 1, 0, {0, 0, 1.006, 0.004}, {0, 1.01, 1.01, 0}},
        {"unknown mode only normalises", 9, 0, {0, 1, 3, 0}, {0, 1, 3, 0}},
    };
    // Mode 2 goes the other way: BQnt 10.8 at Loss 8 gives InArt 10.8 / 1.08 = 10, and an input
    // Rmd of 0 keeps it at 10. Mode 3 sets Rmd to BQnt minus InArt and loss, so 10 - 7 = 3. When
    // that would go negative (InArt 12), BQnt is raised to 12 and Rmd becomes 0. A zero BQnt takes
    // ib first, so 5 - 4 = 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Before any mode applies, values are rounded to two decimals, negatives are negated, and
        // a Loss outside 0 to 149 reads 0. Mode 9 shows this normalising step on its own.
        const TMatOut got = balanceMatOut(static_cast<TBalanceMode>(c.mode), c.ib, c.in);
        EXPECT_DOUBLE_EQ(got.Loss, c.want.Loss);
        // BQnt and Rmd come from divisions and sums of rounded values, such as 10.8 / 1.08, which
        // need not land on the exact double. Loss and InArt are compared exactly.
        EXPECT_NEAR(got.BQnt, c.want.BQnt, 1e-9);
        EXPECT_DOUBLE_EQ(got.InArt, c.want.InArt);
        EXPECT_NEAR(got.Rmd, c.want.Rmd, 1e-9);
    }
}

TEST(MaterialBalance, LossGramsRoundToTwoDecimals)
{
    EXPECT_EQ(calcLoss(5.3, 8), Money::parse(u"0.42"_s).value());
    EXPECT_EQ(calcLoss(0, 8), Money());
    EXPECT_EQ(calcLoss(12.5, 10), Money::parse(u"1.25"_s).value());
}

TEST(UnitConversion, ByClassAndRatio)
{
    // back: the units of `base` grams (of `qnt` when it does not convert).
    struct Case
    {
        const char *name;
        int cls;
        double ratio;
        double qnt;
        double base;
        double back;
    };
    // For stones, grams are units × ratio, rounded to 2 decimals: 1.2345 × 0.3 = 0.37035 becomes
    // 0.37, and back 0.37 / 0.3 = 1.2333 becomes 1.233. Metals count grams as units, rounded to 2
    // decimals. A zero ratio, finished items and clsNone all return -1, meaning no conversion.
    const Case cases[] = {
        {"stone 0.2 g per carat", clsStones, 0.2, 5, 1.0, 5.0},
        {"stone rounds grams to 2 and units to 3 decimals", clsStones, 0.3, 1.2345, 0.37, 1.233},
        {"metal: grams are units", clsMetals, 1, 5.678, 5.68, 5.68},
        {"metal without a ratio does not convert", clsMetals, 0, 5, -1, -1},
        {"stone without a ratio does not convert", clsStones, 0, 5, -1, -1},
        {"finished items have no grams", clsItems, 1, 5, -1, -1},
        {"material outside every class", clsNone, 1, 5, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(toBaseQnt(c.cls, c.ratio, c.qnt), c.base);
        // Where the forward step returned -1, the original qnt is fed back, to show that
        // fromBaseQnt also refuses those cases with -1.
        EXPECT_DOUBLE_EQ(fromBaseQnt(c.cls, c.ratio, c.base >= 0 ? c.base : c.qnt), c.back);
    }
}

// The tax contained in a gross amount is gross × rate / (100 + rate), rounded to two decimals: 120
// × 20 / 120 = 20, 110 × 10 / 110 = 10, and 100 × 18 / 118 = 15.254 becomes 15.25. A negative
// amount keeps its sign, and rate 0 gives 0.
TEST(Tax, ContainedInAGrossAmount)
{
    const auto money = [](const char *text) { return Money::parse(QString::fromLatin1(text)).value(); };
    EXPECT_EQ(taxOfAmnt(money("120.00"), 20), money("20.00"));
    EXPECT_EQ(taxOfAmnt(money("120.00"), 0), money("0.00"));
    EXPECT_EQ(taxOfAmnt(money("110.00"), 10), money("10.00"));
    EXPECT_EQ(taxOfAmnt(money("100.00"), 18), money("15.25")); // 100 / 1.18 = 84.745...
    EXPECT_EQ(taxOfAmnt(money("-120.00"), 20), money("-20.00"));
}

TEST(MoneyLineLink, KindFromTheSetLinks)
{
    // A null QVariant means "not set". Any valid value, 0 included, counts as a link.
    const QVariant null;
    struct Case
    {
        const char *name;
        QVariant dvc, tmcMv, dvcWrk;
        int want;
    };
    // The kind is 1 with no link, 2 for the item alone, 3 for a material line alone and 4 for a
    // work line alone. Any two or more links give 0.
    const Case cases[] = {
        {"nothing", null, null, null, 1},      {"the item", 5, null, null, 2},
        {"a material line", null, 7, null, 3}, {"a work line", null, null, 9, 4},
        {"item and work line", 5, null, 9, 0}, {"all three", 5, 7, 9, 0},
        {"0 is a set link", 0, null, null, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cshLnkKind(c.dvc, c.tmcMv, c.dvcWrk), c.want);
    }
}

TEST(IssueDate, StatusAndIssueDateAgreeBothWays)
{
    using enum TIssueDate;
    struct Case
    {
        int recTp;
        int sts;
        TIssueDate date;
        int afterIssue;
        int afterClear;
    };
    // afterIssue / afterClear: the status once the issue date is typed / cleared.
    const Case cases[] = {
        {rtRcpt, stsAccepted, Clear, stsIssued, stsAccepted},
        {rtRcpt, stsReady, Clear, stsIssued, stsReady},
        {rtRcpt, stsIssued, Set, stsIssued, stsAccepted},
        {rtRcpt, stsSold, Keep, stsSold, stsSold},
        {rtCard, stsAccepted, Clear, stsHandedOver, stsAccepted},
        {rtCard, stsInWork, Keep, stsInWork, stsInWork},
        {rtCard, stsHandedOver, Set, stsHandedOver, stsAccepted},
        {rtCard, stsSold, Set, stsSold, stsAccepted},
        {rtPrtOut, stsAccepted, Clear, stsAccepted, stsAccepted},
        {rtPrtOut, stsSold, Set, stsSold, stsSold},
        {rtPrtIn, stsAccepted, Clear, stsAccepted, stsAccepted},
        {rtPrtIn, stsHandedOver, Keep, stsHandedOver, stsHandedOver},
        {0, stsIssued, Keep, stsIssued, stsIssued},
    };
    for (const Case &c : cases) {
        // The case struct has no name field, so the trace is built from the record type and
        // status.
        SCOPED_TRACE(testing::Message() << "record type " << c.recTp << ", status " << c.sts);
        EXPECT_EQ(issueDateForSts(c.recTp, c.sts), c.date);
        EXPECT_EQ(stsForIssueDate(c.recTp, c.sts, true), c.afterIssue);
        EXPECT_EQ(stsForIssueDate(c.recTp, c.sts, false), c.afterClear);
    }
}

TEST(NewMatLineLoss, ByRecordTypeAndClass)
{
    struct Case
    {
        const char *name;
        int recTp;
        int cls;
        std::optional<double> serv;
        double want;
    };
    // Only metal lines get a loss. A receipt takes the service's loss, or 7 when the service is
    // unknown. An item card always takes 8, whatever the service. Batch records and any other
    // class get 0.
    const Case cases[] = {
        {"metal receipt takes the service's loss", rtRcpt, clsMetals, 5.5, 5.5},
        {"metal receipt, unknown service", rtRcpt, clsMetals, std::nullopt, 7},
        {"metal item card", rtCard, clsMetals, 5.5, 8},
        {"metal batch receipt", rtPrtIn, clsMetals, 5.5, 0},
        {"metal write-off", rtPrtOut, clsMetals, std::nullopt, 0},
        {"stones on a receipt", rtRcpt, clsStones, 5.5, 0},
        {"no class on an item card", rtCard, clsNone, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(newMatLineLoss(c.recTp, c.cls, c.serv), c.want);
    }
}
