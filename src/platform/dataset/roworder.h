#pragma once

#include "platform/dataset/fieldvalue.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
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

    /// Reads "Nm; [Dt] DESC, N ASC": keys split at ';' or ',', an ASC or DESC last word is the direction
    /// (case does not matter), anything else is part of the name.
    static std::vector<Key> Parse(const QString &sortedFields);

    /// Sorts `rows` stably by the keys, `descending[k]` telling key k's direction and `valueOf(row, k)` its
    /// value (texts compare without letter case). Rows already in order cost one pass and stay; other rows
    /// have their keys read and prepared once each, then sorted.
    template<class Row, class ValueOf>
    static void Sort(std::vector<Row> &rows, const std::vector<bool> &descending, ValueOf valueOf)
    {
        const size_t keys = descending.size();
        if (keys == 0 || rows.size() < 2 || inOrder(rows, descending, valueOf))
            return;
        std::vector<SortValue> values;
        values.reserve(rows.size() * keys);
        for (const Row &row : rows) {
            for (size_t k = 0; k < keys; ++k)
                values.emplace_back(valueOf(row, k));
        }
        std::vector<size_t> order(rows.size());
        for (size_t j = 0; j < order.size(); ++j)
            order[j] = j;
        if (keys == 1) {
            const int sign = descending[0] ? -1 : 1;
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return sign * SortValue::compare(values[a], values[b]) < 0; });
        } else {
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                return before(&values[a * keys], &values[b * keys], descending) < 0;
            });
        }
        values = {};
        std::vector<Row> sorted;
        sorted.reserve(rows.size());
        for (const size_t j : order)
            sorted.push_back(std::move(rows[j]));
        rows = std::move(sorted);
    }

private:
    /// A key as the sort compares it. A text becomes one code unit per letter, letter case folded and ordered
    /// so that comparing the code units orders as `compareText` does (Ё right after Е); a text holding
    /// U+FFFF, which leaves no unit above it, keeps its folded letters and is compared by `compareText`.
    class SortValue
    {
    public:
        explicit SortValue(QVariant value);
        /// As `compareValues` orders the values, without letter case.
        static int compare(const SortValue &a, const SortValue &b)
        {
            if (a.m_kind == Kind::Weights && b.m_kind == Kind::Weights) {
                if (a.m_head != b.m_head)
                    return a.m_head < b.m_head ? -1 : 1;
                return compareWeightsAfterHead(a.m_text, b.m_text);
            }
            return compareOther(a, b);
        }

    private:
        enum class Kind : quint8 { Other, Weights, Folded };
        /// The folded letters of a text kept as weights.
        QString folded() const;
        static int compareOther(const SortValue &a, const SortValue &b);
        /// Compares weights whose first four units (or all, when shorter) are equal: four units at a time,
        /// then by length.
        static int compareWeightsAfterHead(QStringView a, QStringView b)
        {
            const char16_t *p = a.utf16();
            const char16_t *q = b.utf16();
            const qsizetype n = std::min(a.size(), b.size());
            qsizetype i = std::min<qsizetype>(4, n);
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
            return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
        }

        QVariant m_value;
        QString m_text;     // a text's weights or folded letters
        quint64 m_head = 0; // the first four weights, the first highest, 0 past the end
        Kind m_kind = Kind::Other;
    };

    /// Negative when keys `a` come before keys `b` in the order, positive when after, 0 when equal.
    static int before(const SortValue *a, const SortValue *b, const std::vector<bool> &descending)
    {
        for (size_t k = 0; k < descending.size(); ++k) {
            const int c = SortValue::compare(a[k], b[k]);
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
        std::vector<SortValue> previous;
        std::vector<SortValue> current;
        previous.reserve(keys);
        current.reserve(keys);
        for (size_t row = 0; row < rows.size(); ++row) {
            current.clear();
            for (size_t k = 0; k < keys; ++k)
                current.emplace_back(valueOf(rows[row], k));
            if (row > 0 && before(current.data(), previous.data(), descending) < 0)
                return false;
            std::swap(previous, current);
        }
        return true;
    }
};

} // namespace dataset
