/*
 * Exercises the Money value type and the OLE date helpers. Money holds a 64-bit count of
 * ten-thousandths, so "100.50" parses to raw 1005000 and the range ends at ±922337203685477.58xx.
 * Rounding, parsing, arithmetic and products are checked at those edges. Each out-of-range result
 * must throw dbc::DbError with the message "Overflow", and expectEachOverflows checks this for any
 * table of cases that has a name and a call.
 */
#include "platform/base/money.h"
#include "platform/base/moneyproduct.h"
#include "platform/base/oledate.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Qt::Literals::StringLiterals;

struct RoundCase
{
    const char *name;
    qint64 raw;
    int dec;
    qint64 want;
};
// 25000 is 2.5, which rounds to the even 2 (raw 20000). 1250 is 0.125, which at 2 decimals rounds
// to the even 0.12 (raw 1200). -14999 is -1.4999, below half, so it becomes -1.
constexpr RoundCase kRound[] = {
    {"half to even, down", 25000, 0, 20000},    {"half to even, up", 35000, 0, 40000},
    {"negative half", -25000, 0, -20000},       {"above half", 25100, 0, 30000},
    {"two decimals tie", 1250, 2, 1200},        {"two decimals tie odd", 1350, 2, 1400},
    {"negative below half", -14999, 0, -10000},
};

namespace {

/// Every case's call raises Jet's "Overflow".
template<class Cases> void expectEachOverflows(const Cases &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // A call that returns normally reaches ADD_FAILURE; a DbError with any other message
            // fails the EXPECT.
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const dbc::DbError &e) {
            EXPECT_EQ(e.message(), u"Overflow"_s);
        }
    }
}

} // namespace

TEST(MoneyRound, HalfEvenOnDecimalDigits)
{
    for (const auto &c : kRound) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roundTo(Money::fromRaw(c.raw), c.dec).raw(), c.want);
    }
}

struct ParseCase
{
    QString text;
    std::optional<qint64> raw; ///< nothing: the text is refused
};

void expectParsed(std::initializer_list<ParseCase> cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto m = Money::parse(c.text);
        // ASSERT ends the case when acceptance differs, so *c.raw is read only when a value is
        // expected.
        ASSERT_EQ(m.has_value(), c.raw.has_value());
        if (m) {
            EXPECT_EQ(m->raw(), *c.raw);
        }
    }
}

TEST(MoneyParse, AcceptsBothSeparatorsAndRoundsExtraDecimals)
{
    // Spaces group digits and either a point or a comma marks the decimals. Digits past the fourth
    // round half to even: 0.00005 is a tie that goes to 0, 0.00015 a tie that goes to raw 2, and
    // 0.000051 is above half, so raw 1.
    expectParsed({
        {u"100.50"_s, 1005000},
        {u"1 234,56"_s, 12345600},
        {u"-0.0001"_s, -1},
        {u"0.00005"_s, 0},
        {u"0.00015"_s, 2},
        {u"0.000051"_s, 1},
        {u""_s, std::nullopt},
        {u"1.2.3"_s, std::nullopt},
        {u"abc"_s, std::nullopt},
        {u"-"_s, std::nullopt},
    });
}

// The whole 64-bit range reads, down to the last ten-thousandth on either side; beyond it nothing does.
TEST(MoneyParse, ReadsTheWholeRangeAndNothingBeyond)
{
    constexpr qint64 kTop = std::numeric_limits<qint64>::max();
    constexpr qint64 kBottom = std::numeric_limits<qint64>::min();
    // A run of leading zeros does not count against the range, as the last case shows.
    expectParsed({
        {u"922337203685470"_s, 9'223'372'036'854'700'000},
        {u"922337203685477"_s, 9'223'372'036'854'770'000},
        {u"922337203685477.5807"_s, kTop},
        {u"-922337203685477.5808"_s, kBottom},
        {u"922 337 203 685 477,5807"_s, kTop},
        {u"922337203685477.5808"_s, std::nullopt},
        {u"-922337203685477.5809"_s, std::nullopt},
        {u"922337203685477.58075"_s, std::nullopt}, // rounds up to even, past the top
        {u"-922337203685477.58075"_s, kBottom},     // rounds to the even bottom itself
        {u"922337203685478"_s, std::nullopt},
        {u"99999999999999999999999999"_s, std::nullopt},
        {u"0000000000000000000000001.5"_s, 15000},
    });
}

// Sums and differences past the range raise "Overflow" instead of wrapping to the other sign.
TEST(MoneyArithmetic, OverflowRaises)
{
    const Money top = Money::fromRaw(std::numeric_limits<qint64>::max());
    const Money bottom = Money::fromRaw(std::numeric_limits<qint64>::min());
    const Money tick = Money::fromRaw(1);
    struct Case
    {
        const char *name;
        std::function<Money()> call;
    };
    // The minimum has no positive counterpart, so -bottom and tick - bottom overflow, while -top
    // gives bottom + 1.
    const Case cases[] = {
        {"top + tick", [&] { return top + tick; }},
        {"bottom - tick", [&] { return bottom - tick; }},
        {"tick - bottom", [&] { return tick - bottom; }},
        {"-bottom", [&] { return -bottom; }},
        {"top += top",
         [&] {
             Money m = top;
             m += top;
             return m;
         }},
        {"bottom -= tick",
         [&] {
             Money m = bottom;
             m -= tick;
             return m;
         }},
    };
    expectEachOverflows(cases);
    // Right at the edges the results are values.
    EXPECT_EQ((top - tick + tick).raw(), top.raw());
    EXPECT_EQ((bottom + tick - tick).raw(), bottom.raw());
    EXPECT_EQ((-top).raw(), bottom.raw() + 1);
    Money m = bottom;
    m += top;
    // bottom + top is raw -1 because the minimum's size exceeds the maximum by one.
    EXPECT_EQ(m.raw(), -1);
}

