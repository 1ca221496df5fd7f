/*
 * Tests of the report data module, run end to end on the fixture database. Each test first writes
 * rows through the fixture's db helpers and then calls dm.OpenDB. Tests that add rows after
 * opening close and reopen the database, because the reference tables are read only at opening. A
 * report is run through rdm->ShowRpt with a condition from cnd. The checks read the fixture's
 * shown titles, its prepared pages, the texts of named items, the PDF text, or the module's
 * datasets and totals directly.
 */
#include "printing/curr2str.h"
#include "rdmfixture.h"

#include "core/demodata.h"

#include "platform/base/dberror.h"
#include "platform/report/painter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Folder ids as the fixture seeds them; they are passed as the material's class folder.
constexpr int kMetals = 1; // class folders of the fixture: 1 metals, 2 stones
constexpr int kStones = 2;

} // namespace

class RdmTest : public RdmFixture
{
protected:
    /// A receipt of "Петров П.П." with a gold line, a stone line and two works.
    int receipt(bool issued = false)
    {
        // When issued, the receipt gets an issue date of 10 March. Otherwise the date stays null,
        // and the receipt then hides work prices.
        const int dvc = db.item(ItemRow{.n = u"000123"_s,
                                        .clntNm = u"Петров П.П."_s,
                                        .clntTel = u"+7 900 1234567"_s,
                                        .dvcNm = u"Кольцо золотое"_s,
                                        .oDt = issued ? QDate(2025, 3, 10) : QDate()});
        // The gold carries a fineness of 0.585. The stone is given none.
        const int gold = db.material(u"Золото 585"_s, kMetals, 0.585);
        const int stone = db.material(u"Фианит"_s, kStones);
        // The gold line has equal quantities before and after, so it adds no money. The receipt
        // total comes only from the works: 1200 + 350.50 = 1550.50. That is the amount in words
        // the tests expect.
        matLine(dvc, gold,
                {{u"IBQnt"_s, 3.0}, {u"BQnt"_s, 3.0}, {u"InArt"_s, 3.0}, {u"PrcIn"_s, 2000.0}, {u"PrcOut"_s, 3000.0}});
        matLine(dvc, stone, {{u"IBQnt"_s, 0.2}, {u"BQnt"_s, 0.2}, {u"InArt"_s, 0.2}});
        wrkLine(dvc, db.work(u"Пайка шинки"_s, u"Р-01"_s), {{u"Prc"_s, Money::fromUnits(1200)}, {u"Qnt"_s, 1.0}});
        // The raw value is in ten-thousandths of a unit, so 3505000 is 350.50.
        wrkLine(dvc, db.work(u"Полировка"_s, u"Р-02"_s), {{u"Prc"_s, Money::fromRaw(3505000)}, {u"Qnt"_s, 1.0}});
        return dvc;
    }
};

TEST_F(RdmTest, ClientsReportEndToEnd)
{
    // Two clients joined in January and one in March, so the monthly counts are 2 and 1.
    db.client(u"Иванов"_s, QDate(2025, 1, 15));
    db.client(u"Сидоров"_s, QDate(2025, 1, 20));
    db.client(u"Кузнецов"_s, QDate(2025, 3, 2));
    ASSERT_TRUE(dm.OpenDB());
    rdm->ShowRpt(cnd(riRpt3));
    ASSERT_EQ(shown, QStringList{u"3. Клиенты в справочнике"_s});
    EXPECT_EQ(itemTexts(u"mCnt"_s), (QStringList{u"2"_s, u"1"_s}));
    EXPECT_EQ(itemTexts(u"mSum"_s), QStringList{u"3"_s}); // the workshop's own row is not counted
    const QString text = pdfText();
    EXPECT_TRUE(text.contains(u"Клиенты в справочнике"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"2025"_s)) << text.toStdString();
    // Between reports nothing stays loaded, open or bound.
    EXPECT_EQ(rdm->lrp.PageCount(), 0);
    // After the report its query is closed and the dataset component is unbound.
    EXPECT_FALSE(rdm->qrRpt3.Active());
    EXPECT_EQ(rdm->frDBDS.DataSet, nullptr);
}

