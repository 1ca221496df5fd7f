// The card's totals over material lines, without widgets.
#include "core/cardttl.h"

#include "ruformats.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using CardTtl = RuFormats;

// Builds Money from a double, so cases can be written in plain numbers.
Money m(double v)
{
    return Money::fromDouble(v);
}

// Arguments follow TTtlLine's fields: material, class, name, then received, used, in the item,
// remainder, buying price and selling price. The selling price defaults to 0.
TTtlLine line(int tmc, int cls, const QString &nm, double ib, double b, double inArt, double rmd, double prcIn,
              double prcOut = 0)
{
    return {tmc, cls, nm, m(ib), m(b), m(inArt), m(rmd), m(prcIn), m(prcOut)};
}

} // namespace

TEST_F(CardTtl, ClientMetalLeftWithTheWorkshop)
{
    // 10 received minus 8.5 used leaves 1.50 g at 100, which is 150.00. The 8 g in the item are
    // class 3, ДМ, and with a batch of 1 they are also the per-piece weight.
    const TCardTtl t = calcTtl({line(1, 3, u"Золото 585"_s, 10, 8.5, 8, 0, 100)}, 1);
    EXPECT_EQ(t.InText, u"Осталось в мастерской 1,50гр. на сумму 150,00р., в том числе:\r\n"
                        u"  * Золото 585; 1,50гр. x 100,00р. = 150,00р.\r\n"_s);
    EXPECT_EQ(t.OutText, u"Нет добавленных клиенту материалов"_s);
    EXPECT_EQ(t.TtlText, u"Выдано в изделии 8,00гр., в том числе: ДМ-8,00гр."_s);
    EXPECT_EQ(t.WghWrkQnt, m(8));
}

// Grams × price past the fifteen digits a double carries still comes out to the kopeck.
TEST_F(CardTtl, AmountIsExactAtTheTopOfMoney)
{
    TTtlLine big{1, 3, u"Au"_s};
    // 149999999995.50 × 4200 = 629999999981100.00, which has seventeen significant digits, more
    // than a double holds exactly.
    big.IBQnt = *Money::parse(u"149999999995.50"_s);
    big.PrcIn = Money::fromUnits(4200);
    // A null batch size is passed, as in the listing cases.
    EXPECT_TRUE(calcTtl({big}, QVariant()).InText.contains(u"= 629 999 999 981 100,00р."_s));
}

TEST_F(CardTtl, ListingOfRestsByMaterialAndPrice)
{
    struct Case
    {
        const char *name;
        std::vector<TTtlLine> lines;
        QString in;
        QString out;
    };
    // Worked sums: 2+3 g at 10 give 50.00. 3×20 = 60 and 2×10 = 20 give 80.00, with the 20 line
    // first. 1.25 g used with none received goes to the out text at the sale price: 1.25×40 =
    // 50.00.
    const Case cases[] = {
        {"lines of one material that cancel out are not listed",
         {line(1, 3, u"Au"_s, 5, 0, 0, 0, 10), line(1, 3, u"Au"_s, 0, 5, 0, 0, 10)},
         u"Нет полученных от клиента остатков"_s,
         u"Нет добавленных клиенту материалов"_s},
        {"equal prices are summed into one line",
         {line(1, 3, u"Au"_s, 2, 0, 0, 0, 10), line(1, 3, u"Au"_s, 3, 0, 0, 0, 10)},
         u"Осталось в мастерской 5,00гр. на сумму 50,00р., в том числе:\r\n  * Au; 5,00гр. x 10,00р. = 50,00р.\r\n"_s,
         u"Нет добавленных клиенту материалов"_s},
        {"different prices give two lines, newest first",
         {line(1, 3, u"Au"_s, 2, 0, 0, 0, 10), line(1, 3, u"Au"_s, 3, 0, 0, 0, 20)},
         u"Осталось в мастерской 5,00гр. на сумму 80,00р., в том числе:\r\n  * Au; 3,00гр. x 20,00р. = 60,00р.\r\n"
         u"  * Au; 2,00гр. x 10,00р. = 20,00р.\r\n"_s,
         u"Нет добавленных клиенту материалов"_s},
        {"the workshop's material at the sale price",
         {line(2, 3, u"Ag"_s, 0, 1.25, 1.25, 0, 10, 40)},
         u"Нет полученных от клиента остатков"_s,
         u"Добавлено клиенту материалов 1,25гр. на сумму 50,00р., в том числе:\r\n  * Ag; 1,25гр. x 40,00р. = 50,00р.\r\n"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TCardTtl t = calcTtl(c.lines, QVariant());
        EXPECT_EQ(t.InText, c.in);
        EXPECT_EQ(t.OutText, c.out);
    }
}

TEST_F(CardTtl, IssuedGramsByClass)
{
    struct Case
    {
        const char *name;
        std::vector<TTtlLine> lines;
        QVariant prtQnt;
        QString ttl;
        Money perPiece;
    };
    // Class 3 is ДМ, 2 is ДК, 1 is Изделия, and 0 or above 3 is Прочее. The per-piece weight
    // counts class 3 alone: 2 in the mixed case, 0 when only class 7 is issued. A batch of 3 gives
    // 2×3 = 6 g in total and 2 per piece. In the last case InArt 2 is in the item, and the
    // remainders 1+1 = 2 are issued separately.
    const Case cases[] = {
        {"nothing issued", {line(1, 3, u"Au"_s, 0, 0, 0, 0, 0)}, 1, u"Ничего не выдано"_s, Money()},
        {"metal, stones, then other",
         {line(1, 3, u"Au"_s, 0, 2, 2, 0, 0), line(2, 2, u"Ст"_s, 0, 0.5, 0.5, 0, 0),
          line(3, 0, u"Нить"_s, 0, 1, 1, 0, 0)},
         1,
         u"Выдано в изделии 3,50гр., в том числе: ДМ-2,00гр., ДК-0,50гр., Прочее-1,00гр."_s,
         m(2)},
        {"class above 3 counts as other",
         {line(1, 7, u"X"_s, 0, 1, 1, 0, 0)},
         1,
         u"Выдано в изделии 1,00гр., в том числе: Прочее-1,00гр."_s,
         Money()},
        {"a batch of 3 multiplies, per piece divides",
         {line(1, 3, u"Au"_s, 0, 2, 2, 0, 0)},
         3,
         u"Выдано в изделии 6,00гр., в том числе: ДМ-6,00гр."_s,
         m(2)},
        {"a batch of 0 gives 0 per piece", {line(1, 3, u"Au"_s, 0, 2, 2, 0, 0)}, 0, u"Ничего не выдано"_s, Money()},
        {"in the item and as remainders",
         {line(1, 3, u"Au"_s, 0, 3, 2, 1, 0), line(4, 1, u"Кольцо"_s, 0, 1, 0, 1, 0)},
         1,
         u"Выдано в изделии 2,00гр., в том числе: ДМ-2,00гр.\n\rВыдано остатками 2,00гр., в том числе: ДМ-1,00гр., "
         u"Изделия-1,00гр."_s,
         m(2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // prtQnt is the batch size; a batch of 0 reports nothing issued and 0 per piece.
        const TCardTtl t = calcTtl(c.lines, c.prtQnt);
        EXPECT_EQ(t.TtlText, c.ttl);
        EXPECT_EQ(t.WghWrkQnt, c.perPiece);
    }
}