// Quantity × price is exact past the digits a double carries, rounded half to even on the fifth decimal.
TEST(MoneyProduct, ExactAndHalfEven)
{
    struct Case
    {
        const char *name;
        QString a, b, want;
    };
    // 149999999995.5 × 4200 = 629999999981100, more digits than a double holds exactly. 0.0003 ×
    // 0.5 = 0.00015, a tie that goes to the even 0.0002. 3.73 × 0.585 = 2.18205 goes to the even
    // 2.1820, printed as 2.182 with trailing zeros dropped.
    const Case cases[] = {
        {"past a double's digits", u"149999999995.5"_s, u"4200"_s, u"629999999981100"_s},
        {"tie rounds down to even", u"0.0001"_s, u"0.5"_s, u"0"_s},
        {"tie rounds up to even", u"0.0003"_s, u"0.5"_s, u"0.0002"_s},
        {"negative tie", u"-0.0001"_s, u"0.5"_s, u"0"_s},
        {"negative above half", u"-0.0003"_s, u"0.6"_s, u"-0.0002"_s},
        {"fineness, a tie kept even", u"3.73"_s, u"0.585"_s, u"2.182"_s},
        {"the largest value", u"922337203685477.5807"_s, u"1"_s, u"922337203685477.5807"_s},
        {"the smallest value", u"-922337203685477.5808"_s, u"1"_s, u"-922337203685477.5808"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Money a = *Money::parse(c.a), b = *Money::parse(c.b);
        // Both orders are checked so the product does not depend on which factor comes first.
        EXPECT_EQ((a * b).toString(), c.want);
        EXPECT_EQ((b * a).toString(), c.want);
    }
    const Money top = Money::fromRaw(std::numeric_limits<qint64>::max());
    const Money bottom = Money::fromRaw(std::numeric_limits<qint64>::min());
    struct Over
    {
        const char *name;
        std::function<Money()> call;
    };
    const Over overs[] = {
        {"top x 2", [&] { return top * Money::fromUnits(2); }},
        {"bottom x -1", [&] { return bottom * Money::fromUnits(-1); }},
        {"just past the top", [&] { return top * *Money::parse(u"1.0001"_s); }},
        {"huge x huge", [&] { return top * bottom; }},
    };
    expectEachOverflows(overs);
}

TEST(MoneyText, FormatsWithoutBinaryNoise)
{
    // 0.585 has no exact double, yet the text shows no binary noise.
    EXPECT_EQ(Money::fromDouble(0.585).toString(), u"0.585"_s);
    // -0.0005 rounds to zero at two decimals and prints without a minus sign, while -0.0051 rounds
    // to -0.01. Raw 125000 is 12.5, a tie that goes to the even 12.
    EXPECT_EQ(Money::fromRaw(-5).toString(2), u"0.00"_s);
    EXPECT_EQ(Money::fromRaw(-51).toString(2), u"-0.01"_s);
    EXPECT_EQ(Money::fromRaw(125000).toString(0), u"12"_s);
    EXPECT_EQ(Money::fromUnits(3).toString(), u"3"_s);
}

TEST(OleDate, RoundTripsAroundTheEpoch)
{
    const QDateTime noon(QDate(2025, 3, 3), QTime(12, 0));
    // OLE dates count days from 1899-12-30, so 2025-03-03 is day 45719 and noon adds .5.
    EXPECT_DOUBLE_EQ(oledate::fromDateTime(noon), 45719.5);
    EXPECT_EQ(oledate::toDateTime(45719.5), noon);
    // Before the epoch the fraction still counts forward from midnight.
    EXPECT_EQ(oledate::toDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_DOUBLE_EQ(oledate::fromDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}

// Values money or a date cannot hold raise Jet's "Overflow" instead of a made-up value.
TEST(ValueRange, OutOfRangeRaisesOverflow)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"money 1e20", [] { Money::fromDouble(1e20); }},
        {"money -1e20", [] { Money::fromDouble(-1e20); }},
        {"money 1e300", [] { Money::fromDouble(1e300); }},
        {"money +inf", [inf] { Money::fromDouble(inf); }},
        {"money NaN", [nan] { Money::fromDouble(nan); }},
        {"money units 9e18", [] { Money::fromUnits(9'000'000'000'000'000'000); }},
        {"money units one past the top", [] { Money::fromUnits(Money::kMaxUnits + 1); }},
        {"money units one past the bottom", [] { Money::fromUnits(-Money::kMaxUnits - 1); }},
        {"date 1e300", [] { oledate::toDateTime(1e300); }},
        {"date -inf", [inf] { oledate::toDateTime(-inf); }},
        {"date NaN", [nan] { oledate::toDateTime(nan); }},
        {"date after 9999", [] { oledate::toDateTime(oledate::kMaxDate); }},
        {"date before 100", [] { oledate::toDateTime(oledate::kMinDate - 1); }},
    };
    expectEachOverflows(cases);
    // The edges themselves are values.
    EXPECT_EQ(Money::fromUnits(Money::kMaxUnits).raw(), Money::kMaxUnits * Money::kScale);
    // -9e14 becomes raw -9e18, inside a range whose bottom is about -9.22e18.
    EXPECT_EQ(Money::fromDouble(-9e14).raw(), -9'000'000'000'000'000'000);
    EXPECT_EQ(oledate::toDateTime(oledate::kMinDate), QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    // 2958465.5 is noon on 9999-12-31, the last day the range holds.
    EXPECT_EQ(oledate::toDateTime(2958465.5), QDateTime(QDate(9999, 12, 31), QTime(12, 0)));
}
