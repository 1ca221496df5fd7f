// The item rules of the data module over a fixture database: numbering, conversions, prices, statuses.
#include "dmfixture.h"

#include "core/jetconnection.h"
#include "core/schema.h"
#include "core/settings.h"
#include "platform/base/oledate.h"
#include "platform/dataset/formatsettings.h"

#include <QSet>

#include <thread>

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;

namespace {

using DmRules = DmFixture;

} // namespace

// The counter and the number format live in Cfg row 1: the counter is read, the number is built
// from it, and the counter is stored back one higher, so the first call on a Null counter gives
// number 1 and leaves 2.
TEST_F(DmRules, ReceiptNumbersFollowTheSharedFormatAndAdvanceTheCounter)
{
    ASSERT_TRUE(dm.OpenDB());
    EXPECT_EQ(dm.GetNextDocN(), u"24-0001"_s); // Null counter reads 1; year of the clock (2024)
    EXPECT_EQ(stored(u"Cfg"_s, u"DocCntr"_s, u"CfgID"_s, 1).toInt64(), 2);

    // Changing the counter to 7 and the format straight in the database, past the module, shows
    // that GetNextDocN reads both again on each call: 7 padded to NumCharCnt 3 gives "007", placed
    // into "N[n]/[yy]" as "N007/24".
    db.exec(u"UPDATE Cfg SET DocCntr = 7, Data = :pData"_s,
            {{u"pData"_s, "[AutoNum]\r\nFmt=N[n]/[yy]\r\nNumCharCnt=3\r\n"}});
    EXPECT_EQ(dm.GetNextDocN(), u"N007/24"_s); // read again: another computer may have changed them
    EXPECT_EQ(stored(u"Cfg"_s, u"DocCntr"_s, u"CfgID"_s, 1).toInt64(), 8);
    // The module's own tbCfg dataset also holds the new counter 8 after the call, so a window
    // bound to it shows the value without refreshing.
    EXPECT_EQ(dm.tbCfg.FieldByName(u"DocCntr"_s).AsInteger(), 8);

    // A digit count stored before it was bounded pads no further than the number's column holds.
    db.exec(u"UPDATE Cfg SET Data = :pData"_s, {{u"pData"_s, "[AutoNum]\r\nFmt=[N]\r\nNumCharCnt=2000000000\r\n"}});
    // With format "[N]" and a digit count of two billion, counter 8 comes out as 255 characters in
    // all, 254 zeros then the 8, instead of a string the count asks for.
    EXPECT_EQ(dm.GetNextDocN(), QString(254, u'0') + u'8');
}

// Both threads claim numbers at once from the same Cfg row, so this fails if TakeDocCounter's read
// and write of the counter can interleave between connections.
TEST_F(DmRules, TwoConnectionsNumberConcurrentlyWithoutADuplicate)
{
    constexpr int kEach = 150;
    // Each call builds its own connection to the fixture database file, so the two threads share
    // no dataset object, only the stored row.
    const auto take = [this](std::vector<qint64> &numbers) {
        dataset::TConnection connection;
        setupJetConnection(connection, db.path());
        connection.Connect();
        for (int i = 0; i < kEach; ++i)
            numbers.push_back(TDM::TakeDocCounter(connection, 1));
    };
    std::vector<qint64> first;
    std::vector<qint64> second;
    // The other thread and the main thread run take side by side; second is read only after join
    // returns.
    std::thread other([&] { take(second); });
    take(first);
    other.join();

    // 300 distinct values from 1 to 300 mean no number was handed out twice or skipped, and the
    // stored counter then reads 301, the next number to give.
    QSet<qint64> all;
    for (const auto *numbers : {&first, &second}) {
        ASSERT_EQ(numbers->size(), size_t(kEach));
        for (qint64 n : *numbers)
            all.insert(n);
    }
    EXPECT_EQ(all.size(), 2 * kEach);
    EXPECT_EQ(*std::min_element(all.begin(), all.end()), 1);
    EXPECT_EQ(*std::max_element(all.begin(), all.end()), 2 * kEach);
    EXPECT_EQ(stored(u"Cfg"_s, u"DocCntr"_s, u"CfgID"_s, 1).toInt64(), 2 * kEach + 1);
}

