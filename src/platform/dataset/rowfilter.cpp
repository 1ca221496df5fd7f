/*
 * Keeps the filter text with its parsed expression and judges a row by the expression first, then
 * by the OnFilterRecord handler.
 */
#include "platform/dataset/rowfilter.h"

#include "platform/dataset/filterexpr.h"

namespace dataset {

TRowFilter::TRowFilter() = default;

TRowFilter::~TRowFilter() = default;

void TRowFilter::SetText(const QString &text, const FieldIndex &fieldIndex)
{
    std::unique_ptr<TFilterExpression> expr;
    // Whitespace-only text clears the expression; the new one is parsed and bound in a local, and
    // the members change only after both succeed.
    if (!text.trimmed().isEmpty()) {
        expr = std::make_unique<TFilterExpression>(text);
        if (fieldIndex)
            expr->Bind(fieldIndex);
    }
    m_expr = std::move(expr);
    m_text = text;
}

void TRowFilter::Bind(const FieldIndex &fieldIndex)
{
    if (m_expr)
        m_expr->Bind(fieldIndex);
}

bool TRowFilter::Accepts(const ValueOf &valueOf, const Handler &handler) const
{
    // A row the expression turns away never reaches the handler; the handler starts from true.
    if (m_expr && !m_expr->Evaluate(valueOf, m_caseInsensitive))
        return false;
    bool accept = true;
    if (handler)
        handler(accept);
    return accept;
}

std::optional<TFilterExpression::FieldEquality> TRowFilter::FieldEqualsNumber() const
{
    return m_expr ? m_expr->FieldEqualsNumber() : std::nullopt;
}

} // namespace dataset
