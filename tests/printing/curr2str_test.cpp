/*
 * Checks how Curr2Str spells Money amounts: the whole part always in words, the fraction in digits
 * or in words, in roubles or in dollars. Raw Money values count 10000 per whole unit, so the
 * fraction is the raw remainder cut to two digits.
 */
#include "printing/curr2str.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One case: a name shown through SCOPED_TRACE, a raw Money value and the expected UTF-8 text.
struct WordsCase
{
    const char *name;
    qint64 raw;
    const char *want;
};

// The cases cover the three noun forms (1, then 2 to 4, then 5 and up, with 11 to 19 taking the
// last), feminine одна and две before тысяча, empty groups being skipped, and the qint64 limits.
// For kopecks, 12345670 leaves 5670, which divided by 100 and cut gives 56, not 57; the minimum
// cannot be negated, so it is spelled like the maximum.
const WordsCase kWords[] = {
    {"zero", 0, "Ноль рублей 00 копеек"},
    {"half", 5000, "Ноль рублей 50 копеек"},
    {"one", 10000, "Один рубль 00 копеек"},
    {"two", 20000, "Два рубля 00 копеек"},
    {"five", 50000, "Пять рублей 00 копеек"},
    {"eleven", 110000, "Одиннадцать рублей 00 копеек"},
    {"sixteen", 160000, "Шестнадцать рублей 00 копеек"},
    {"twenty one", 210000, "Двадцать один рубль 00 копеек"},
    {"hundred and one", 1010000, "Сто один рубль 00 копеек"},
    {"hundred and eleven", 1110000, "Сто одиннадцать рублей 00 копеек"},
    {"one thousand, feminine", 10000000, "Одна тысяча рублей 00 копеек"},
    {"two thousand", 20000000, "Две тысячи рублей 00 копеек"},
    {"five thousand", 50000000, "Пять тысяч рублей 00 копеек"},
    {"twenty one thousand", 210000000, "Двадцать одна тысяча рублей 00 копеек"},
    {"hundred thousand and one", 1000010000, "Сто тысяч один рубль 00 копеек"},
    {"million, empty thousands", 10000000000, "Один миллион рублей 00 копеек"},
    {"two billion", 20000000000000, "Два миллиарда рублей 00 копеек"},
    {"five billion", 50000000000000, "Пять миллиардов рублей 00 копеек"},
    {"kopecks cut, not rounded", 12345670, "Одна тысяча двести тридцать четыре рубля 56 копеек"},
    {"one kopeck", 10100, "Один рубль 01 копейка"},
    {"twenty two kopecks", 10000 + 2200, "Один рубль 22 копейки"},
    {"eleven kopecks", 10000 + 1100, "Один рубль 11 копеек"},
    {"negative spells the absolute value", -20000, "Два рубля 00 копеек"},
    {"largest amount", std::numeric_limits<qint64>::max(),
     "Девятьсот двадцать два триллиона триста тридцать семь миллиардов двести три миллиона шестьсот "
     "восемьдесят пять тысяч четыреста семьдесят семь рублей 58 копеек"},
    {"smallest amount saturates", std::numeric_limits<qint64>::min(),
     "Девятьсот двадцать два триллиона триста тридцать семь миллиардов двести три миллиона шестьсот "
     "восемьдесят пять тысяч четыреста семьдесят семь рублей 58 копеек"},
};

} // namespace

TEST(Curr2Str, RoublesWithKopecksInDigits)
{
    for (const auto &c : kWords) {
        SCOPED_TRACE(c.name);
        // A second argument of true keeps the kopecks in digits; a third argument of false selects
        // roubles.
        EXPECT_EQ(Curr2Str(Money::fromRaw(c.raw), true, false), QString::fromUtf8(c.want));
    }
}

TEST(Curr2Str, FractionInWordsAndDollars)
{
    // With the second argument false, a non-zero fraction is spelled in words with the feminine
    // одна, while a zero fraction still comes out as 00 копеек.
    EXPECT_EQ(Curr2Str(Money::fromRaw(10000 + 2100), false, false), u"Один рубль двадцать одна копейка");
    EXPECT_EQ(Curr2Str(Money::fromRaw(20000), false, false), u"Два рубля 00 копеек");
    // A third argument of true switches to dollars and cents, with США appended.
    EXPECT_EQ(Curr2Str(Money::fromRaw(10000 + 200), true, true), u"Один доллар 02 цента США");
    EXPECT_EQ(Curr2Str(Money::fromRaw(50000), false, true), u"Пять долларов 00 центов США");
    // Kop2Str gives only the fraction part, with a zero count taking the копеек form.
    EXPECT_EQ(Kop2Str(0, true, false), u"00 копеек");
}
