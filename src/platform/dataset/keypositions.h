#pragma once

#include <QtGlobal>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace dataset {

/// Positions by 32-bit whole-number key: an open-addressing table (linear probing) whose slots hold the key
/// and the position side by side, so a search reads one or two adjacent slots and nothing else.
class TKeyPositions
{
public:
    /// Empties the table and sizes it for `count` keys (at most half the slots filled).
    void Reset(size_t count)
    {
        const size_t capacity = std::bit_ceil(std::max<size_t>(16, count * 2));
        m_slots.assign(capacity, Slot{});
        m_shift = 64 - std::countr_zero(capacity);
    }

    /// Stores `pos` under `key` unless the key is there already (the first position wins); false when the
    /// key is out of range, and the table cannot be used.
    bool AddFirst(qint64 key, int pos)
    {
        if (key < std::numeric_limits<qint32>::min() || key > std::numeric_limits<qint32>::max())
            return false;
        for (size_t i = slotOf(key);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot &s = m_slots[i];
            if (s.Pos < 0) {
                s = Slot{qint32(key), pos};
                return true;
            }
            if (s.Key == key)
                return true;
        }
    }

    /// The position stored under `key`, -1 when none.
    int Find(qint64 key) const
    {
        if (m_slots.empty() || key < std::numeric_limits<qint32>::min() || key > std::numeric_limits<qint32>::max())
            return -1;
        for (size_t i = slotOf(key);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot &s = m_slots[i];
            if (s.Pos < 0 || s.Key == key)
                return s.Pos;
        }
    }

    void Clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
    }

private:
    struct Slot
    {
        qint32 Key = 0;
        qint32 Pos = -1; // -1: empty
    };

    size_t slotOf(qint64 key) const
    {
        // Fibonacci hashing: consecutive keys (a table's IDs) land far apart.
        return size_t((quint64(key) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    std::vector<Slot> m_slots;
    int m_shift = 64;
};

} // namespace dataset