TEST_F(RdmTest, ReceiptPdfCarriesClientNumberAndAmountInWords)
{
    const int dvc = receipt(true);
    ASSERT_TRUE(dm.OpenDB());
    rdm->ShowRpt(cnd(riRpt1, dvc));
    // The issued receipt prints two pages, and the PDF is searched for the client, number, item,
    // material, work, amount in words and firm name.
    ASSERT_EQ(pages.size(), 2u); // the receipt and its issue page
    const QString text = pdfText();
    for (const QString &want : {u"Петров П.П."_s, u"000123"_s, u"Кольцо золотое"_s, u"Золото 585"_s, u"Пайка шинки"_s,
                                u"Одна тысяча пятьсот пятьдесят рублей 50 копеек"_s, u"Наша организация"_s}) {
        SCOPED_TRACE(want.toStdString());
        EXPECT_TRUE(text.contains(want)) << text.toStdString();
    }
    // Five material rows and seven work rows, fillers included.
    EXPECT_EQ(itemTexts(u"mMatD1"_s).size(), 5);
    EXPECT_EQ(itemTexts(u"mWrkD2"_s),
              (QStringList{u"Пайка шинки"_s, u"Полировка"_s, u"-//-"_s, u"-//-"_s, u"-//-"_s, u"-//-"_s, u"-//-"_s}));
    // After the report the receipt buffer is either closed or empty.
    EXPECT_FALSE(rdm->bdsRpt1_1.Active() && rdm->bdsRpt1_1.FetchAllAndCount() > 0);
}

// A demo receipt of 3,75 g of gold 585 prints the fineness with all its digits and the pure gold from it.
TEST_F(RdmTest, DemoReceiptPrintsTheFinenessAndPureMetalWhole)
{
    fillDemoData(db.conn());
    // Picks the lowest demo item of record type 1 that has an AU585 line of 3.75 g.
    const qint64 dvc = db.scalar(u"SELECT Min(Dvc.DvcID) FROM (Dvc INNER JOIN TMCDoc ON TMCDoc.Dvc = Dvc.DvcID) "
                                 u"INNER JOIN TMCMv ON TMCMv.TMCDoc = TMCDoc.TMCDocID "
                                 u"WHERE Dvc.RecTp = 1 AND TMCMv.TMC = (SELECT TMCID FROM TMC WHERE TMCArt = 'AU585') "
                                 u"AND TMCMv.IBQnt = 3.75"_s)
                           .toInt64();
    ASSERT_GT(dvc, 0);
    ASSERT_TRUE(dm.OpenDB());
    rdm->ShowRpt(cnd(riRpt1, int(dvc)));
    // The fineness keeps all three digits, with a comma as separator. The pure metal is 3.75 ×
    // 0.585 = 2.19375, printed as "2,19".
    EXPECT_EQ(itemTexts(u"mMatD2"_s).value(0), u"0,585"_s);
    EXPECT_EQ(itemTexts(u"mMatD7"_s).value(0), u"2,19"_s);
}

TEST_F(RdmTest, WorkOrdersPrintPricesAndTheirOwnTemplates)
{
    const int dvc = receipt(false);
    ASSERT_TRUE(dm.OpenDB());
    rdm->ShowRpt(cnd(riRpt1, dvc));
    // The receipt is not issued, so its price cell is empty.
    EXPECT_EQ(itemTexts(u"mWrkD4"_s).value(0), u""); // not issued: the receipt hides prices
    for (const int item : {riRpt5, riRpt10}) {
        SCOPED_TRACE(item);
        rdm->ShowRpt(cnd(item, dvc));
        // Work orders riRpt5 and riRpt10 print the price even when not issued. Thousands are
        // grouped with a no-break space. Each shows six work rows, fillers included.
        EXPECT_EQ(itemTexts(u"mWrkD4"_s).value(0), u"1\u00a0200,00");
        EXPECT_EQ(itemTexts(u"mWrkD2"_s).size(), 6);
        const QString text = pdfText();
        EXPECT_TRUE(text.contains(item == riRpt10 ? u"КВИТАНЦИЯ - НАРЯД-ЗАКАЗ"_s : u"НАРЯД-ЗАКАЗ № 000123"_s))
            << text.toStdString();
        EXPECT_TRUE(text.contains(u"Петров П.П."_s));
        EXPECT_TRUE(text.contains(u"Одна тысяча пятьсот пятьдесят рублей 50 копеек"_s)) << text.toStdString();
    }
}

