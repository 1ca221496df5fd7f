// The events of an item's material and work lines, run through the datasets over a fixture database.
#include "dmevents_fixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using dataset::TField;

namespace {

/// A double field's value: Null, or the number.
void expectNumber(const TField &field, std::optional<double> want)
{
    // Naming the field in the trace shows which of several expectNumber calls in a row failed.
    SCOPED_TRACE(field.FieldName().toStdString());
    // An absent wanted value means the field must be Null; if it isn't, its text is printed with
    // the failure.
    if (!want) {
        EXPECT_TRUE(field.IsNull()) << field.AsString().toStdString();
        return;
    }
    // ASSERT ends the check here, so AsFloat is never compared on a Null field.
    ASSERT_FALSE(field.IsNull());
    EXPECT_DOUBLE_EQ(field.AsFloat(), *want);
}

} // namespace

// ---- material lines ----

using Grams = std::optional<double>;
// kNull marks a Null column in the case tables, both when seeding a line and when stating what a
// field must hold.
constexpr Grams kNull = std::nullopt;

/// The six quantities of a material line: IQnt, IBQnt, Qnt, BQnt, InArt, Rmd.
struct LineQnts
{
    // Braced tables fill these in this order, {IQnt, IBQnt, Qnt, BQnt, InArt, Rmd}, and an empty
    // {} leaves all six Null.
    Grams iQnt, iBQnt, qnt, bQnt, inArt, rmd;
};

