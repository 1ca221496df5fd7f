#pragma once

// What the parser's source files share: the nesting limits, the error raise, and the nesting guard.
#include "platform/ado/ado.h"
#include "platform/ado/jet/jetsql_parser.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace ado::jet::detail {

// Jet gives up on deeply nested texts with this message too; the limits keep recursion off the
// stack's end whatever the input.
inline constexpr int kMaxNesting = 100;
inline constexpr int kMaxDepth = 1000;

inline const QString kTooComplex = QStringLiteral("Query is too complex.");

[[noreturn]] inline void raise(const QString &message)
{
    throw ado::OleError(message, ado::kDbErrorsInCommand);
}

inline int depthOf(const std::vector<ExprPtr> &args)
{
    int d = 0;
    for (const auto &a : args)
        d = std::max(d, a->depth);
    return d + 1;
}

class Parser::Nest
{
public:
    explicit Nest(Parser &p) : m_p(p)
    {
        if (++m_p.m_nesting > kMaxNesting)
            raise(kTooComplex);
    }
    ~Nest() { --m_p.m_nesting; }
    Nest(const Nest &) = delete;
    Nest &operator=(const Nest &) = delete;

private:
    Parser &m_p;
};

} // namespace ado::jet::detail