TEST_F(RdmTest, WorkOrderOverflowStartsTheSecondPartOnANewPage)
{
    // Five materials with six works still fit on one page. Six materials or seven works set
    // Rpt5Overflow, and the second part's header m2Hdr then moves to page 2.
    struct Case
    {
        const char *name;
        int materials;
        int works;
        bool overflow;
    };
    const Case cases[] = {
        {"five and six fit", 5, 6, false}, {"six materials", 6, 1, true}, {"seven works", 1, 7, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int dvc = db.item(ItemRow{.n = u"7"_s});
        const int gold = db.material(u"Серебро"_s, kMetals, 0.925);
        for (int i = 0; i < c.materials; ++i)
            matLine(dvc, gold, {{u"IBQnt"_s, 1.0}});
        const int wrk = db.work(u"Работа"_s, u"1"_s);
        for (int i = 0; i < c.works; ++i)
            wrkLine(dvc, wrk, {{u"Prc"_s, Money::fromUnits(10)}, {u"Qnt"_s, 1.0}});
        dm.CloseDB(); // the reference tables are read at opening
        ASSERT_TRUE(dm.OpenDB());
        rdm->ShowRpt(cnd(riRpt5, dvc));
        EXPECT_EQ(rdm->Rpt5Overflow, c.overflow);
        // Holds the last page that carries m2Hdr. If the header is missing it stays 0, which fails
        // both expectations.
        int pageOf2Hdr = 0;
        for (size_t p = 0; p < pages.size(); ++p)
            for (const auto &item : pages[p].Items)
                if (item.Name == u"m2Hdr"_s)
                    pageOf2Hdr = int(p) + 1;
        EXPECT_EQ(pageOf2Hdr, c.overflow ? 2 : 1);
    }
}

TEST_F(RdmTest, ReceiptNumbersFromTheLines)
{
    struct Case
    {
        const char *name;
        int pieces;
        std::vector<std::pair<QString, SqlArg>> line;
        double IBQnt, BQnt, MLoss, MRmd, MInArt;
        qint64 totalMRmd, totalMAdd;
    };
    // Case 1: 2.004 and 1.996 g are each rounded per piece before being multiplied by 3 pieces,
    // giving 6 and 6. Their difference 0.008 rounds to 0.01 and becomes 0.03. Case 2: the 0.5 g
    // loss, credited at purchase price 100, gives TotalMRmd −50 (raw −500000). Case 3: 2 g of the
    // workshop's metal at sale price 150 gives TotalMAdd 300 (raw 3000000).
    const Case cases[] = {
        {"three pieces round each before multiplying",
         3,
         {{u"IBQnt"_s, 2.004}, {u"BQnt"_s, 2.004}, {u"InArt"_s, 1.996}, {u"Loss"_s, 0.0}},
         6,
         6,
         0,
         0.03,
         6,
         0,
         0},
        {"loss of half a gram, credited at the purchase price",
         1,
         {{u"IBQnt"_s, 10.0}, {u"BQnt"_s, 9.5}, {u"InArt"_s, 8.0}, {u"Loss"_s, 6.25}, {u"PrcIn"_s, 100.0}},
         10,
         8,
         0.5,
         1,
         8,
         -500000,
         0},
        {"workshop's metal, charged at the sale price",
         1,
         {{u"IBQnt"_s, 10.0}, {u"BQnt"_s, 12.0}, {u"InArt"_s, 12.0}, {u"Loss"_s, 0.0}, {u"PrcOut"_s, 150.0}},
         10,
         12,
         0,
         0,
         12,
         0,
         3000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ItemRow row{.n = u"1"_s, .prtQnt = c.pieces};
        const int dvc = db.item(row);
        matLine(dvc, db.material(u"Золото"_s, kMetals, 0.5855), c.line);
        dm.CloseDB(); // the reference tables are read at opening
        ASSERT_TRUE(dm.OpenDB());
        ASSERT_TRUE(rdm->PrepareRcptData(false, dvc));
        auto &t = rdm->bdsRpt1_1;
        ASSERT_EQ(t.FetchAllAndCount(), 1);
        const auto f = [&](const char *n) { return t.FieldByName(QLatin1String(n)).AsFloat(); };
        EXPECT_DOUBLE_EQ(f("IBQnt"), c.IBQnt);
        EXPECT_DOUBLE_EQ(f("BQnt"), c.BQnt);
        EXPECT_DOUBLE_EQ(f("MLoss"), c.MLoss);
        EXPECT_DOUBLE_EQ(f("MRmd"), c.MRmd);
        EXPECT_DOUBLE_EQ(f("MInArt"), c.MInArt);
        // The fineness 0.5855 rounds half to even at three decimals, giving 0.586.
        EXPECT_DOUBLE_EQ(f("Cont"), 0.586); // the ratio to three decimals, half to even
        EXPECT_EQ(t.FieldByName(u"TMCCls"_s).AsInteger(), 3);
        TRcptTotals totals;
        ASSERT_TRUE(rdm->CalcRcptTotals(false, totals));
        EXPECT_EQ(totals.TotalMRmd.raw(), c.totalMRmd);
        EXPECT_EQ(totals.TotalMAdd.raw(), c.totalMAdd);
        // Clears the buffers so the next case starts from an empty receipt.
        rdm->ClearRcptData();
    }
    // With no receipt prepared, CalcRcptTotals fails and leaves the struct it was given as it was.
    TRcptTotals untouched{.TotalAmnt = Money::fromUnits(7)};
    EXPECT_FALSE(rdm->CalcRcptTotals(false, untouched));
    EXPECT_EQ(untouched.TotalAmnt, Money::fromUnits(7));
}

TEST_F(RdmTest, ZeroPricedWorksAreLeftOutWhenTheSettingAsks)
{
    const int dvc = db.item(ItemRow{.n = u"1"_s, .oDt = QDate(2025, 3, 4)});
    const int wrk = db.work(u"Осмотр"_s, u"0"_s);
    // Two work lines: one priced at zero, and one at 100 × 2.
    wrkLine(dvc, wrk, {{u"Prc"_s, Money()}, {u"Qnt"_s, 1.0}});
    wrkLine(dvc, wrk, {{u"Prc"_s, Money::fromUnits(100)}, {u"Qnt"_s, 2.0}});
    ASSERT_TRUE(dm.OpenDB());
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip);
        TRptCnd c = cnd(riRpt1, dvc);
        c.NotShowZeroWrk = skip;
        rdm->SetCnd(c);
        ASSERT_TRUE(rdm->PrepareRcptData(true, dvc));
        // The setting removes only the zero-priced row. The total is 200 either way, since the
        // removed row adds nothing.
        EXPECT_EQ(rdm->bdsRpt1_2.FetchAllAndCount(), skip ? 1 : 2);
        TRcptTotals t;
        ASSERT_TRUE(rdm->CalcRcptTotals(false, t));
        EXPECT_EQ(t.TotalAmnt, Money::fromUnits(200));
    }
}