// Each case seeds one line, types one field while editing and checks all six quantities. With
// ruby's ratio 0.2, IQnt 5 gives IBQnt 5 × 0.2 = 1, and IBQnt 1 gives IQnt 1 / 0.2 = 5. On
// receipts an empty or zero Qnt then takes the same pair, InArt takes the grams and Rmd becomes 0.
// Item cards (rtCard) only convert.
TEST_F(DmEvents, TypingHandedInQuantitiesConvertsAndFillsTheIssueOnReceipts)
{
    const int ruby = db.material(u"Рубин"_s, 2, 0.2);   // 0.2 g per carat
    const int gold0 = db.material(u"Золото"_s, 1, 0.0); // no ratio: never converts
    struct Case
    {
        const char *name;
        int recTp;
        int tmc;
        LineQnts before;
        Grams loss;
        QString field;
        double typed;
        LineQnts want;
    };
    // With Loss 8, IQnt 54 converts to 10.8 g, and InArt is 10.8 / 1.08 = 10, so the 0.8 g is loss
    // and Rmd stays 0. With Ratio 0 there is nothing to convert by: IBQnt stays Null after IQnt,
    // IQnt stays Null after IBQnt, and the issue still follows.
    const Case cases[] = {
        {"receipt stone, IQnt with Qnt empty: issue follows, balance from it",
         rtRcpt,
         ruby,
         {},
         kNull,
         u"IQnt"_s,
         5,
         {5, 1, 5, 1, 1, 0}},
        {"receipt stone with loss 8: 10.8 g issued = 10 into the item + 0.8 lost",
         rtRcpt,
         ruby,
         {},
         8.0,
         u"IQnt"_s,
         54,
         {54, 10.8, 54, 10.8, 10, 0}},
        {"receipt, Qnt already typed: left alone",
         rtRcpt,
         ruby,
         {kNull, kNull, 2, 0.4, kNull, kNull},
         kNull,
         u"IQnt"_s,
         5,
         {5, 1, 2, 0.4, kNull, kNull}},
        {"receipt, Qnt 0 counts as empty",
         rtRcpt,
         ruby,
         {kNull, kNull, 0, 0, kNull, kNull},
         kNull,
         u"IQnt"_s,
         5,
         {5, 1, 5, 1, 1, 0}},
        {"item card: IQnt converts only", rtCard, ruby, {}, kNull, u"IQnt"_s, 5, {5, 1, kNull, kNull, kNull, kNull}},
        {"metal with Ratio 0: grams stay as typed",
         rtRcpt,
         gold0,
         {},
         kNull,
         u"IQnt"_s,
         5,
         {5, kNull, 5, kNull, kNull, kNull}},
        {"receipt stone, IBQnt: units back, issue follows", rtRcpt, ruby, {}, kNull, u"IBQnt"_s, 1, {5, 1, 5, 1, 1, 0}},
        {"receipt, IBQnt with BQnt already set: issue left alone",
         rtRcpt,
         ruby,
         {kNull, kNull, 15, 3, 3, 0},
         kNull,
         u"IBQnt"_s,
         1,
         {5, 1, 15, 3, 3, 0}},
        {"item card: IBQnt converts only", rtCard, ruby, {}, kNull, u"IBQnt"_s, 1, {5, 1, kNull, kNull, kNull, kNull}},
        {"metal with Ratio 0, IBQnt: no units, grams issued",
         rtRcpt,
         gold0,
         {},
         kNull,
         u"IBQnt"_s,
         2,
         {kNull, 2, kNull, 2, 2, 0}},
    };
    // Every item is created before any is opened, each with its own N built from its index, and
    // items[i] belongs to cases[i].
    std::vector<int> items;
    for (const Case &c : cases) {
        const int item = db.item(ItemRow{.recTp = c.recTp, .n = u"N%1"_s.arg(items.size())});
        // An absent quantity becomes SQL NULL, so the seeded column is really Null and not 0,
        // which matters because the code treats the two alike only for Qnt.
        const auto arg = [](Grams g) { return g ? SqlArg(*g) : SqlArg(nullptr); };
        // Loss is seeded with the quantities because the loss case's InArt depends on it.
        matLine(item, c.tmc,
                {{u"IQnt"_s, arg(c.before.iQnt)},
                 {u"IBQnt"_s, arg(c.before.iBQnt)},
                 {u"Qnt"_s, arg(c.before.qnt)},
                 {u"BQnt"_s, arg(c.before.bQnt)},
                 {u"InArt"_s, arg(c.before.inArt)},
                 {u"Rmd"_s, arg(c.before.rmd)},
                 {u"Loss"_s, arg(c.loss)}});
        items.push_back(item);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        openItem(items[i]);
        // The item is expected to carry exactly the one line seeded for this case.
        ASSERT_EQ(dm.qrDvc_TMCMv.FetchAllAndCount(), 1);
        // The handlers act only in edit state (see the browsing test below), so the row is put in
        // edit before the field is typed.
        dm.qrDvc_TMCMv.Edit();
        // Setting the field fires its change handler at once, so the other quantities can be read
        // straight after.
        mv(c.field).SetAsFloat(c.typed);
        expectNumber(mv(u"IQnt"_s), c.want.iQnt);
        expectNumber(mv(u"IBQnt"_s), c.want.iBQnt);
        expectNumber(mv(u"Qnt"_s), c.want.qnt);
        expectNumber(mv(u"BQnt"_s), c.want.bQnt);
        expectNumber(mv(u"InArt"_s), c.want.inArt);
        expectNumber(mv(u"Rmd"_s), c.want.rmd);
        // Cancel drops the computed values, so nothing of this case reaches the database.
        dm.qrDvc_TMCMv.Cancel();
    }
}