TEST_F(DmRules, QuantitiesConvertByTheClassOfTheMaterialsFolder)
{
    // The ruby sits in a folder below folder 2, not in folder 2 itself, so its class must still be
    // found when the material's direct parent is a subfolder.
    const int carat = db.insert(u"Unt"_s, {{u"UntNm"_s, "карат"}});
    const int stones = db.insert(u"TMC"_s, {{u"TMCNm"_s, "Драгоценные"}, {u"UpID"_s, 2}, {u"IsFld"_s, 1}});
    const int ruby = db.insert(
        u"TMC"_s, {{u"TMCNm"_s, "Рубин"}, {u"UpID"_s, stones}, {u"IsFld"_s, 0}, {u"Ratio"_s, 0.2}, {u"Unt"_s, carat}});
    // The cases below expect folder 1 to give clsMetals, 3 clsItems and 0 clsNone, and the third
    // argument to act as the ratio: silver's 0.0 counts as no ratio.
    const int gold = db.material(u"Золото"_s, 1, 1.0);
    const int silver = db.material(u"Серебро"_s, 1, 0.0);
    const int ring = db.material(u"Кольцо"_s, 3, 1.0);
    const int loose = db.material(u"Без папки"_s, 0, 1.0);
    ASSERT_TRUE(dm.OpenDB());

    struct Case
    {
        const char *name;
        int tmc;
        double qnt;
        int cls;
        double base;
        double back;
        QString unit;
    };
    // A base of -1 marks a material with no base quantity; for those FromBaseQnt is fed 1 and must
    // also give -1. Ruby: 5 carats × 0.2 = 1 gram and back 1 / 0.2 = 5. Gold: 5.678 × 1.0 is
    // stored as 5.68, two decimals, and converts back unchanged.
    const Case cases[] = {
        {"stone in a subfolder", ruby, 5, clsStones, 1.0, 5.0, u"карат"_s},
        {"metal", gold, 5.678, clsMetals, 5.68, 5.68, QString()},
        {"metal without a ratio", silver, 5, clsMetals, -1, -1, QString()},
        {"finished item", ring, 1, clsItems, -1, -1, QString()},
        {"outside every class", loose, 1, clsNone, -1, -1, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TDM::TBaseQnt q = dm.ToBaseQnt(c.tmc, c.qnt);
        EXPECT_TRUE(q.Found);
        EXPECT_EQ(q.Cls, c.cls);
        EXPECT_EQ(q.BUntNm, u"грамм"_s);
        EXPECT_DOUBLE_EQ(q.BQnt, c.base);
        // QntText is always the base quantity formatted with "#0.00" plus the base unit name,
        // built the same way when the base is -1.
        EXPECT_EQ(q.QntText, dataset::formatFloat(u"#0.00"_s, c.base) + u" грамм"_s);
        // UntNm is the material's own unit, empty for materials that have none, while BUntNm is
        // the gram unit in every case.
        EXPECT_EQ(q.UntNm, c.unit);
        EXPECT_DOUBLE_EQ(dm.FromBaseQnt(c.tmc, c.base >= 0 ? c.base : 1), c.back);
    }

    // A Null material id is not found: BQnt is 0 and every text reads "?", so a caller can still
    // show the row.
    const TDM::TBaseQnt unknown = dm.ToBaseQnt(QVariant(), 5);
    EXPECT_FALSE(unknown.Found);
    EXPECT_EQ(unknown.BQnt, 0);
    EXPECT_EQ(unknown.UntNm, u"?"_s);
    EXPECT_EQ(unknown.QntText, u"?"_s);
    EXPECT_EQ(unknown.BUntNm, u"?"_s);
    // An id with no row converts back to 0, unlike a known material without a ratio, which gives
    // -1.
    EXPECT_EQ(dm.FromBaseQnt(999, 5), 0);
}

TEST_F(DmRules, ConversionsAndPricesLeaveTheReferenceTablesAsAWindowShowsThem)
{
    const int ruby = db.material(u"Рубин"_s, 2, 0.2, money("10"), money("20"));
    const int gold = db.material(u"Золото"_s, 1, 1.0, money("30"), money("40"));
    ASSERT_TRUE(dm.OpenDB());
    // A reference window shows only the metals and edits one of them.
    dm.tbTMC.SetFilter(u"TMCID = %1"_s.arg(gold));
    dm.tbTMC.SetFiltered(true);
    dm.tbTMC.Edit();
    dm.tbTMC.FieldByName(u"TMCNm"_s).SetAsString(u"Золото 585"_s);
    int scrolls = 0;
    // Counting scrolls from here on isolates those the conversion and price calls might cause.
    dm.tbTMC.AfterScroll = [&](dataset::TDataSet &) { ++scrolls; };

    // 5 carats of ruby at ratio 0.2 give 1 gram, and 1 gram gives back 5 carats.
    EXPECT_DOUBLE_EQ(dm.ToBaseQnt(ruby, 5).BQnt, 1.0);
    EXPECT_DOUBLE_EQ(dm.FromBaseQnt(ruby, 1), 5.0);
    Money in, out;
    // With a Null item type the out-price is the material's own 20.
    dm.GetTMCPrc(ruby, QVariant(), in, out);
    EXPECT_EQ(out, money("20"));

    // No scroll, the edit still pending with the typed name, and the filter still showing one row
    // prove the lookups read the reference data without touching tbTMC.
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(dm.tbTMC.State(), TDataSetState::dsEdit);
    EXPECT_EQ(dm.tbTMC.FieldByName(u"TMCNm"_s).AsString(), u"Золото 585"_s);
    EXPECT_EQ(dm.tbTMC.FetchAllAndCount(), 1);
}

TEST_F(DmRules, PricesFallBackFromTheItemTypeToTheMaterialAndWork)
{
    const int ruby = db.material(u"Рубин"_s, 2, 0.2, money("10"), money("20"));
    const int pearl = db.material(u"Жемчуг"_s, 2, 0.2);
    // The ruby has prices for item types 5 and 6; type 6 stores a Null in-price, which the cases
    // expect to read as zero and not to fall back to the material's 10.
    db.insert(u"PrcTMC"_s, {{u"TMC"_s, ruby}, {u"DvcTp"_s, 5}, {u"PrcIn"_s, money("11")}, {u"PrcOut"_s, money("22")}});
    db.insert(u"PrcTMC"_s, {{u"TMC"_s, ruby}, {u"DvcTp"_s, 6}, {u"PrcIn"_s, nullptr}, {u"PrcOut"_s, money("23")}});
    const int solder = db.work(u"Пайка"_s, u"П1"_s, 150.5);
    const int empty = db.insert(u"Wrk"_s, {{u"WrkNm"_s, "Без цены"}, {u"UpID"_s, 0}, {u"IsFld"_s, 0}});
    // These PrcWrk rows carry only an item type, no work, and are read only while WrkPrcOnWgh is
    // on.
    db.insert(u"PrcWrk"_s, {{u"DvcTp"_s, 5}, {u"Prc"_s, money("99")}});
    db.insert(u"PrcWrk"_s, {{u"DvcTp"_s, 6}, {u"Prc"_s, nullptr}});
    ASSERT_TRUE(dm.OpenDB());

    struct TMCCase
    {
        const char *name;
        int tmc;
        QVariant dvcTp;
        Money in, out;
    };
    const TMCCase tmcCases[] = {
        {"item type's price", ruby, 5, money("11"), money("22")},
        {"Null price of the type reads 0", ruby, 6, Money(), money("23")},
        {"other type: the material's own", ruby, 7, money("10"), money("20")},
        {"no type: the material's own", ruby, QVariant(), money("10"), money("20")},
        {"material without prices", pearl, 5, Money(), Money()},
        {"unknown material", 999, 5, Money(), Money()},
    };
    for (const TMCCase &c : tmcCases) {
        SCOPED_TRACE(c.name);
        // Both outputs start at 1 so that a case expecting Money() proves the call wrote zero
        // rather than leaving the value as it was.
        Money in = money("1"), out = money("1");
        dm.GetTMCPrc(c.tmc, c.dvcTp, in, out);
        EXPECT_EQ(in, c.in);
        EXPECT_EQ(out, c.out);
    }

    // With weight pricing off, the work's own price 150.5 is used; a work without a price and an
    // unknown id both give zero.
    EXPECT_EQ(dm.GetWrkPrc(solder, 5), money("150.5"));
    EXPECT_EQ(dm.GetWrkPrc(empty, 5), Money());
    EXPECT_EQ(dm.GetWrkPrc(999, 5), Money());
    // Once WrkPrcOnWgh is on, the work's own 150.5 is no longer used: the price comes from the
    // PrcWrk row of the item type, or from WrkPrcOnWghPrc where the type has no row.
    LiveCfg().WrkPrcOnWgh = true;
    LiveCfg().WrkPrcOnWghPrc = 12.5;
    EXPECT_EQ(dm.GetWrkPrc(solder, 5), money("99"));   // the type's price per gram
    EXPECT_EQ(dm.GetWrkPrc(solder, 6), Money());       // its Null price reads 0
    EXPECT_EQ(dm.GetWrkPrc(solder, 7), money("12.5")); // no row: the default per gram
}

TEST_F(DmRules, ServiceTaxRateComesFromItsTaxType)
{
    // The cases expect tax type 6 to give 20 percent and types 3, Null and the unknown 42 to give
    // 0, as does a service id with no row.
    const int vat20 = db.insert(u"ServTp"_s, {{u"Nm"_s, "Ремонт"}, {u"TaxTp"_s, 6}});
    const int noVat = db.insert(u"ServTp"_s, {{u"Nm"_s, "Чистка"}, {u"TaxTp"_s, 3}});
    const int none = db.insert(u"ServTp"_s, {{u"Nm"_s, "Прочее"}});
    const int unknownType = db.insert(u"ServTp"_s, {{u"Nm"_s, "Странное"}, {u"TaxTp"_s, 42}});
    ASSERT_TRUE(dm.OpenDB());
    EXPECT_EQ(dm.GetServTaxRate(vat20), 20);
    EXPECT_EQ(dm.GetServTaxRate(noVat), 0);
    EXPECT_EQ(dm.GetServTaxRate(none), 0);
    EXPECT_EQ(dm.GetServTaxRate(unknownType), 0);
    EXPECT_EQ(dm.GetServTaxRate(999), 0);
    // The amount is taken as including the tax: 120 at 20 percent holds 120 × 20 / 120 = 20 of
    // tax.
    EXPECT_EQ(TDM::TaxOfAmnt(money("120"), dm.GetServTaxRate(vat20)), money("20"));
}

TEST_F(DmRules, StatusRulesPerRecordType)
{
    const int ruby = db.material(u"Рубин"_s, 2, 0.2);
    const QDate issued(2024, 2, 1);
    const QDate today(2024, 3, 15);
    struct Line
    {
        // One material line's stored grams: IBQnt, BQnt, InArt, Rmd and Loss, in the order the
        // cases list them.
        double iBQnt, bQnt, inArt, rmd, loss;
    };
    struct Case
    {
        const char *name;
        int recTp, from, to;
        QDate oDt;
        Line line;
        QDate wantODt;
        Line want;
    };
    // Each case gives a record type, a status change and a material line before and after. Card
    // sold: InArt becomes 5.3, Loss 8 and BQnt 5.3 × 1.08 = 5.724, stored as 5.72. Card handed
    // over: IBQnt and BQnt both become InArt 10 × 1.08 = 10.8 and Rmd clears. Back to new: IBQnt
    // takes InArt 10, BQnt and InArt clear, Loss stays.
    const Case cases[] = {
        {"receipt issued gets today", rtRcpt, 2, 4, {}, {5, 5, 5, 0, 0}, today, {5, 5, 5, 0, 0}},
        {"receipt issued keeps its date", rtRcpt, 2, 4, issued, {5, 5, 5, 0, 0}, issued, {5, 5, 5, 0, 0}},
        {"receipt reopened loses the date", rtRcpt, 4, 2, issued, {5, 5, 5, 0, 0}, {}, {5, 5, 5, 0, 0}},
        {"card sold: loss 8, grams into the item", rtCard, 1, 6, {}, {5.3, 0, 0, 0, 0}, today, {5.3, 5.72, 5.3, 0, 8}},
        {"card handed over: issued grams become IBQnt",
         rtCard,
         1,
         5,
         {},
         {12, 11, 10, 1, 0},
         today,
         {10.8, 10.8, 10, 0, 8}},
        {"card back to new: grams back to IBQnt", rtCard, 5, 1, issued, {9, 10.8, 10, 0, 8}, {}, {10, 0, 0, 0, 8}},
        {"card in another status: lines untouched", rtCard, 1, 3, {}, {9, 10.8, 10, 0, 8}, {}, {9, 10.8, 10, 0, 8}},
        {"write-off sold balances by the plain modes",
         rtPrtOut,
         1,
         6,
         {},
         {5.3, 0, 0, 0, 0},
         today,
         {5.3, 5.72, 5.3, 0, 8}},
        {"batch receipt reset", rtPrtIn, 2, 1, issued, {5, 5, 4, 1, 0}, {}, {5, 0, 0, 0, 0}},
        {"batch receipt in another status", rtPrtIn, 1, 2, {}, {5, 5, 4, 1, 0}, {}, {5, 5, 4, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own item and line, all with the same number, so cases cannot disturb
        // each other's rows.
        const int item = db.item(ItemRow{.recTp = c.recTp, .lSts = c.from, .n = u"24-0001"_s, .oDt = c.oDt});
        const int line = matLine(item, ruby,
                                 {{u"IBQnt"_s, c.line.iBQnt},
                                  {u"BQnt"_s, c.line.bQnt},
                                  {u"InArt"_s, c.line.inArt},
                                  {u"Rmd"_s, c.line.rmd},
                                  {u"Loss"_s, c.line.loss}});
        // Reopening makes qrLst read the item just inserted; clearing the calls leaves only what
        // SetSts asks of the main window.
        dm.CloseDB();
        ASSERT_TRUE(dm.OpenDB());
        ASSERT_TRUE(dm.qrLst.Locate(u"DvcID"_s, item));
        main.calls.clear();

        dm.SetSts(c.to);

        EXPECT_EQ(stored(u"Dvc"_s, u"LSts"_s, u"DvcID"_s, item).toInt64(), c.to);
        const OleVariant oDt = stored(u"Dvc"_s, u"ODt"_s, u"DvcID"_s, item);
        // A valid wanted date is compared with the stored OLE date; an invalid one means ODt must
        // be Null.
        if (c.wantODt.isValid())
            EXPECT_EQ(oledate::toDate(oDt.realValue()), c.wantODt);
        else
            EXPECT_TRUE(oDt.isNull());
        const auto column = [&](const char *name) {
            return stored(u"TMCMv"_s, QString::fromLatin1(name), u"TMCMvID"_s, line).toDouble();
        };
        // The 1e-9 tolerance absorbs only the error of stored doubles, so 5.724 against the wanted
        // 5.72 still fails and the rounding is checked.
        EXPECT_NEAR(column("IBQnt"), c.want.iBQnt, 1e-9);
        EXPECT_NEAR(column("BQnt"), c.want.bQnt, 1e-9);
        EXPECT_NEAR(column("InArt"), c.want.inArt, 1e-9);
        EXPECT_NEAR(column("Rmd"), c.want.rmd, 1e-9);
        EXPECT_NEAR(column("Loss"), c.want.loss, 1e-9);
        // The details are closed again as they were, and the card's controls followed the status.
        EXPECT_FALSE(dm.qrDvc_TMCMv.Active());
        EXPECT_TRUE(main.calls.contains(u"UpdDtlsCtrls"_s));
    }
}

TEST_F(DmRules, SetStsIgnoresIdsOutsideOneToSix)
{
    const int item = db.item(ItemRow{.lSts = 2, .n = u"24-0001"_s});
    ASSERT_TRUE(dm.OpenDB());
    // -1, 0 and 7 each leave LSts at 2 and qrLst browsing, so no edit is begun and left open for
    // an id out of range.
    for (int sts : {-1, 0, 7}) {
        SCOPED_TRACE(sts);
        dm.SetSts(sts);
        EXPECT_EQ(stored(u"Dvc"_s, u"LSts"_s, u"DvcID"_s, item).toInt64(), 2);
        EXPECT_EQ(dm.qrLst.State(), TDataSetState::dsBrowse);
    }
}

TEST_F(DmRules, LinePassRefreshesTotalsOnceAndWritesTheWeightPriceIntoWorkLines)
{
    const int gold = db.material(u"Золото"_s, 1, 1.0);
    const int solder = db.work(u"Пайка"_s, u"П1"_s, 100);
    const int item = db.item(ItemRow{.recTp = rtCard, .lSts = 1, .n = u"24-0001"_s});
    matLine(item, gold, {{u"IBQnt"_s, 2.0}, {u"InArt"_s, 2.0}});
    matLine(item, gold, {{u"IBQnt"_s, 3.0}, {u"InArt"_s, 3.0}});
    const int w1 = wrkLine(item, solder, {{u"Qnt"_s, 1.0}, {u"Prc"_s, money("100")}});
    const int w2 = wrkLine(item, solder, {{u"Qnt"_s, 5.0}, {u"Prc"_s, money("12")}});
    LiveCfg().WrkPrcOnWgh = true;
    // The main window's weight quantity and price are what the pass writes into work lines: w1
    // goes from 1 at 100 to 5 at 12, while w2 already holds 5 at 12.
    main.WghWrkQnt = money("5");
    main.WghWrkPrc = money("12");
    openItem(item);
    // The work lines are left on the last row and the material lines on the first, so the test can
    // check that the pass puts both back.
    dm.qrDvc_Wrk.Last();

    dm.qrLst.Edit();
    dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(5);

    // The pass posts several lines but refreshes the title only once.
    EXPECT_EQ(main.calls.count(u"UpdTtl"_s), 1);
    EXPECT_FALSE(main.WrkPrcDirty); // the weight price was written after the pass
    EXPECT_EQ(stored(u"DvcWrk"_s, u"Qnt"_s, u"DvcWrkID"_s, w1).toDouble(), 5.0);
    EXPECT_EQ(stored(u"DvcWrk"_s, u"Prc"_s, u"DvcWrkID"_s, w1).toMoney(), money("12"));
    EXPECT_EQ(stored(u"DvcWrk"_s, u"Qnt"_s, u"DvcWrkID"_s, w2).toDouble(), 5.0);
    EXPECT_EQ(dm.qrDvc_Wrk.FieldByName(u"DvcWrkID"_s).AsInteger(), w2); // position kept
    EXPECT_EQ(dm.qrDvc_TMCMv.RecNo(), 1);
    EXPECT_EQ(dm.qrLst.State(), TDataSetState::dsEdit); // the status field's rules leave the post to the card
}

TEST_F(DmRules, StatusBoxSenderPostsTheList)
{
    const int item = db.item(ItemRow{.lSts = 2, .n = u"24-0001"_s});
    openItem(item);
    // With the status box marked as the writer, setting LSts posts qrLst at once, and the change
    // from 2 to 4 also stores a date, as for the issued receipt case.
    main.stsBoxWriting = true;
    dm.qrLst.Edit();
    dm.qrLst.FieldByName(u"LSts"_s).SetAsInteger(4);
    EXPECT_EQ(dm.qrLst.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(stored(u"Dvc"_s, u"LSts"_s, u"DvcID"_s, item).toInt64(), 4);
    EXPECT_FALSE(stored(u"Dvc"_s, u"ODt"_s, u"DvcID"_s, item).isNull());
}

TEST_F(DmRules, RecordTypeBoxDecidesTheRules)
{
    const int gold = db.material(u"Золото"_s, 1, 1.0);
    const int item = db.item(ItemRow{.recTp = rtRcpt, .lSts = 1, .n = u"24-0001"_s});
    const int line = matLine(item, gold, {{u"BQnt"_s, 4.0}, {u"InArt"_s, 4.0}});
    openItem(item);
    // The rules take the record type from the box, not from the stored rtRcpt, so the line's BQnt
    // is cleared as for a batch receipt.
    main.recTpBox = rtPrtIn; // the user is turning the receipt into a batch receipt
    dm.ApplyStsRules(TDM::TStsSender::RecTpBox);
    EXPECT_EQ(stored(u"TMCMv"_s, u"BQnt"_s, u"TMCMvID"_s, line).toDouble(), 0.0);

    main.calls.clear();
    // Rules applied for any other sender ask nothing of the main window.
    dm.ApplyStsRules(TDM::TStsSender::Other);
    EXPECT_TRUE(main.calls.isEmpty());
}

TEST_F(DmRules, SetWrkQntPrcWritesOnlyWhatIsGivenAndDiffers)
{
    const int solder = db.work(u"Пайка"_s, u"П1"_s, 100);
    const int item = db.item(ItemRow{.n = u"24-0001"_s});
    // w1 starts at quantity 2 and price 100, w2 with no quantity at price 50.
    const int w1 = wrkLine(item, solder, {{u"Qnt"_s, 2.0}, {u"Prc"_s, money("100")}});
    const int w2 = wrkLine(item, solder, {{u"Prc"_s, money("50")}});
    openItem(item);
    main.WrkPrcDirty = true;
    int posts = 0;
    dm.qrDvc_Wrk.AfterPost = [&](dataset::TDataSet &) { ++posts; };

    // A quantity alone posts only w2, whose quantity differs; its price stays 50, and the work
    // price is no longer marked dirty.
    dm.SetWrkQntPrc(money("2"), std::nullopt);
    EXPECT_EQ(posts, 1); // the first line already has quantity 2
    EXPECT_EQ(stored(u"DvcWrk"_s, u"Qnt"_s, u"DvcWrkID"_s, w2).toDouble(), 2.0);
    EXPECT_EQ(stored(u"DvcWrk"_s, u"Prc"_s, u"DvcWrkID"_s, w2).toMoney(), money("50"));
    EXPECT_FALSE(main.WrkPrcDirty);

    // A price alone differs on both lines, so two more posts make 3 in all, and w1 keeps its
    // quantity 2.
    dm.SetWrkQntPrc(std::nullopt, money("75.5"));
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(stored(u"DvcWrk"_s, u"Prc"_s, u"DvcWrkID"_s, w1).toMoney(), money("75.5"));
    EXPECT_EQ(stored(u"DvcWrk"_s, u"Qnt"_s, u"DvcWrkID"_s, w1).toDouble(), 2.0);
}

TEST_F(DmRules, PostAllSavesTheCardThroughTheMainWindowThenTheCashDesk)
{
    ASSERT_TRUE(dm.OpenDB());
    dm.qrCshAll.Open();
    dm.qrCshAll.Append();
    dm.qrCshAll.FieldByName(u"Amt"_s).SetAsCurrency(money("100"));
    // DtlsPostOnHide is set false first so the check below shows that PostAll turns it back on.
    main.DtlsPostOnHide = false;
    main.calls.clear();

    // PostAll asks the main window to post the card's details and then posts the pending cash row,
    // which lands in Csh.
    dm.PostAll();

    EXPECT_TRUE(main.DtlsPostOnHide);
    EXPECT_EQ(main.calls, QStringList{u"PostDtls"_s});
    EXPECT_EQ(dm.qrCshAll.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(db.scalar(u"SELECT Count(*) FROM Csh"_s).toInt64(), 1);
}