TEST_F(RdmTest, PrintModeDropsBlankOrContentByTag)
{
    const int dvc = receipt(true);
    ASSERT_TRUE(dm.OpenDB());
    QDir().mkpath(AppPaths::wrkImgDir());
    QImage sketch(40, 30, QImage::Format_RGB32);
    sketch.fill(Qt::red);
    // The sketch of the first work marked for a photo.
    db.exec(u"UPDATE DvcWrk SET Foto = True"_s);
    const qint64 wrkId = db.scalar(u"SELECT Min(Wrk) FROM DvcWrk"_s).toInt64();
    ASSERT_TRUE(sketch.save(AppPaths::wrkImgDir() + u"/%1.jpg"_s.arg(wrkId)));
    // Returns the first item of that name on the page. If none exists it returns a default item,
    // which reads as empty text, no frame and no picture.
    const auto item = [&](const QString &name, size_t page = 0) {
        for (const auto &i : pages.at(page).Items)
            if (i.Name == name)
                return i;
        return report::TfrPreparedItem{};
    };
    struct Case
    {
        const char *name;
        int mode;
        bool blankText, blankFrame, content;
    };
    // Mode 0 prints content only, onto a pre-printed blank. Mode 1 prints the blank only. Mode 2
    // prints both.
    const Case cases[] = {
        {"on a pre-printed blank", 0, false, false, true},
        {"blank only", 1, true, true, false},
        {"blank and content", 2, true, true, true},
    };
    const QString words = u"Одна тысяча пятьсот пятьдесят рублей 50 копеек"_s;
    // Running the modes forwards and then backwards, each on a fresh module, shows that no result
    // depends on the mode run before it.
    for (const bool reversed : {false, true}) {
        for (size_t k = 0; k < std::size(cases); ++k) {
            const Case &c = cases[reversed ? std::size(cases) - 1 - k : k];
            SCOPED_TRACE(c.name);
            rdm = std::make_unique<TRDM>(dm); // a fresh report: nothing of another run to lean on
            TRptCnd rc = cnd(riRpt1, dvc);
            rc.PrnMode = c.mode;
            rdm->ShowRpt(rc);
            ASSERT_EQ(pages.size(), 2u);
            // The blank: captions, the table's head, underlines, sketch and signature frames.
            for (const char *label : {"mMatH1", "lbClnt", "lbAmnt", "lbDocTitle", "mForm", "mFirmNm"})
                EXPECT_EQ(!item(QLatin1String(label)).Text.isEmpty(), c.blankText) << label;
            for (const char *framed : {"mMatH1", "mClnt", "mDocN", "frSkth1", "lnSgn1"})
                EXPECT_EQ(item(QLatin1String(framed)).Frame != 0, c.blankFrame) << framed;
            EXPECT_EQ(item(u"lbP2Clnt"_s, 1).Text.isEmpty(), !c.blankText);
            EXPECT_EQ(item(u"frSkth2"_s, 1).Frame != 0, c.blankFrame);
            // The content: the order's own values and its totals, on both pages.
            EXPECT_EQ(item(u"mClnt"_s).Text, c.content ? u"Петров П.П."_s : QString());
            EXPECT_EQ(item(u"mDocN"_s).Text, c.content ? u"000123"_s : QString());
            EXPECT_EQ(item(u"mWords"_s).Text, c.content ? words : QString());
            EXPECT_EQ(item(u"mP2Clnt"_s, 1).Text, c.content ? u"Петров П.П."_s : QString());
            EXPECT_EQ(!item(u"picSkth1"_s).Picture.isNull(), c.content);
        }
    }
}