// On receipts the issue BQnt is InArt × (1 + Loss/100) + Rmd, so Loss 10 gives 10 × 1.1 + 2 = 13.
// On item cards Rmd is set to 0 unless Rmd itself is typed, so the same Loss 10 gives 11.
TEST_F(DmEvents, TypingIssuedGramsKeepsTheLineInBalanceWithCardModesOnItemCards)
{
    // A line of 12.8 g issued: 10 g into the item, 2 g handed back, 8 % = 0.8 g lost.
    const int gold = db.material(u"Золото 585"_s, 1, 1.0);
    const int ruby = db.material(u"Рубин"_s, 2, 0.2);
    const int gold0 = db.material(u"Золото"_s, 1, 0.0);
    struct Case
    {
        const char *name;
        int recTp;
        int tmc;
        QString field;
        double typed;
        double wantLoss;
        double wantBQnt;
        double wantInArt;
        double wantRmd;
        double wantQnt;
    };
    // InArt 5 on a receipt keeps BQnt 12.8 and leaves Rmd 12.8 − 5.4 = 7.4. InArt 15 needs 16.2,
    // which is above the issue, so BQnt grows to 16.2 and Rmd stays 0. Typed BQnt 21.6 gives InArt
    // 21.6 / 1.08 = 20. Loss 150 reads as 0, so BQnt is 10 + 2 = 12. For ruby Qnt is BQnt / 0.2,
    // so 2.16 g becomes 10.8. With Ratio 0, Qnt keeps 12.8.
    const Case cases[] = {
        {"receipt Loss: issue grows", rtRcpt, gold, u"Loss"_s, 10, 10, 13, 10, 2, 13},
        {"card Loss: no remainder", rtCard, gold, u"Loss"_s, 10, 10, 11, 10, 0, 11},
        {"receipt InArt: remainder from the issue", rtRcpt, gold, u"InArt"_s, 5, 8, 12.8, 5, 7.4, 12.8},
        {"card InArt: issue from it, no remainder", rtCard, gold, u"InArt"_s, 5, 8, 5.4, 5, 0, 5.4},
        {"receipt InArt above the issue: negative remainder moves into the issue", rtRcpt, gold, u"InArt"_s, 15, 8,
         16.2, 15, 0, 16.2},
        {"receipt BQnt: into the item net of loss", rtRcpt, gold, u"BQnt"_s, 21.6, 8, 21.6, 20, 0, 21.6},
        {"card BQnt: the same", rtCard, gold, u"BQnt"_s, 21.6, 8, 21.6, 20, 0, 21.6},
        {"receipt Rmd: issue grows", rtRcpt, gold, u"Rmd"_s, 3, 8, 13.8, 10, 3, 13.8},
        {"card Rmd: kept as typed", rtCard, gold, u"Rmd"_s, 3, 8, 13.8, 10, 3, 13.8},
        {"Loss above 100 reads 0", rtRcpt, gold, u"Loss"_s, 150, 0, 12, 10, 2, 12},
        {"stone: units from grams", rtRcpt, ruby, u"BQnt"_s, 2.16, 8, 2.16, 2, 0, 10.8},
        {"metal with Ratio 0: units stay", rtRcpt, gold0, u"BQnt"_s, 21.6, 8, 21.6, 20, 0, 12.8},
    };
    std::vector<int> items;
    for (const Case &c : cases) {
        const int item = db.item(ItemRow{.recTp = c.recTp, .n = u"N%1"_s.arg(items.size())});
        // Every line starts from the same balanced seed: 10 g into the item plus 8 % loss is 10.8,
        // and with Rmd 2 that makes 12.8. Gold's ratio of 1.0 lets Qnt equal BQnt.
        matLine(item, c.tmc,
                {{u"IQnt"_s, 12.8},
                 {u"IBQnt"_s, 12.8},
                 {u"Qnt"_s, 12.8},
                 {u"BQnt"_s, 12.8},
                 {u"InArt"_s, 10.0},
                 {u"Rmd"_s, 2.0},
                 {u"Loss"_s, 8.0}});
        items.push_back(item);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        openItem(items[i]);
        dm.qrDvc_TMCMv.Edit();
        mv(c.field).SetAsFloat(c.typed);
        expectNumber(mv(u"Loss"_s), c.wantLoss);
        expectNumber(mv(u"BQnt"_s), c.wantBQnt);
        expectNumber(mv(u"InArt"_s), c.wantInArt);
        expectNumber(mv(u"Rmd"_s), c.wantRmd);
        expectNumber(mv(u"Qnt"_s), c.wantQnt);
        expectNumber(mv(u"IBQnt"_s), 12.8); // what was handed in never follows the issue
        // The post must succeed, and the stored BQnt and Rmd then show that the computed values
        // were written, not only shown in the row.
        ASSERT_TRUE(dm.qrDvc_TMCMv.Post());
        // The id read from the posted row finds its database record for the two checks below.
        const int line = dm.qrDvc_TMCMv.FieldByName(u"TMCMvID"_s).AsInteger();
        EXPECT_DOUBLE_EQ(stored(u"TMCMv"_s, u"BQnt"_s, u"TMCMvID"_s, line).toDouble(), c.wantBQnt);
        EXPECT_DOUBLE_EQ(stored(u"TMCMv"_s, u"Rmd"_s, u"TMCMvID"_s, line).toDouble(), c.wantRmd);
    }
}

