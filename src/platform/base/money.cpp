#include "platform/base/money.h"
#include "platform/base/moneyproduct.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr qint64 kPow10[] = {1, 10, 100, 1000, 10000};

__extension__ typedef __int128 Wide; // the compiler's 128-bit integer, outside ISO C++

} // namespace

qint64 divRoundHalfEven(qint64 a, qint64 b)
{
    Q_ASSERT(b != 0);
    if (b < 0) {
        a = -a;
        b = -b;
    }
    qint64 q = a / b;
    qint64 r = a % b;
    if (r < 0) {
        --q;
        r += b;
    }
    // Now a = q*b + r with 0 <= r < b.
    const qint64 twice = 2 * r;
    if (twice > b || (twice == b && (q & 1)))
        ++q;
    return q;
}

void Money::throwOverflow()
{
    throw dbc::DbError(QStringLiteral("Overflow"));
}

bool Money::inRange(double value)
{
    // 2^63: the first double a signed 64-bit count cannot hold. NaN fails both comparisons.
    constexpr double kLimit = 9223372036854775808.0;
    const double scaled = value * double(kScale);
    return scaled >= -kLimit && scaled < kLimit;
}

Money Money::fromDouble(double value)
{
    if (!inRange(value))
        throwOverflow();
    const double scaled = value * double(kScale);
    const double floorV = std::floor(scaled);
    const double diff = scaled - floorV;
    qint64 result = qint64(floorV);
    // Binary noise below 1e-6 of a unit counts as an exact tie or an exact value.
    if (std::fabs(diff - 0.5) < 1e-6)
        result += (result & 1) ? 1 : 0;
    else if (diff > 0.5)
        ++result;
    return fromRaw(result);
}

std::optional<Money> Money::parse(const QString &text)
{
    bool negative = false;
    bool seenDigit = false;
    bool seenSep = false;
    bool seenSign = false;
    quint64 whole = 0;
    QString frac;
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar(0x00A0))
            continue;
        if ((c == u'-' || c == u'+') && !seenDigit && !seenSep && !seenSign) {
            negative = c == u'-';
            seenSign = true;
        } else if ((c == u'.' || c == u',') && !seenSep) {
            seenSep = true;
        } else if (c >= u'0' && c <= u'9') {
            seenDigit = true;
            if (seenSep) {
                frac.append(c);
            } else {
                whole = whole * 10 + quint64(c.unicode() - u'0');
                if (whole > quint64(kMaxUnits))
                    return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    quint64 magnitude = whole * quint64(kScale);
    if (!frac.isEmpty()) {
        // Keep five digits: four and one to round on, plus a sticky flag for the rest.
        quint64 fracScaled = 0;
        for (int i = 0; i < 4; ++i)
            fracScaled = fracScaled * 10 + quint64(i < frac.size() ? frac[i].unicode() - u'0' : 0);
        if (frac.size() > 4) {
            const int next = frac[4].unicode() - u'0';
            bool rest = false;
            for (qsizetype i = 5; i < frac.size(); ++i)
                rest = rest || frac[i] != u'0';
            if (next > 5 || (next == 5 && (rest || (fracScaled & 1))))
                ++fracScaled;
        }
        magnitude += fracScaled;
    }
    // The negative side reaches one ten-thousandth further than the positive one.
    constexpr quint64 kTop = quint64(std::numeric_limits<qint64>::max());
    if (magnitude > kTop + (negative ? 1 : 0))
        return std::nullopt;
    return fromRaw(negative ? qint64(0 - magnitude) : qint64(magnitude));
}

QString Money::toString() const
{
    QString s = toString(4);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

QString Money::toString(int decimals) const
{
    Q_ASSERT(decimals >= 0 && decimals <= 4);
    const qint64 rounded = roundTo(*this, decimals).raw();
    const bool negative = rounded < 0;
    const quint64 absRaw = negative ? quint64(-(rounded + 1)) + 1 : quint64(rounded);
    QString out = QString::number(absRaw / quint64(kScale));
    if (decimals > 0) {
        const quint64 frac = (absRaw % quint64(kScale)) / quint64(kPow10[4 - decimals]);
        out += u'.' + QString::number(frac).rightJustified(decimals, u'0');
    }
    if (negative)
        out.prepend(u'-');
    return out;
}

Money Money::operator*(double factor) const
{
    // Exact for the values money meets (quantities with a few decimals); doubles carry 15-16 digits.
    return fromDouble(toDouble() * factor);
}

Money operator*(Money a, Money b)
{
    // Both sides carry four decimals, so the raw product carries eight: 128 bits hold it whole.
    constexpr qint64 kScale = Money::kScale;
    const Wide product = Wide(a.raw()) * Wide(b.raw());
    Wide q = product / kScale;
    Wide r = product % kScale;
    if (r < 0) {
        --q;
        r += kScale;
    }
    if (2 * r > kScale || (2 * r == kScale && (q & 1)))
        ++q;
    if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
        Money::throwOverflow();
    return Money::fromRaw(qint64(q));
}

Money roundTo(Money value, int decimals)
{
    Q_ASSERT(decimals >= 0 && decimals <= 4);
    const qint64 unit = kPow10[4 - decimals];
    return Money::fromRaw(divRoundHalfEven(value.raw(), unit) * unit);
}