TEST_F(RdmTest, ReceiptShowsOnlyItsOwnTotalsAfterAnotherOne)
{
    const int first = receipt(true);
    const int second = db.item(ItemRow{.n = u"000124"_s, .clntNm = u"Сидоров"_s, .oDt = QDate(2025, 3, 10)});
    wrkLine(second, db.work(u"Чистка"_s, u"Р-03"_s), {{u"Prc"_s, Money::fromUnits(7)}, {u"Qnt"_s, 1.0}});
    ASSERT_TRUE(dm.OpenDB());
    // Mode 2 and mode 0 are both checked. In each, receipt two follows receipt one and must show
    // only its own 7,00, with no report variables left over.
    for (const int mode : {2, 0}) {
        SCOPED_TRACE(mode);
        TRptCnd a = cnd(riRpt1, first);
        a.PrnMode = mode;
        rdm->ShowRpt(a);
        TRptCnd b = cnd(riRpt1, second);
        b.PrnMode = mode;
        rdm->ShowRpt(b);
        EXPECT_EQ(itemTexts(u"mWords"_s), QStringList{u"Семь рублей 00 копеек"_s});
        EXPECT_EQ(itemTexts(u"mAmnt"_s), QStringList{u"7,00"_s});
        EXPECT_TRUE(rdm->lrp.Variables.isEmpty());
    }
}

