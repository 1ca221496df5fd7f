#pragma once

#include "platform/dataset/fieldvalue.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstddef>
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
    /// value (texts compare without letter case). Rows already in that order cost one pass and stay; other
    /// rows have their keys read and folded once each, then sorted.
    template<class Row, class ValueOf>
    static void Sort(std::vector<Row> &rows, const std::vector<bool> &descending, ValueOf valueOf)
    {
        const size_t keys = descending.size();
        if (keys == 0 || inOrder(rows, descending, valueOf))
            return;
        std::vector<SortValue> values;
        values.reserve(rows.size() * keys);
        for (const Row &row : rows) {
            for (size_t k = 0; k < keys; ++k)
                values.emplace_back(valueOf(row, k));
        }
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            for (size_t k = 0; k < keys; ++k) {
                const int c = SortValue::compare(values[a * keys + k], values[b * keys + k]);
                if (c != 0)
                    return descending[k] ? c > 0 : c < 0;
            }
            return false;
        });
        values = {};
        std::vector<Row> sorted;
        sorted.reserve(rows.size());
        for (const size_t i : order)
            sorted.push_back(std::move(rows[i]));
        rows = std::move(sorted);
    }

private:
    /// A key as the sort compares it: a text with its letter case folded once.
    class SortValue
    {
    public:
        explicit SortValue(QVariant value);
        /// As `compareValues` orders the values, without letter case.
        static int compare(const SortValue &a, const SortValue &b);

    private:
        QVariant m_value;
        QString m_folded; // a text's letters in lower case (shares the text when it has no capitals)
        bool m_text = false;
    };

    // Reads each row's keys once.
    template<class Row, class ValueOf>
    static bool inOrder(const std::vector<Row> &rows, const std::vector<bool> &descending, ValueOf &valueOf)
    {
        const size_t keys = descending.size();
        std::vector<QVariant> previous(keys);
        std::vector<QVariant> current(keys);
        for (size_t row = 0; row < rows.size(); ++row) {
            for (size_t k = 0; k < keys; ++k)
                current[k] = valueOf(rows[row], k);
            for (size_t k = 0; row > 0 && k < keys; ++k) {
                const int c = compareValues(previous[k], current[k], true);
                if (c == 0)
                    continue;
                if (descending[k] ? c < 0 : c > 0)
                    return false;
                break;
            }
            std::swap(previous, current);
        }
        return true;
    }
};

} // namespace dataset
