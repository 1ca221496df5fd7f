#pragma once

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace dataset {

/// Positions by 32-bit whole-number key. Keys that fill their range closely (a table's counter IDs) go to a
/// direct array indexed by key − smallest key, 4 bytes a key; other keys to an open-addressing table (linear
/// probing) whose slots hold the key and the position side by side. A search reads one array element, or
/// one or two adjacent slots, and nothing else.
class TKeyPositions
{
public:
    /// Empties the index and makes room for `count` keys to be added.
    void Reset(size_t count)
    {
        Clear();
        m_added.reserve(count);
    }

    /// Adds `pos` under `key`; false when the key is out of range, and the index cannot be used.
    bool Add(qint64 key, int pos)
    {
        Q_ASSERT(pos >= 0);
        if (!inRange(key))
            return false;
        m_added.push_back(Slot{qint32(key), pos});
        return true;
    }

    /// Builds the index of the keys added; a repeated key keeps the position added first.
    void Build()
    {
        if (m_added.empty())
            return;
        const auto [lo, hi] = std::minmax_element(m_added.begin(), m_added.end(),
                                                  [](const Slot &a, const Slot &b) { return a.Key < b.Key; });
        const size_t range = size_t(qint64(hi->Key) - qint64(lo->Key) + 1);
        const size_t capacity = std::bit_ceil(std::max<size_t>(16, m_added.size() * 2));
        // The direct array when it takes no more room than the table would.
        if (range * sizeof(qint32) <= capacity * sizeof(Slot)) {
            m_min = lo->Key;
            m_direct.assign(range, -1);
            for (const Slot &s : m_added) {
                qint32 &at = m_direct[size_t(qint64(s.Key) - m_min)];
                if (at < 0)
                    at = s.Pos;
            }
        } else {
            makeTable(capacity);
            for (const Slot &s : m_added)
                m_count += addFirst(s);
        }
        m_added.clear();
        m_added.shrink_to_fit();
    }

    /// Adds `pos` under `key` to the built index, a key already there keeping its position; false when the
    /// key is out of range. The index then keeps the table form, which grows as keys come.
    bool Append(qint64 key, int pos)
    {
        Q_ASSERT(pos >= 0 && m_added.empty());
        if (!inRange(key))
            return false;
        if (!m_direct.empty()) {
            std::vector<Slot> kept;
            for (size_t i = 0; i < m_direct.size(); ++i) {
                if (m_direct[i] >= 0)
                    kept.push_back(Slot{qint32(m_min + qint64(i)), m_direct[i]});
            }
            m_direct = {};
            rehash(kept, kept.size() + 1);
        } else if ((m_count + 1) * 2 > m_slots.size()) {
            std::vector<Slot> kept;
            kept.reserve(m_count);
            for (const Slot &s : m_slots) {
                if (s.Pos >= 0)
                    kept.push_back(s);
            }
            rehash(kept, m_count + 1);
        }
        m_count += addFirst(Slot{qint32(key), pos});
        return true;
    }

    /// The position stored under `key`, -1 when none.
    int Find(qint64 key) const
    {
        if (!inRange(key))
            return -1;
        if (!m_direct.empty()) {
            const quint64 at = quint64(key - m_min);
            return at < m_direct.size() ? m_direct[size_t(at)] : -1;
        }
        if (m_slots.empty())
            return -1;
        for (size_t i = slotOf(key);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot &s = m_slots[i];
            if (s.Pos < 0 || s.Key == key)
                return s.Pos;
        }
    }

    void Clear()
    {
        m_added = {};
        m_direct = {};
        m_slots = {};
        m_count = 0;
    }

private:
    struct Slot
    {
        qint32 Key = 0;
        qint32 Pos = -1; // -1: empty
    };

    static bool inRange(qint64 key)
    {
        return key >= std::numeric_limits<qint32>::min() && key <= std::numeric_limits<qint32>::max();
    }

    void makeTable(size_t capacity)
    {
        m_slots.assign(capacity, Slot{});
        m_shift = 64 - std::countr_zero(capacity);
        m_count = 0;
    }

    // Room for `count` keys at most half the slots (so a search stays short), then `kept` again.
    void rehash(const std::vector<Slot> &kept, size_t count)
    {
        makeTable(std::bit_ceil(std::max<size_t>(16, count * 2)));
        for (const Slot &s : kept)
            m_count += addFirst(s);
    }

    // 1 when the key was new, 0 when it was there.
    size_t addFirst(const Slot &added)
    {
        for (size_t i = slotOf(added.Key);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot &s = m_slots[i];
            if (s.Pos < 0) {
                s = added;
                return 1;
            }
            if (s.Key == added.Key)
                return 0;
        }
    }

    size_t slotOf(qint64 key) const
    {
        // Fibonacci hashing: consecutive keys land far apart.
        return size_t((quint64(key) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    std::vector<Slot> m_added;    // keys added since Reset, in the order added
    std::vector<qint32> m_direct; // position by key − m_min, -1: none
    qint64 m_min = 0;
    std::vector<Slot> m_slots;
    size_t m_count = 0; // keys in m_slots
    int m_shift = 64;
};

} // namespace dataset
