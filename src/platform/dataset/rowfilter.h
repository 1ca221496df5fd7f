#pragma once

#include "platform/dataset/filterexpr.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace dataset {

/// The filter of a dataset's rows, apart from the dataset: the filter text and its parsed expression,
/// whether filtering is on, letter case, how a row is judged and which stored rows stay reachable. The
/// dataset supplies the row being judged: its field values by field index, and OnFilterRecord.
class TRowFilter final
{
public:
    /// The index of a field by name, negative when there is none.
    using FieldIndex = std::function<int(const QString &)>;
    /// The judged row's value of field `index`.
    using ValueOf = std::function<QVariant(int)>;
    /// OnFilterRecord for the judged row: clears `accept` to turn the row away.
    using Handler = std::function<void(bool &)>;

    TRowFilter();
    ~TRowFilter();
    TRowFilter(const TRowFilter &) = delete;
    TRowFilter &operator=(const TRowFilter &) = delete;

    const QString &Text() const { return m_text; }
    /// Parses `text` (blank: no expression) and resolves its field names through `fieldIndex` unless that is
    /// empty (then `Bind` does it later). Throws DbError when the text does not parse or names an unknown
    /// field, leaving the filter as it was.
    void SetText(const QString &text, const FieldIndex &fieldIndex);
    /// Resolves the expression's field names again (the fields were laid out anew). Throws DbError for an
    /// unknown field.
    void Bind(const FieldIndex &fieldIndex);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool CaseInsensitive() const { return m_caseInsensitive; }
    void SetCaseInsensitive(bool value) { m_caseInsensitive = value; }

    /// Whether rows are judged at all: the filter is on and has an expression or a handler to judge by.
    bool Judges(bool hasHandler) const { return m_enabled && (m_expr || hasHandler); }
    /// Whether the row whose values `valueOf` gives passes: the expression must hold (a Null comparison does
    /// not), then `handler`, when there is one, has the last word.
    bool Accepts(const ValueOf &valueOf, const Handler &handler) const;

    /// For a filter text "field = whole number": the field (its index once bound) and the number (only the
    /// rows with that number in that field can pass, so a dataset may look them up instead of judging every
    /// row).
    std::optional<TFilterExpression::FieldEquality> FieldEqualsNumber() const;

    /// The reachable rows: those of `rows` that pass, in their order, into `view`; all of them when nothing
    /// judges. `judge(row)` tells whether a row passes (the dataset makes it the judged row and asks
    /// `Accepts`).
    template<class Row, class Judge>
    void Select(const std::vector<Row> &rows, std::vector<Row> &view, bool hasHandler, Judge judge) const
    {
        if (!Judges(hasHandler)) {
            view = rows;
            return;
        }
        view.clear();
        view.reserve(rows.size());
        for (const Row &row : rows) {
            if (judge(row))
                view.push_back(row);
        }
    }

private:
    QString m_text;
    std::unique_ptr<TFilterExpression> m_expr;
    bool m_enabled = false;
    bool m_caseInsensitive = false;
};

} // namespace dataset
