// The money lines the item card proposes from the item's material and work lines.
#include "core/cshprops.h"

#include "ruformats.h"
#include "core/rectypes.h"
#include "platform/base/dberror.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared lines for the tests. The gold line has 10 received, 8 issued and two prices, 100 and 150.
// The work line is one polishing at 1 × 500.
class CshProps : public RuFormats
{
protected:
    const std::vector<TCshMatLine> gold = {{7, u"Золото"_s, u"гр"_s, Money::fromUnits(10), Money::fromUnits(8),
                                            Money::fromUnits(100), Money::fromUnits(150)}};
    const std::vector<TCshWrkLine> polish = {{9, u"Полировка"_s, Money::fromUnits(1), Money::fromUnits(500)}};
};

// Renders proposals as "Kind:ID=Amount" tokens joined by spaces, with "-" for each separator, so
// one string comparison checks order, kinds, ids and amounts together.
QString amounts(const std::vector<TAddCshRec> &recs)
{
    QStringList list;
    for (const TAddCshRec &r : recs)
        list.append(r.isSeparator()
                        ? u"-"_s
                        : QString::number(r.Kind) + u":"_s + QString::number(r.ID) + u"="_s + r.Amount.toString());
    return list.join(u' ');
}

} // namespace

TEST_F(CshProps, ReceiptProposesEachLineAndTheTotal)
{
    // For item 5 with no batch count, gold's balance 10 − 8 = +2 at 100 gives −200 and polishing 1
    // × 500 gives 500. The whole-item line carries their sum, 300, and separators stand between
    // the groups.
    const auto recs = cshProposals(rtRcpt, QVariant(), 5, gold, polish);
    EXPECT_EQ(amounts(recs), u"0:5=300 - 1:7=-200 - 2:9=500"_s);
    EXPECT_EQ(recs[0].Caption, u"Без привязки к материалу или работе; 300,00р."_s);
    EXPECT_EQ(recs[2].Caption, u"Золото; -200,00р. (+10,00гр -8гр =+2,00гр)"_s);
    EXPECT_EQ(recs[4].Caption, u"Полировка; +500,00р. (1,00x500,00р.)"_s);
}

// A fractional issued amount stays plain but takes the locale's decimal mark, like the other figures.
TEST_F(CshProps, IssuedFractionTakesTheLocalesDecimalMark)
{
    // fromRaw(85000) is 8.5, so the balance is 10 − 8.5 = +1.5 and at 100 the line is −150.
    const std::vector<TCshMatLine> mat = {{7, u"Золото"_s, u"г"_s, Money::fromUnits(10), Money::fromRaw(85000),
                                           Money::fromUnits(100), Money::fromUnits(150)}};
    EXPECT_EQ(cshProposals(rtRcpt, QVariant(), 5, mat, {})[2].Caption, u"Золото; -150,00р. (+10,00г -8,5г =+1,50г)"_s);
}

TEST_F(CshProps, ByRecordType)
{
    struct Case
    {
        const char *name;
        int recTp;
        QVariant prtQnt;
        std::vector<TCshMatLine> mat;
        QString want;
    };
    // Kind 0 is the whole item (ID 5), kind 1 a material line and kind 2 a work line. A batch of 3
    // gives 3 × (−200) = −600, 3 × 500 = 1500 and a total of 900. Silver with nothing received and
    // 1 issued has a balance of −1 and is priced at 150, so the total is 150 + 500 = 650.
    const Case cases[] = {
        {"a batch of 3 triples every amount", rtPrtIn, 3, gold, u"0:5=900 - 1:7=-600 - 2:9=1500"_s},
        {"a write-off without a count counts 1", rtPrtOut, QVariant(), gold, u"0:5=300 - 1:7=-200 - 2:9=500"_s},
        {"an item card: the whole item with 0 only", rtCard, 3, gold, u"0:5=0"_s},
        {"no material lines: one separator", rtRcpt, QVariant(), {}, u"0:5=500 - 2:9=500"_s},
        {"workshop's material at the sale price",
         rtRcpt,
         QVariant(),
         {{8, u"Серебро"_s, u"гр"_s, Money(), Money::fromUnits(1), Money::fromUnits(100), Money::fromUnits(150)}},
         u"0:5=650 - 1:8=150 - 2:9=500"_s},
        {"unknown record type: nothing", 9, QVariant(), gold, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(amounts(cshProposals(c.recTp, c.prtQnt, 5, c.mat, polish)), c.want);
    }
    // With the received amount and the first price both empty, the caption still shows +0,00
    // received and the −1 balance, priced at 150.
    EXPECT_EQ(cshProposals(rtRcpt, QVariant(), 5,
                           {{8, u"Серебро"_s, u"гр"_s, Money(), Money::fromUnits(1), Money(), Money::fromUnits(150)}},
                           {})[2]
                  .Caption,
              u"Серебро; +150,00р. (+0,00гр -1гр =-1,00гр)"_s);
}

// Lines whose proposals money cannot hold (a million pieces of 150 kg of metal) are refused in words the user
// reads, whether a line's amount or only the total is too large.
TEST_F(CshProps, AmountsMoneyCannotHoldAreRefusedInRussian)
{
    // Two identical heavy lines are used, so the total, twice a line's amount, can go out of range
    // even when each line fits.
    const TCshMatLine heavy{
        7, u"Золото 585"_s, u"г"_s, Money::fromUnits(150000), Money(), Money::fromUnits(7000), Money::fromUnits(7000)};
    struct Case
    {
        const char *name;
        int prtQnt;
    };
    const Case cases[] = {{"a line", 1000000}, {"only the total", 500000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty if no DbError is thrown, so the comparison below fails instead of passing on
        // silence.
        QString refused;
        try {
            cshProposals(rtPrtIn, c.prtQnt, 5, {heavy, heavy}, {});
        } catch (const dbc::DbError &e) {
            refused = e.message();
        }
        EXPECT_EQ(refused, u"Суммы не предложены: суммы строк вышли бы за пределы денежных значений."_s);
    }
}
