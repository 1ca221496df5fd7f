/*
 * Spells a money amount in Russian words. Curr2Str takes the absolute raw count and splits it into
 * whole units and kopecks. It cuts the whole part into three-digit groups from trillions down to
 * units, and Grp2Str spells each group, followed by its unit word in the plural form its last
 * digits call for. Kop2Str then adds the fraction, either as two digits or in words. Grammatical
 * gender follows the group: feminine for thousands and for the fraction, masculine otherwise.
 */
#include "printing/curr2str.h"

#include <array>
#include <cstdlib>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

using Words9 = std::array<const char16_t *, 9>;
using Forms3 = std::array<const char16_t *, 3>;

// Masculine unit words, used for units, millions, billions and trillions.
constexpr Words9 kUnitsM = {u"один ",  u"два ",  u"три ",    u"четыре ", u"пять ",
                            u"шесть ", u"семь ", u"восемь ", u"девять "};
// Feminine unit words, used for thousands and for kopecks or cents.
constexpr Words9 kUnitsF = {u"одна ",  u"две ",  u"три ",    u"четыре ", u"пять ",
                            u"шесть ", u"семь ", u"восемь ", u"девять "};
// kTens[0] is used only for exactly 10; the values 11 to 19 come from kTeens.
constexpr Words9 kTens = {u"десять ",     u"двадцать ",  u"тридцать ",    u"сорок ",    u"пятьдесят ",
                          u"шестьдесят ", u"семьдесят ", u"восемьдесят ", u"девяносто "};
constexpr Words9 kTeens = {u"одиннадцать ", u"двенадцать ", u"тринадцать ",   u"четырнадцать ", u"пятнадцать ",
                           u"шестнадцать ", u"семнадцать ", u"восемнадцать ", u"девятнадцать "};
constexpr Words9 kHundreds = {u"сто ",      u"двести ",  u"триста ",    u"четыреста ", u"пятьсот ",
                              u"шестьсот ", u"семьсот ", u"восемьсот ", u"девятьсот "};

// Each unit word has three forms: for 1, for 2 to 4, and for everything else.
constexpr Forms3 kKop = {u"копейка", u"копейки", u"копеек"};
constexpr Forms3 kRub = {u"рубль ", u"рубля ", u"рублей "};
constexpr Forms3 kCent = {u"цент США", u"цента США", u"центов США"};
constexpr Forms3 kDollar = {u"доллар ", u"доллара ", u"долларов "};
// Indexed by Kind - 2: gkThousands gives entry 0 and gkTrillions gives entry 3.
constexpr std::array<Forms3, 4> kBig = {{
    {u"тысяча ", u"тысячи ", u"тысяч "},
    {u"миллион ", u"миллиона ", u"миллионов "},
    {u"миллиард ", u"миллиарда ", u"миллиардов "},
    {u"триллион ", u"триллиона ", u"триллионов "},
}};

QString word(const char16_t *w)
{
    return QString::fromUtf16(w);
}

/// Plural form 1..3 of the last digit; 5..9 and 0 take form 3.
int formOfDigit(int u)
{
    // The teens 11 to 19 are not handled here. Grp2Str keeps the default form 3 for them, and
    // Kop2Str checks them itself.
    return u == 1 ? 1 : (u >= 2 && u <= 4 ? 2 : 3);
}

const Forms3 &fracWords(bool Dollars)
{
    return Dollars ? kCent : kKop;
}

} // namespace

QString Grp2Str(int Value, int Kind, bool IsFrac, bool Dollars)
{
    QString s;
    int form = 3;
    const Words9 &units = (Kind == gkThousands || IsFrac) ? kUnitsF : kUnitsM;
    // Example: 215 gives the word for 200, then leaves 15, a teen, so form 3 stays and the group
    // ends with the word for roubles in its "many" form.
    if (Value >= 100) {
        s += word(kHundreds[size_t(Value / 100 - 1)]);
        Value %= 100;
    }
    // Example: 21 gives the words for twenty and one, and form 1 picks the singular unit word.
    if (Value > 19) {
        s += word(kTens[size_t(Value / 10 - 1)]);
        const int u = Value % 10;
        if (u > 0) {
            s += word(units[size_t(u - 1)]);
            form = formOfDigit(u);
        }
    } else if (Value >= 1 && Value <= 9) {
        s += word(units[size_t(Value - 1)]);
        form = formOfDigit(Value);
    } else if (Value == 10) {
        s += word(kTens[0]);
    } else if (Value >= 11) {
        s += word(kTeens[size_t(Value - 11)]);
    }
    // With Value 0 no digit words are added and form 3 stays, so only the unit word in its "many"
    // form is returned.
    const Forms3 &unit = IsFrac ? fracWords(Dollars)
                                : (Kind <= gkUnits ? (Dollars ? kDollar : kRub) : kBig[size_t(Kind - 2)]);
    return s + word(unit[size_t(form - 1)]);
}

QString Kop2Str(int K, bool NumKop, bool Dollars)
{
    if (NumKop) {
        // Example: 21 gives form 1; 12 gives form 3 although its last digit is 2; 5 is written as
        // "05" with form 3.
        const int form = (K >= 11 && K <= 19) ? 3 : formOfDigit(K % 10);
        return u"%1 "_s.arg(K, 2, 10, QLatin1Char('0')) + word(fracWords(Dollars)[size_t(form - 1)]);
    }
    if (K > 0)
        return Grp2Str(K, gkUnits, true, Dollars);
    // A zero fraction is written as two zeros even when NumKop is off.
    return Dollars ? u"00 центов США"_s : u"00 копеек"_s;
}

QString Curr2Str(Money Amount, bool NumKop, bool Dollars)
{
    // Whole units and kopecks straight from the raw count: the smallest value saturates instead of
    // overflowing when its sign is dropped, and no binary double is involved.
    const qint64 raw = Amount.raw() == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max()
                                                                          : std::llabs(Amount.raw());
    qint64 rest = raw / Money::kScale;
    // The largest amount has 922 trillions at most, so every group stays below a thousand.
    const int kop = int(raw % Money::kScale / 100);
    QString s;
    constexpr qint64 kDivisors[] = {1'000'000'000'000, 1'000'000'000, 1'000'000, 1'000};
    int kind = gkTrillions;
    // kind moves down one step on every divisor even when its group is zero, so each group keeps
    // its own kind. Example: 1 002 000 gives one million, then two thousand, then nothing in the
    // units group.
    for (const qint64 div : kDivisors) {
        const qint64 grp = rest / div;
        if (grp > 0) {
            s += Grp2Str(int(grp), kind, false, Dollars);
            rest -= grp * div;
        }
        --kind;
    }
    // With no units left, only the unit word in its "many" form follows. Example: 1000 gives one
    // thousand followed by the word for roubles.
    if (rest > 0)
        s += Grp2Str(int(rest), gkUnits, false, Dollars);
    else
        s += word((Dollars ? kDollar : kRub)[2]);
    s += Kop2Str(kop, NumKop, Dollars);
    // Amounts below one whole unit get the word for zero in front. Example: 0.50 gives zero
    // roubles and 50 kopecks.
    if (raw < Money::kScale)
        s.prepend(u"ноль "_s);
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}
