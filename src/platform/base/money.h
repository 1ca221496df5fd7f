#pragma once

#include "platform/base/dberror.h"

#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <limits>
#include <optional>

/// Fixed-point currency: a signed 64-bit count of ten-thousandths, as Jet and OLE keep it.
class Money final
{
public:
    static constexpr qint64 kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 raw)
    {
        Money m;
        m.m_raw = raw;
        return m;
    }
    static constexpr qint64 kMaxUnits = std::numeric_limits<qint64>::max() / kScale;
    /// Whole units; beyond +-922337203685477 raises "Overflow".
    static constexpr Money fromUnits(qint64 units)
    {
        if (units > kMaxUnits || units < -kMaxUnits)
            throwOverflow();
        return fromRaw(units * kScale);
    }
    /// Nearest ten-thousandth of a double; ties go to even. NaN, infinities and values beyond the
    /// 64-bit range raise "Overflow".
    static Money fromDouble(double value);
    /// Whether `fromDouble` takes the value (false for NaN and infinities).
    static bool inRange(double value);
    /// Jet's error for a value money cannot hold.
    [[noreturn]] static void throwOverflow();
    /// Parses "-1234.5678", "1 234,56", "100.50": digits, one '.' or ',' separator, optional sign,
    /// blanks ignored. More than four decimals round half to even. Empty or malformed text, and a value
    /// beyond the 64-bit range, give nothing.
    static std::optional<Money> parse(const QString &text);

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(kScale); }
    /// Plain text with '.' and the decimals needed (up to four): "12.5", "-0.0001", "3".
    QString toString() const;
    /// Fixed number of decimals (0 to 4), '.' as separator, after rounding half to even.
    QString toString(int decimals) const;

    // Sums and differences beyond the 64-bit range raise "Overflow".
    constexpr Money operator-() const { return Money() - *this; }
    constexpr Money operator+(Money o) const
    {
        qint64 sum = 0;
        if (__builtin_add_overflow(m_raw, o.m_raw, &sum))
            throwOverflow();
        return fromRaw(sum);
    }
    constexpr Money operator-(Money o) const
    {
        qint64 difference = 0;
        if (__builtin_sub_overflow(m_raw, o.m_raw, &difference))
            throwOverflow();
        return fromRaw(difference);
    }
    constexpr Money &operator+=(Money o) { return *this = *this + o; }
    constexpr Money &operator-=(Money o) { return *this = *this - o; }
    /// Product with a quantity, rounded half to even to ten-thousandths.
    Money operator*(double factor) const;
    constexpr auto operator<=>(const Money &) const = default;

private:
    qint64 m_raw = 0;
};

/// Rounds to `decimals` (0..4) decimal places, half to even on the decimal digits.
Money roundTo(Money value, int decimals);

/// Integer division of a by b rounded half to even (b != 0).
qint64 divRoundHalfEven(qint64 a, qint64 b);

// Declared with the type, so every layer that carries money in a QVariant shares one registration.
Q_DECLARE_METATYPE(Money)
