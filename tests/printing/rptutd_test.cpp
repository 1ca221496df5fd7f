/*
 * Tests the report riRpt11 for a group document, whose GrpDocID picks the document. Each linked
 * item prints an item line, and the document adds merged lines for manufacturing services, added
 * material, metal remainders and losses. SetUp creates one buyer, a document Д-17 dated 20 March,
 * gold, and one making work. item() adds an item with its own type name, a priced work line and a
 * metal line, and links it to the document. lines() zips the name, quantity, price and amount
 * columns by position so whole rows can be compared. The tests also cover the item status check,
 * the VAT columns, the document status and the consignee text.
 */
#include "rdmfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Class folder for metals, as in the period tests.
constexpr int kMetals = 1;

} // namespace

class RptUtdTest : public RdmFixture
{
protected:
    void SetUp() override
    {
        RdmFixture::SetUp();
        // Rows written in SetUp come before any OpenDB, so every test starts with this buyer,
        // document, gold and work.
        buyer = db.client(u"ООО «Ромашка»"_s);
        doc = db.insert(u"GrpDoc"_s, {{u"Dt"_s, QDate(2025, 3, 20)}, {u"N"_s, u"Д-17"_s}, {u"ClntID"_s, buyer}});
        gold = db.material(u"Золото 585"_s, kMetals, 0.585);
        making = db.work(u"Изготовление"_s, u"И-1"_s);
    }

    /// An item of the document with one work line and one metal line.
    int item(const QString &type, ItemRow row, std::vector<std::pair<QString, SqlArg>> metal, Money price)
    {
        // A new DvcTp per item gives each item its own type name. That name heads its item line
        // and sets the item order, as the merge test shows by renaming one.
        row.dvcTp = db.insert(u"DvcTp"_s, {{u"DvcTpNm"_s, type}});
        const int dvc = db.item(row);
        wrkLine(dvc, making, {{u"Prc"_s, price}, {u"Qnt"_s, 1.0}, {u"Foto"_s, true}});
        matLine(dvc, gold, std::move(metal));
        // Links the item to the document, so the report prints it.
        db.insert(u"GrpDocRec"_s, {{u"GrpDocID"_s, doc}, {u"DocID"_s, dvc}});
        return dvc;
    }
    /// The Part's example line: 5 g in, 5 g out, 4.8 g in the item, 0.2 g handed back.
    static std::vector<std::pair<QString, SqlArg>> exampleLine()
    {
        // 4.8 g in the item plus 0.2 g handed back accounts for all 5 g, with no loss.
        return {{u"IBQnt"_s, 5.0}, {u"BQnt"_s, 5.0}, {u"InArt"_s, 4.8},
                {u"Rmd"_s, 0.2},   {u"Loss"_s, 0.0}, {u"PrcIn"_s, 100.0}};
    }
    TRptCnd utd() const
    {
        TRptCnd c = cnd(riRpt11);
        c.GrpDocID = doc;
        return c;
    }
    /// Printed lines as "name | quantity | price | amount".
    QStringList lines() const
    {
        const QStringList nm = itemTexts(u"mUtdNm"_s), q = itemTexts(u"mUtdQnt"_s), p = itemTexts(u"mUtdPrc"_s),
                          a = itemTexts(u"mUtdAmnt"_s);
        QStringList out;
        // The other columns are read with value(i), so a shorter column yields an empty cell
        // instead of going out of range.
        for (int i = 0; i < nm.size(); ++i)
            out << u"%1 | %2 | %3 | %4"_s.arg(nm[i], q.value(i), p.value(i), a.value(i));
        return out;
    }

    int buyer = 0, doc = 0, gold = 0, making = 0;
};

