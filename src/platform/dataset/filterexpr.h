#pragma once

#include "platform/dataset/dsdefs.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace dataset {

/// A parsed filter text: comparisons (= <> < > <= >=) of field names (bare or in [ ]), numbers,
/// 'texts' (a quote doubled inside), Null, True and False; IS [NOT] NULL; AND, OR, NOT and parentheses.
/// A comparison with a Null side is unknown (NOT keeps it unknown); a row passes only when the whole is true. A text
/// ending in "*" compared with "=" matches as a prefix.
class TFilterExpression final
{
public:
    /// Throws DbError on a syntax error.
    explicit TFilterExpression(const QString &text);
    ~TFilterExpression();
    TFilterExpression(const TFilterExpression &) = delete;
    TFilterExpression &operator=(const TFilterExpression &) = delete;

    /// Resolves field names to slots through `fieldIndex` (a negative answer throws DbError).
    void Bind(const std::function<int(const QString &)> &fieldIndex);
    /// True when the record whose field values `value(slot)` gives passes.
    bool Evaluate(const std::function<QVariant(int)> &value, bool caseInsensitive) const;
    /// A text that is only "field = whole number": see `TFieldEquality`.
    using FieldEquality = TFieldEquality;
    std::optional<FieldEquality> FieldEqualsNumber() const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};

} // namespace dataset
