#pragma once

#include "platform/dataset/fieldvalue.h"
#include "platform/dataset/sortinput.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace dataset {

/// The client sort of a dataset's rows, apart from the dataset: the sorted-fields text and the order.
class TRowOrder final
{
public:
    /// One key as the text gives it: the field name (brackets taken off) and its direction.
    struct Key
    {
        QString Name;
        bool Descending = false;
    };

    /// A key's value as a reader hands it to the sort.
    using Input = TSortInput;

    /// Reads "Nm; [Dt] DESC, N ASC": keys split at ';' or ',', an ASC or DESC last word is the direction
    /// (case does not matter), anything else is part of the name.
    static std::vector<Key> Parse(const QString &sortedFields);

    /// Sorts `rows` stably by the keys, `descending[k]` telling key k's direction and `valueOf(row, k)` its
    /// value (an `Input`; texts compare without letter case). Rows already in order cost one pass and stay;
    /// other rows have their keys read and prepared once each, then sorted.
    template<class Row, class ValueOf>
    static void Sort(std::vector<Row> &rows, const std::vector<bool> &descending, ValueOf valueOf)
    {
        const size_t keys = descending.size();
        if (keys == 0 || rows.size() < 2 || inOrder(rows, descending, valueOf))
            return;
        Keys prepared;
        prepared.reserve(rows.size() * keys);
        for (const Row &row : rows) {
            for (size_t k = 0; k < keys; ++k)
                prepared.add(valueOf(row, k));
        }
        std::vector<size_t> order(rows.size());
        for (size_t j = 0; j < order.size(); ++j)
            order[j] = j;
        if (keys == 1) {
            const int sign = descending[0] ? -1 : 1;
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return sign * Keys::compare(prepared, a, prepared, b) < 0; });
        } else {
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                return before(prepared, a * keys, prepared, b * keys, descending) < 0;
            });
        }
        prepared = {};
        std::vector<Row> sorted;
        sorted.reserve(rows.size());
        for (const size_t j : order)
            sorted.push_back(std::move(rows[j]));
        rows = std::move(sorted);
    }