TEST_F(RptUtdTest, ReceiptOfTheExampleGivesItsItemServicesAndRemainderLines)
{
    // Status 4 passes the check, and the uin is printed after "УИН/ИНП:".
    item(u"Кольцо"_s, ItemRow{.lSts = 4, .n = u"1"_s, .uin = u"U-77"_s}, exampleLine(), Money::fromUnits(1000));
    ASSERT_TRUE(dm.OpenDB());
    rdm->ShowRpt(utd());
    // Without PrcOut the item line is priced 0. The service line spreads the 1000 work price over
    // the item's 4.80 g: 1000 / 4.8 = 208.33.
    EXPECT_EQ(lines(), (QStringList{
                           u"Кольцо арт. И-1\nУИН/ИНП:U-77\nКол-во:1шт. | 4,80 | 0,00 | 0,00"_s,
                           u"Услуги по изготовлению | 4,80 | 208,33 | 1\u00a0000,00"_s,
                           u"Выдано остатками ДМ->Золото 585 | 0,20 | 0,00 | 0,00"_s,
                       }));
    const QString text = pdfText();
    for (const QString &want : {u"передаточный"_s, u"Счет-фактура № Д-17 от 20.03.2025"_s, u"ООО «Ромашка»"_s,
                                u"Наша организация"_s, u"Услуги по изготовлению"_s, u"208,33"_s, u"Всего к оплате"_s}) {
        SCOPED_TRACE(want.toStdString());
        EXPECT_TRUE(text.contains(want)) << text.toStdString();
    }
    // qrRpt1_1 is closed after printing.
    EXPECT_FALSE(rdm->qrRpt1_1.Active());
}

TEST_F(RptUtdTest, WriteOffOfThreePiecesTriplesEveryQuantityAndAmount)
{
    // rtPrtOut with prtQnt 3 makes a batch of three pieces.
    item(u"Серьги"_s, ItemRow{.recTp = rtPrtOut, .lSts = 4, .n = u"2"_s, .prtQnt = 3}, exampleLine(),
         Money::fromUnits(1000));
    ASSERT_TRUE(dm.OpenDB());
    rdm->ShowRpt(utd());
    // 4.80 × 3 = 14.40, 0.20 × 3 = 0.60 and 1000 × 3 = 3000, while the service price per gram
    // stays 208.33.
    EXPECT_EQ(lines(), (QStringList{
                           u"Серьги арт. И-1\nУИН/ИНП:-\nКол-во:3шт. | 14,40 | 0,00 | 0,00"_s,
                           u"Услуги по изготовлению | 14,40 | 208,33 | 3\u00a0000,00"_s,
                           u"Выдано остатками ДМ->Золото 585 | 0,60 | 0,00 | 0,00"_s,
                       }));
}

TEST_F(RptUtdTest, SameMaterialAndRateMergeWhateverTheOrderOfTheItems)
{
    // More metal used than brought: material added, a loss of 10 % of 5.5 g, 0.3 g handed back.
    const std::vector<std::pair<QString, SqlArg>> line = {{u"IBQnt"_s, 5.0}, {u"BQnt"_s, 6.0},  {u"InArt"_s, 5.5},
                                                          {u"Rmd"_s, 0.3},   {u"Loss"_s, 10.0}, {u"PrcOut"_s, 200.0}};
    // Statuses 6 and 5 also pass the check.
    const int a = item(u"А-кольцо"_s, ItemRow{.lSts = 6, .n = u"A"_s}, line, Money::fromUnits(500));
    item(u"Б-кольцо"_s, ItemRow{.lSts = 5, .n = u"B"_s}, line, Money::fromUnits(700));
    ASSERT_TRUE(dm.OpenDB());
    // Remainder 0.3 × 2 = 0.6 g and loss 10 % of 5.5 × 2 = 1.1 g, each at 200. Services are 11 g
    // for 1200, so 1200 / 11 = 109.09.
    const QStringList merged = {
        u"Услуги по изготовлению | 11,00 | 109,09 | 1\u00a0200,00"_s,
        u"Добавлено материала ДМ->Золото 585 | 1,00 | 200,00 | 200,00"_s,
        u"Выдано остатками ДМ->Золото 585 | 0,60 | 200,00 | 120,00"_s,
        u"Потери при изготовлении ДМ->Золото 585 | 1,10 | 200,00 | 220,00"_s,
    };
    rdm->ShowRpt(utd());
    QStringList first = lines();
    ASSERT_EQ(first.size(), 6);
    // The sold item is charged for its grams at the sale price.
    EXPECT_EQ(first[0], u"А-кольцо арт. И-1\nУИН/ИНП:-\nКол-во:1шт. | 5,50 | 200,00 | 1\u00a0100,00"_s);
    // mid(2) skips the two item lines, leaving only the merged lines.
    EXPECT_EQ(first.mid(2), merged);

    // Renaming A's type to В-кольцо moves that item after Б-кольцо, while the merged lines must
    // stay as they were.
    db.exec(u"UPDATE DvcTp SET DvcTpNm = 'В-кольцо' WHERE DvcTpID = (SELECT DvcTp FROM Dvc WHERE DvcID = :id)"_s,
            {{u"id"_s, a}});
    rdm->ShowRpt(utd());
    const QStringList second = lines();
    ASSERT_EQ(second.size(), 6);
    EXPECT_TRUE(second[0].startsWith(u"Б-кольцо"_s));
    EXPECT_EQ(second.mid(2), merged);
}