TEST_F(RdmTest, ReceiptIssuePageCarriesTheSheetFooterToo)
{
    const int dvc = receipt(true);
    ASSERT_TRUE(dm.OpenDB());
    rdm->ShowRpt(cnd(riRpt1, dvc));
    ASSERT_EQ(pages.size(), 2u);
    // The issue page repeats the sheet footer, numbered "2 из 2".
    EXPECT_EQ(itemTexts(u"mPage"_s),
              (QStringList{u"Квитанция № 000123   лист 1 из 2"_s, u"Квитанция № 000123   лист 2 из 2"_s}));
}

TEST_F(RdmTest, LongTextsOnTheFormsLoseNoWord)
{
    const QString client = u"Общество с ограниченной ответственностью «Ювелирный дом Константинопольского и "
                           "сыновья», в лице генерального директора Преображенского Александра Вячеславовича"_s;
    const QString phone = u"+7 (495) 123-45-67 доб. 12345, моб. +7 (916) 765-43-21, спросить бухгалтера"_s;
    const QString device = u"Кольцо обручальное комбинированное из белого и красного золота с бриллиантовой "
                           "дорожкой и гравировкой по внутренней стороне шинки"_s;
    const QString workName = u"Изготовление восковой модели по эскизу заказчика с последующей отливкой, "
                             "закрепкой камней и родированием"_s;
    const QString content = u"Закрепка центрального камня в шесть крапанов, восстановление утраченной "
                            "гравировки, полировка до зеркального блеска"_s;
    const int dvc = db.item(
        ItemRow{.n = u"000777"_s, .clntNm = client, .clntTel = phone, .dvcNm = device, .oDt = QDate(2025, 3, 10)});
    const int gold = db.material(u"Золото 585 пробы красное лом ювелирных изделий с примесями"_s, kMetals, 0.585);
    // Long names and large numbers are used so that boxes must shrink or grow without cutting
    // text.
    matLine(dvc, gold, {{u"IBQnt"_s, 1234.56}, {u"BQnt"_s, 1234.56}, {u"InArt"_s, 1200.0}, {u"PrcIn"_s, 987654.32}});
    const int wrk = db.work(workName, u"АРТ-2025-000123-ЮВ"_s);
    wrkLine(dvc, wrk, {{u"Prc"_s, Money::fromUnits(98765432)}, {u"Qnt"_s, 1.0}, {u"Cntnt"_s, content}});
    ASSERT_TRUE(dm.OpenDB());
    for (const int item : {riRpt1, riRpt5, riRpt10}) {
        SCOPED_TRACE(item);
        rdm->ShowRpt(cnd(item, dvc));
        // Every text fits its box as set (shrunk or grown), so nothing is cut at its edges...
        for (const auto &page : pages)
            for (const auto &i : page.Items) {
                if (i.Kind != report::TfrItemKind::Text || i.Text.isEmpty())
                    continue;
                const QSizeF need = report::textSizeMm(report::itemFont(i.FontName, i.FontSize, i.Bold, i.Italic),
                                                       i.Text, i.Rect.width(),
                                                       i.Align | (i.WordWrap ? Qt::TextWordWrap : 0));
                // Allows 0.01 mm for measuring rounding. The measured size uses the item's own
                // font, width, alignment and wrapping.
                EXPECT_LE(need.height(), i.Rect.height() + 0.01) << i.Name.toStdString();
                EXPECT_LE(need.width(), i.Rect.width() + 0.01) << i.Name.toStdString();
            }
        // ...and a reader of the PDF finds every word of the long values.
        const QString text = pdfText().simplified();
        for (const QString &value : {client, phone, device, workName, content})
            for (const QString &word : value.split(u' ', Qt::SkipEmptyParts)) {
                EXPECT_TRUE(text.contains(word)) << word.toStdString();
            }
        // The large amount may be grouped with either plain or no-break spaces in the PDF text.
        EXPECT_TRUE(text.contains(u"98 765 432,00"_s) || text.contains(u"98\u00a0765\u00a0432,00"_s));
    }
}