private:
    /// The weights of a sort's text keys, back to back.
    class Weights
    {
    public:
        /// Room for `n` more units after those taken.
        char16_t *room(size_t n)
        {
            if (m_units.size() < m_used + n)
                m_units.resize(std::max(m_units.size() * 2, m_used + n));
            return m_units.data() + m_used;
        }
        /// Takes `n` units of the room; returns where they start.
        size_t take(size_t n) { return std::exchange(m_used, m_used + n); }
        void clear() { m_used = 0; }
        const char16_t *data() const { return m_units.data(); }

    private:
        std::vector<char16_t> m_units; // as many as there is room for
        size_t m_used = 0;
    };

    /// A key as the sort compares it. A text's weights go to a buffer kept for all keys: one code unit per
    /// letter, letter case folded and ordered so that comparing the code units orders as `compareText` does
    /// (Ё right after Е); a text holding U+FFFF, which leaves no unit above it, keeps its folded letters there
    /// instead and is compared by `compareText`.
    class SortValue
    {
    public:
        enum class KeyKind : quint8 { Other, Weights, Folded, Integer, Real };

        SortValue(const Input &input, Weights &weights);
        /// The folded letters of a text.
        QString folded(const char16_t *weights) const;
        static bool isNull(const Input &input) { return !input.IsStored && !input.Value.isValid(); }
        /// The value as the reader would have read it.
        static QVariant value(const Input &input);

        quint64 Head = 0;   // the first four weights, the first highest, 0 past the end; a number's bits
        quint64 Next = 0;   // the four after them, the same way
        size_t Start = 0;   // a text's weights or folded letters in the buffer
        qsizetype Size = 0; // their units
        KeyKind Kind = KeyKind::Other;

    private:
        /// Weights of `text`, or its folded letters when it holds U+FFFF.
        void prepare(QStringView text, Weights &weights);
        /// Weights of valid UTF-8 straight from its bytes; false (nothing kept) for bytes that are not, or
        /// that hold U+FFFF or another noncharacter, which are left to `utf8Text`.
        bool prepareUtf8(QByteArrayView bytes, Weights &weights);
        void setHead(const char16_t *w);
    };

    /// The keys of rows, prepared: what comparisons read side by side, the inputs apart.
    class Keys
    {
    public:
        void reserve(size_t n)
        {
            m_values.reserve(n);
            m_inputs.reserve(n);
        }
        void add(Input input)
        {
            m_values.emplace_back(input, m_weights);
            m_inputs.push_back(std::move(input));
        }
        void clear()
        {
            m_values.clear();
            m_inputs.clear();
            m_weights.clear();
        }
        /// As `compareValues` orders key `i` of `a` and key `j` of `b`, without letter case.
        static int compare(const Keys &a, size_t i, const Keys &b, size_t j)
        {
            const SortValue &x = a.m_values[i];
            const SortValue &y = b.m_values[j];
            if (x.Kind == SortValue::KeyKind::Weights && y.Kind == SortValue::KeyKind::Weights) {
                if (x.Head != y.Head)
                    return x.Head < y.Head ? -1 : 1;
                if (x.Next != y.Next)
                    return x.Next < y.Next ? -1 : 1;
                return compareWeightsAfterHead(a.m_weights.data() + x.Start, x.Size, b.m_weights.data() + y.Start,
                                               y.Size);
            }
            return compareOther(a, i, b, j);
        }

    private:
        static int compareOther(const Keys &a, size_t i, const Keys &b, size_t j);
        /// Compares weights whose first eight units (or all, when shorter) are equal: four units at a time,
        /// then by length.
        static int compareWeightsAfterHead(const char16_t *p, qsizetype na, const char16_t *q, qsizetype nb)
        {
            const qsizetype n = std::min(na, nb);
            qsizetype i = std::min<qsizetype>(8, n);
            for (; i + 4 <= n; i += 4) {
                quint64 x;
                quint64 y;
                std::memcpy(&x, p + i, sizeof x);
                std::memcpy(&y, q + i, sizeof y);
                if (x == y)
                    continue;
                if constexpr (std::endian::native == std::endian::little)
                    i += std::countr_zero(x ^ y) / 16; // the first unit that differs
                break;
            }
            for (; i < n; ++i) {
                if (p[i] != q[i])
                    return p[i] < q[i] ? -1 : 1;
            }
            return na == nb ? 0 : (na < nb ? -1 : 1);
        }

        std::vector<SortValue> m_values;
        std::vector<Input> m_inputs;
        Weights m_weights;
    };

    /// Negative when the keys of `a` from `i` come before those of `b` from `j` in the order, positive when
    /// after, 0 when equal.
    static int before(const Keys &a, size_t i, const Keys &b, size_t j, const std::vector<bool> &descending)
    {
        for (size_t k = 0; k < descending.size(); ++k) {
            const int c = Keys::compare(a, i + k, b, j + k);
            if (c != 0)
                return descending[k] ? -c : c;
        }
        return 0;
    }

    // Reads each row's keys once, keeping only the previous row's.
    template<class Row, class ValueOf>
    static bool inOrder(const std::vector<Row> &rows, const std::vector<bool> &descending, ValueOf &valueOf)
    {
        const size_t keys = descending.size();
        Keys previous;
        Keys current;
        previous.reserve(keys);
        current.reserve(keys);
        for (size_t row = 0; row < rows.size(); ++row) {
            current.clear();
            for (size_t k = 0; k < keys; ++k)
                current.add(valueOf(rows[row], k));
            if (row > 0 && before(current, 0, previous, 0, descending) < 0)
                return false;
            std::swap(previous, current);
        }
        return true;
    }
};

} // namespace dataset