TEST_F(RptUtdTest, ItemOfAnotherStatusStopsTheReportUntilFixed)
{
    // Status 3 makes the report refuse the document.
    const int dvc = item(u"Кольцо"_s, ItemRow{.lSts = 3, .n = u"1"_s}, exampleLine(), Money::fromUnits(1000));
    ASSERT_TRUE(dm.OpenDB());
    rdm->ShowRpt(utd());
    // Nothing goes to the preview; instead, a message box with this text is shown.
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(gui.boxes.texts(), QStringList{u"Документ содержит изделие с неверным статусом."_s});
    EXPECT_FALSE(rdm->qrRpt1_1.Active());

    // The status is changed after OpenDB, and the next ShowRpt prints the document.
    db.exec(u"UPDATE Dvc SET LSts = 4 WHERE DvcID = :id"_s, {{u"id"_s, dvc}});
    rdm->ShowRpt(utd());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(pdfText().contains(u"Счет-фактура № Д-17"_s));
}

TEST_F(RptUtdTest, PriceCostAndTaxColumnsAgreeAndNoVatStandsApartFromZeroRate)
{
    const auto service = [&](const QString &nm, int taxTp) {
        return db.insert(u"ServTp"_s, {{u"Nm"_s, nm}, {u"TaxTp"_s, taxTp}});
    };
    // TaxTp 6, 0 and 3 are expected to print as 20 %, 0 % and "без НДС".
    const int vat20 = service(u"Ремонт"_s, 6), vat0 = service(u"Экспорт"_s, 0), noVat = service(u"Упрощенка"_s, 3);
    item(u"А-кольцо"_s, ItemRow{.lSts = 4, .n = u"1"_s, .servTp = vat20}, exampleLine(), Money::fromUnits(1000));
    item(u"Б-кольцо"_s, ItemRow{.lSts = 4, .n = u"2"_s, .servTp = vat0}, exampleLine(), Money::fromUnits(500));
    item(u"В-кольцо"_s, ItemRow{.lSts = 4, .n = u"3"_s, .servTp = noVat}, exampleLine(), Money::fromUnits(300));
    ASSERT_TRUE(dm.OpenDB());
    rdm->ShowRpt(utd());
    // Services by rate and the "без НДС" flag: one line each, in the order the items were met.
    QStringList services;
    // The other columns are matched to the service lines by position.
    const QStringList nm = itemTexts(u"mUtdNm"_s);
    for (int i = 0; i < nm.size(); ++i)
        if (nm[i] == u"Услуги по изготовлению"_s)
            services << u"%1 | %2 | %3 | %4 | %5 | %6"_s.arg(
                itemTexts(u"mUtdPrc"_s).value(i), itemTexts(u"mUtdNet"_s).value(i), itemTexts(u"mUtdRate"_s).value(i),
                itemTexts(u"mUtdTax"_s).value(i), itemTexts(u"mUtdAmnt"_s).value(i), itemTexts(u"mUtdQnt"_s).value(i));
    // At 20 %: 833,33 without tax for 4,80 g is 173,61 a gram (4,80 × 173,61 = 833,33).
    EXPECT_EQ(services, (QStringList{
                            u"173,61 | 833,33 | 20% | 166,67 | 1\u00a0000,00 | 4,80"_s,
                            u"104,17 | 500,00 | 0% | 0,00 | 500,00 | 4,80"_s,
                            u"62,50 | 300,00 | без НДС | без НДС | 300,00 | 4,80"_s,
                        }));
    EXPECT_EQ(itemTexts(u"mSts"_s), QStringList{u"Статус: 1"_s}); // VAT at some rate, 0 % included
    // The total tax counts only the 20 % line's 166,67. The 0 % line adds 0,00, and the "без НДС"
    // line has no tax.
    EXPECT_EQ(itemTexts(u"mTotTax"_s), QStringList{u"166,67"_s});
}