TEST_F(RdmTest, VariablesAndFunctions)
{
    TRptCnd c = cnd(riRpt2);
    c.FDt = QDate(2025, 3, 31);
    c.LDt = QDate(2025, 5, 1);
    c.TMCCls = 0;
    c.Rpt12Sts = QStringList{u"Принят"_s, u"Готов"_s};
    rdm->SetCnd(c);
    QVariant v;
    ASSERT_TRUE(rdm->lrpGetValue(u"vNDt"_s, v));
    // With FDt set to 31 March, vNDt is the next day (1 April) and vPDt the day before (30 March).
    EXPECT_EQ(v.toDateTime().date(), QDate(2025, 4, 1));
    ASSERT_TRUE(rdm->lrpGetValue(u"vPDt"_s, v));
    EXPECT_EQ(v.toDateTime().date(), QDate(2025, 3, 30));
    ASSERT_TRUE(rdm->lrpGetValue(u"vTMCCls"_s, v));
    EXPECT_EQ(v.toInt(), 0);
    ASSERT_TRUE(rdm->lrpGetValue(u"vRpt12Sts"_s, v));
    // The status list is joined with ", ". An empty list gives an empty string.
    EXPECT_EQ(v.toString(), u"Принят, Готов");
    c.Rpt12Sts.clear();
    rdm->SetCnd(c);
    ASSERT_TRUE(rdm->lrpGetValue(u"vRpt12Sts"_s, v));
    EXPECT_EQ(v.toString(), u"");
    EXPECT_FALSE(rdm->lrpGetValue(u"vtmccls"_s, v)); // names are compared exactly

    // MONEYTOSTR drops the sign: −2 is written as "Два рубля 00 копеек". The smallest qint64 raw
    // value is also converted, without failing.
    ASSERT_TRUE(rdm->lrpUserFunction(u"MONEYTOSTR"_s, {QVariant::fromValue(Money::fromUnits(-2))}, v));
    EXPECT_EQ(v.toString(), u"Два рубля 00 копеек");
    ASSERT_TRUE(rdm->lrpUserFunction(u"MONEYTOSTR"_s,
                                     {QVariant::fromValue(Money::fromRaw(std::numeric_limits<qint64>::min()))}, v));
    EXPECT_TRUE(v.toString().startsWith(u"Девятьсот двадцать два триллиона"_s));
    struct Round
    {
        double x;
        int n;
        double want;
    };
    // ROUNDTO rounds half to even. A negative n keeps that many decimals: 1.005 gives 1.00 and
    // 1.015 gives 1.02. A positive n rounds to that power of ten: 250 gives 200.
    for (const Round r :
         {Round{2.5, 0, 2}, Round{3.5, 0, 4}, Round{1.005, -2, 1.0}, Round{1.015, -2, 1.02}, Round{250, 2, 200}}) {
        ASSERT_TRUE(rdm->lrpUserFunction(u"ROUNDTO"_s, {r.x, r.n}, v));
        EXPECT_DOUBLE_EQ(v.toDouble(), r.want) << r.x << " " << r.n;
    }
    EXPECT_FALSE(rdm->lrpUserFunction(u"NOSUCH"_s, {}, v));
}

TEST_F(RdmTest, FailingBuilderLeavesNothingBehind)
{
    const int dvc = receipt(true);
    ASSERT_TRUE(dm.OpenDB());
    // Removing the work-order template makes the build of riRpt5 throw DbError. The module must
    // then be left with no dataset bound, no query open and an empty buffer.
    QFile::remove(QDir(db.dir()).filePath(u"blk5.lrf"_s));
    EXPECT_THROW(rdm->ShowRpt(cnd(riRpt5, dvc)), dbc::DbError);
    EXPECT_EQ(rdm->frDBDS.DataSet, nullptr);
    EXPECT_FALSE(rdm->qrRpt1_2.Active());
    EXPECT_EQ(rdm->bdsRpt1_1.FetchAllAndCount(), 0);
    EXPECT_THROW(rdm->ShowRpt(cnd(riRpt9)), dbc::DbError); // built elsewhere, not registered here
    // After both failures the module still shows a receipt, and only that one report is recorded
    // as shown.
    rdm->ShowRpt(cnd(riRpt1, dvc));
    EXPECT_EQ(shown.size(), 1);
}