// Calls each field handler directly while the line is only being browsed. None may throw, leave
// browse state or change any of the six quantities.
TEST_F(DmEvents, MaterialFieldHandlersDoNothingWhileBrowsing)
{
    db.item(1, rtRcpt);
    const int ruby = db.material(u"Рубин"_s, 2, 0.2);
    // The seeded values do not agree with ruby's ratio (IQnt 5 would give IBQnt 1, not 7), so any
    // recomputation would show up as a change.
    matLine(1, ruby,
            {{u"IQnt"_s, 5.0},
             {u"IBQnt"_s, 7.0},
             {u"Qnt"_s, 4.0},
             {u"BQnt"_s, 3.0},
             {u"InArt"_s, 1.0},
             {u"Rmd"_s, 0.5},
             {u"Loss"_s, 8.0}});
    openItem(1);
    using Handler = void (TDM::*)(TField &);
    struct Case
    {
        const char *name;
        Handler handler;
        QString field;
    };
    // BQnt and InArt share one handler, which is called here once for each of the two fields.
    const Case cases[] = {
        {"IQnt", &TDM::qrDvc_TMCMvIQntChange, u"IQnt"_s},
        {"IBQnt", &TDM::qrDvc_TMCMvIBQntChange, u"IBQnt"_s},
        {"Qnt", &TDM::qrDvc_TMCMvQntChange, u"Qnt"_s},
        {"BQnt", &TDM::qrDvc_TMCMvMatOutFieldChange, u"BQnt"_s},
        {"InArt", &TDM::qrDvc_TMCMvMatOutFieldChange, u"InArt"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The handler is called without setting the field, so the test checks the handler's own
        // test of the dataset state.
        EXPECT_NO_THROW((dm.*c.handler)(mv(c.field)));
        EXPECT_EQ(dm.qrDvc_TMCMv.State(), TDataSetState::dsBrowse);
        expectNumber(mv(u"IQnt"_s), 5);
        expectNumber(mv(u"IBQnt"_s), 7);
        expectNumber(mv(u"Qnt"_s), 4);
        expectNumber(mv(u"BQnt"_s), 3);
        expectNumber(mv(u"InArt"_s), 1);
        expectNumber(mv(u"Rmd"_s), 0.5);
    }
}

// Posting and deleting a material line each record one UpdTtl call on the main form and mark the
// work prices dirty. The edited field, Nts, is a note with no part in the quantities, and the post
// still triggers the refresh.
TEST_F(DmEvents, MaterialLinePostAndDeleteRefreshTheTotals)
{
    db.item(1, rtRcpt);
    const int gold = db.material(u"Золото"_s, 1, 1.0);
    matLine(1, gold, {{u"Qnt"_s, 1.0}});
    matLine(1, gold, {{u"Qnt"_s, 2.0}});
    openItem(1);

    dm.qrDvc_TMCMv.Edit();
    mv(u"Nts"_s).SetAsString(u"проба"_s);
    ASSERT_TRUE(dm.qrDvc_TMCMv.Post());
    EXPECT_EQ(main.calls, QStringList{u"UpdTtl"_s});
    EXPECT_TRUE(main.WrkPrcDirty);

    // Clearing the recorded calls and the flag first lets the effects of Delete be checked on
    // their own.
    main.calls.clear();
    main.WrkPrcDirty = false;
    ASSERT_TRUE(dm.qrDvc_TMCMv.Delete());
    EXPECT_EQ(main.calls, QStringList{u"UpdTtl"_s});
    EXPECT_TRUE(main.WrkPrcDirty);
}

TEST_F(DmEvents, MaterialLineDisplayFields)
{
    db.item(1, rtRcpt);
    const int carat = unit(u"карат"_s);
    const int ruby = db.material(u"Рубин"_s, 2, 0.2);
    // Only ruby gets a unit, so clcUntNm is empty for the other known materials and "?" for the
    // unknown one.
    setUnit(ruby, carat);
    const int gold = db.material(u"Золото"_s, 1, 1.0);
    const int ring = db.material(u"Кольцо"_s, 3, 0.0);
    struct Case
    {
        const char *name;
        int tmc;
        Grams qnt;
        double prcOut;
        Grams inArt;
        Grams loss;
        Money wantAmnt;
        QString wantFullNm;
        QVariant wantCls;
        QString wantUnt;
        QString wantBUnt;
        double wantLoss;
    };
    // clcAmnt rounds Qnt to four money decimals, multiplies by PrcOut and rounds the product the
    // same way: 1.23456 → 1.2346 × 2 = 2.4692, 1.2345 × 1.0001 = 1.23462… → 1.2346, and 3 × 0.3333
    // = 0.9999. clcLoss is InArt × Loss / 100, so 10 × 8 % = 0.8 and 12.5 × 10 % = 1.25, and it is
    // 0 when either is Null. Material 999 has no row, so its names read "?" and its class is Null.
    const Case cases[] = {
        {"stone: Qnt taken as money before the product", ruby, 1.23456, 2, 10.0, 8.0, Money::fromRaw(24692),
         u"ДК->Рубин"_s, 2, u"карат"_s, u"грамм"_s, 0.8},
        {"product rounded to 4 decimals", gold, 1.2345, 1.0001, kNull, kNull, Money::fromRaw(12346), u"ДМ->Золото"_s, 3,
         QString(), u"грамм"_s, 0},
        {"metal without a unit", gold, 3.0, 0.3333, 5.0, kNull, Money::fromRaw(9999), u"ДМ->Золото"_s, 3, QString(),
         u"грамм"_s, 0},
        {"finished item", ring, 2.0, 1500, kNull, 8.0, Money::fromUnits(3000), u"Изделия->Кольцо"_s, 1, QString(),
         u"грамм"_s, 0},
        {"unknown material, no quantity", 999, kNull, 5, 12.5, 10.0, Money(), u"?"_s, QVariant(), u"?"_s, u"?"_s, 1.25},
    };
    // All lines belong to item 1, and lines[i] holds the id of the line for cases[i], so one
    // openItem serves every case.
    std::vector<int> lines;
    for (const Case &c : cases) {
        const auto arg = [](Grams g) { return g ? SqlArg(*g) : SqlArg(nullptr); };
        lines.push_back(matLine(
            1, c.tmc,
            {{u"Qnt"_s, arg(c.qnt)}, {u"PrcOut"_s, c.prcOut}, {u"InArt"_s, arg(c.inArt)}, {u"Loss"_s, arg(c.loss)}}));
    }
    openItem(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        // Locate moves the current row, so the calculated fields read below belong to this case's
        // line.
        ASSERT_TRUE(locate(dm.qrDvc_TMCMv, u"TMCMvID"_s, lines[i]));
        EXPECT_EQ(mv(u"clcAmnt"_s).AsCurrency(), c.wantAmnt);
        EXPECT_EQ(mv(u"clcFullTMCNm"_s).AsString(), c.wantFullNm);
        EXPECT_EQ(mv(u"clcTMCCls"_s).Value(), c.wantCls);
        EXPECT_EQ(mv(u"clcUntNm"_s).AsString(), c.wantUnt);
        EXPECT_EQ(mv(u"clcBUntNm"_s).AsString(), c.wantBUnt);
        EXPECT_DOUBLE_EQ(mv(u"clcLoss"_s).AsFloat(), c.wantLoss);
        // Both of these fields must be Null on every line in this test.
        EXPECT_TRUE(mv(u"clcLog"_s).IsNull());
        EXPECT_TRUE(mv(u"clcTMCDoc"_s).IsNull());
    }
}

// ---- work lines ----

TEST_F(DmEvents, WorkLineAmountIsPriceTimesQuantityAsMoney)
{
    db.item(1, rtRcpt);
    const int w = db.work(u"Пайка"_s, u"П1"_s);
    struct Case
    {
        const char *name;
        SqlArg prc;
        SqlArg qnt;
        Money want;
    };
    // Qnt is rounded to money before the multiplication: 1.23456 → 1.2346 × 2 = 2.4692. A Null
    // price or a Null quantity gives an empty Money.
    const Case cases[] = {
        {"plain", Money::fromUnits(150), 2.0, Money::fromUnits(300)},
        {"quantity rounded to money first", Money::fromUnits(2), 1.23456, Money::fromRaw(24692)},
        {"no price", nullptr, 3.0, Money()},
        {"no quantity", Money::fromUnits(5), nullptr, Money()},
    };
    std::vector<int> lines;
    for (const Case &c : cases)
        lines.push_back(wrkLine(1, w, {{u"Prc"_s, c.prc}, {u"Qnt"_s, c.qnt}}));
    openItem(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Each case's line is made current before its calculated amount is read.
        ASSERT_TRUE(locate(dm.qrDvc_Wrk, u"DvcWrkID"_s, lines[i]));
        EXPECT_EQ(wrk(u"clcAmnt"_s).AsCurrency(), cases[i].want);
    }
}

// Ticking Foto on a work line posts the row at once, clears Foto on the item's other lines and
// asks for the current sketch. The photo line of another item is left alone.
TEST_F(DmEvents, FotoIsKeptOnOneWorkLineOfTheItem)
{
    db.item(1, rtRcpt);
    db.item(2, rtRcpt);
    const int w1 = db.work(u"Пайка"_s, u"П1"_s);
    const int w2 = db.work(u"Гравировка"_s, u"Г1"_s);
    const int first = wrkLine(1, w1, {{u"Foto"_s, true}});
    const int second = wrkLine(1, w2, {{u"Foto"_s, false}});
    const int third = wrkLine(1, w2, {{u"Foto"_s, false}});
    const int otherItem = wrkLine(2, w1, {{u"Foto"_s, true}});
    // Reads Foto from the database, so the checks see what the handler posted rather than the
    // dataset's buffer.
    const auto foto = [&](int line) { return stored(u"DvcWrk"_s, u"Foto"_s, u"DvcWrkID"_s, line).toBool(); };
    openItem(1);

    ASSERT_TRUE(locate(dm.qrDvc_Wrk, u"DvcWrkID"_s, second));
    dm.qrDvc_Wrk.Edit();
    wrk(u"Foto"_s).SetAsBoolean(true);
    EXPECT_EQ(dm.qrDvc_Wrk.State(), TDataSetState::dsBrowse); // posted by the handler
    // The cursor stays on the ticked line after the handler posts it.
    EXPECT_EQ(dm.qrDvc_Wrk.FieldByName(u"DvcWrkID"_s).AsInteger(), second);
    EXPECT_FALSE(foto(first));
    EXPECT_TRUE(foto(second));
    EXPECT_FALSE(foto(third));
    EXPECT_TRUE(foto(otherItem)); // another item's photo line is not touched
    EXPECT_EQ(main.calls, QStringList{u"UpdSkth(current)"_s});

    // Unticking posts too and refreshes the sketch; nothing else changes.
    main.calls.clear();
    dm.qrDvc_Wrk.Edit();
    wrk(u"Foto"_s).SetAsBoolean(false);
    EXPECT_EQ(dm.qrDvc_Wrk.State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(foto(second));
    EXPECT_FALSE(foto(first));
    EXPECT_EQ(main.calls, QStringList{u"UpdSkth(current)"_s});

    // A new line with its work and item takes the photo from the others.
    main.calls.clear();
    // First is made the photo line again, so the appended line below has a photo to take over.
    ASSERT_TRUE(locate(dm.qrDvc_Wrk, u"DvcWrkID"_s, first));
    dm.qrDvc_Wrk.Edit();
    wrk(u"Foto"_s).SetAsBoolean(true);
    ASSERT_TRUE(foto(first));
    // The appended row has its item and work before Foto is ticked. Ticking then posts it as the
    // fourth line and moves the photo from first to it.
    dm.qrDvc_Wrk.Append();
    wrk(u"Dvc"_s).SetAsInteger(1);
    wrk(u"Wrk"_s).SetAsInteger(w2);
    wrk(u"Foto"_s).SetAsBoolean(true);
    EXPECT_EQ(dm.qrDvc_Wrk.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(dm.qrDvc_Wrk.FetchAllAndCount(), 4);
    const int added = dm.qrDvc_Wrk.FieldByName(u"DvcWrkID"_s).AsInteger();
    EXPECT_TRUE(foto(added));
    EXPECT_FALSE(foto(first));
    // The count shows that item 1 ends with exactly one photo line across all its rows.
    EXPECT_EQ(count(u"SELECT Count(*) FROM DvcWrk WHERE Dvc = 1 AND Foto = True"_s), 1);
}

// An appended line with no Wrk is cancelled, not posted, once Foto is ticked. No row is added, the
// existing photo stays, no sketch is requested and no message box is shown.
TEST_F(DmEvents, FotoOnANewLineWithoutAWorkCancelsTheLine)
{
    db.item(1, rtRcpt);
    const int w1 = db.work(u"Пайка"_s, u"П1"_s);
    const int line = wrkLine(1, w1, {{u"Foto"_s, true}});
    openItem(1);
    dm.qrDvc_Wrk.Append();
    wrk(u"Dvc"_s).SetAsInteger(1);
    wrk(u"Foto"_s).SetAsBoolean(true);
    EXPECT_EQ(dm.qrDvc_Wrk.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(dm.qrDvc_Wrk.FetchAllAndCount(), 1);
    EXPECT_EQ(count(u"SELECT Count(*) FROM DvcWrk"_s), 1);
    EXPECT_TRUE(stored(u"DvcWrk"_s, u"Foto"_s, u"DvcWrkID"_s, line).toBool());
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_TRUE(gui.boxes.shown().empty());
}

TEST_F(DmEvents, SketchFollowsThePhotoWorkAndDeletedLines)
{
    db.item(1, rtRcpt);
    const int w1 = db.work(u"Пайка"_s, u"П1"_s);
    const int w2 = db.work(u"Гравировка"_s, u"Г1"_s);
    const int photo = wrkLine(1, w1, {{u"Foto"_s, true}});
    const int plain = wrkLine(1, w1, {{u"Foto"_s, false}});
    openItem(1);
    struct Case
    {
        const char *name;
        int line;
        QStringList want;
    };
    // Only a change to the work of the photo line asks for the current sketch. Changing the work
    // of any other line records no call.
    const Case cases[] = {
        {"work of the photo line changed", photo, {u"UpdSkth(current)"_s}},
        {"work of another line changed", plain, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        main.calls.clear();
        ASSERT_TRUE(locate(dm.qrDvc_Wrk, u"DvcWrkID"_s, c.line));
        dm.qrDvc_Wrk.Edit();
        wrk(u"Wrk"_s).SetAsInteger(w2);
        EXPECT_EQ(main.calls, c.want);
        // Cancel undoes the work change, so the next case starts from the seeded lines.
        dm.qrDvc_Wrk.Cancel();
    }

    // The work of a line being added, even with the photo flag, is no change of the photo work yet.
    main.calls.clear();
    dm.qrDvc_Wrk.Append();
    {
        // Within the braces Foto's change event is detached, so ticking it does not run the Foto
        // handler, which would cancel this row because it has no Wrk yet.
        const dataset::DetachEvent quiet(wrk(u"Foto"_s).OnChange);
        wrk(u"Foto"_s).SetAsBoolean(true);
    }
    // Setting Wrk on a row that is still being appended must record no sketch call, even though
    // Foto is set.
    wrk(u"Wrk"_s).SetAsInteger(w2);
    EXPECT_TRUE(main.calls.isEmpty());
    dm.qrDvc_Wrk.Cancel();

    ASSERT_TRUE(locate(dm.qrDvc_Wrk, u"DvcWrkID"_s, plain));
    // Deleting a line records UpdSkth(all), even when the line is not the photo line.
    ASSERT_TRUE(dm.qrDvc_Wrk.Delete());
    EXPECT_EQ(main.calls, QStringList{u"UpdSkth(all)"_s});
}

// Appending to each detail dataset while item 2 is open fills the row's link with 2. The attribute
// dataset links through DocID and the others through Dvc.
TEST_F(DmEvents, NewRowsOfTheItemsDetailsReferToTheItemWhoeverAppendsThem)
{
    db.item(1, rtRcpt);
    db.item(2, rtRcpt);
    // The attribute row is needed for the DocADt row posted further down.
    const int adt = db.insert(u"ADt"_s, {{u"ADtNm"_s, u"Проба"_s}});
    openItem(2);
    struct Case
    {
        dataset::TDataSet *ds;
        QString link;
    };
    for (const Case &c :
         {Case{&dm.qrDvc_TMCDoc, u"Dvc"_s}, Case{&dm.qrDvc_Wrk, u"Dvc"_s}, Case{&dm.qrDvc_ADt, u"DocID"_s}}) {
        SCOPED_TRACE(c.ds->Name().toStdString());
        c.ds->Append();
        EXPECT_EQ(c.ds->FieldByName(c.link).AsInteger(), 2);
        EXPECT_FALSE(c.ds->Modified()) << "a row holding only its link is not an edit of the user's";
        // Each appended row is cancelled, so only the attribute row posted next reaches the
        // database.
        c.ds->Cancel();
    }
    dm.qrDvc_ADt.Append();
    dm.qrDvc_ADt.FieldByName(u"ADtID"_s).SetAsInteger(adt);
    dm.qrDvc_ADt.FieldByName(u"Vle"_s).SetAsString(u"585"_s);
    // Posting stores the row in DocADt under item 2, with the link that Append filled in.
    ASSERT_TRUE(dm.qrDvc_ADt.Post());
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DocADt WHERE DocID = 2 AND Vle = '585'"_s), 1);
    // The money lines keep the one link their callers set: none of their own.
    dm.qrDvc_Csh.Append();
    // All three possible links stay Null on an appended cash row.
    for (const QString &link : {u"Dvc"_s, u"TMCMv"_s, u"DvcWrk"_s})
        EXPECT_TRUE(dm.qrDvc_Csh.FieldByName(link).IsNull()) << link.toStdString();
    dm.qrDvc_Csh.Cancel();
}