TEST_F(RptUtdTest, StatusTwoOnlyWhenEveryLineIsWithoutVat)
{
    struct Case
    {
        const char *name;
        std::vector<int> taxTypes;
        QString status, totalTax;
    };
    const Case cases[] = {
        {"every line without VAT", {3, 3}, u"Статус: 2"_s, u"без НДС"_s},
        {"one line at 0 %", {3, 0}, u"Статус: 1"_s, u"0,00"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Unlinks the previous case's items so the document holds only this case's items.
        db.exec(u"DELETE FROM GrpDocRec"_s);
        for (const int taxTp : c.taxTypes) {
            const int serv = db.insert(u"ServTp"_s, {{u"Nm"_s, u"Услуга"_s}, {u"TaxTp"_s, taxTp}});
            item(u"Кольцо"_s, ItemRow{.lSts = 4, .n = u"1"_s, .servTp = serv}, exampleLine(), Money::fromUnits(100));
        }
        // dm is reopened after each case's rows are written, as the other tests open it only after
        // writing their rows.
        dm.CloseDB();
        ASSERT_TRUE(dm.OpenDB());
        rdm->ShowRpt(utd());
        EXPECT_EQ(itemTexts(u"mSts"_s), QStringList{c.status});
        EXPECT_EQ(itemTexts(u"mTotTax"_s), QStringList{c.totalTax});
    }
}

TEST_F(RptUtdTest, ConsigneeJoinsNameAndAddressWithACommaOnlyWhenBothAreThere)
{
    item(u"Кольцо"_s, ItemRow{.lSts = 4, .n = u"1"_s}, exampleLine(), Money::fromUnits(1000));
    ASSERT_TRUE(dm.OpenDB());
    const struct
    {
        const char *name;
        QString sql;
        QString want;
    } cases[] = {
        {"name and address", u"UPDATE Clnt SET Adr = 'г. Тверь' WHERE ClntID = %1"_s.arg(buyer),
         u"ООО «Ромашка», г. Тверь"_s},
        {"name alone", u"UPDATE Clnt SET Adr = NULL WHERE ClntID = %1"_s.arg(buyer), u"ООО «Ромашка»"_s},
        {"no counterparty", u"UPDATE GrpDoc SET ClntID = NULL WHERE GrpDocID = %1"_s.arg(doc), QString()},
    };
    // The cases run in order and each builds on the previous one: the address is set, then
    // cleared, then the counterparty is removed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // These updates come after OpenDB, and ShowRpt is expected to show them.
        db.exec(c.sql);
        rdm->ShowRpt(utd());
        EXPECT_EQ(itemTexts(u"mHv4"_s), QStringList{c.want});
    }
}
