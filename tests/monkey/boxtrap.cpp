/*
 * Counts steps sent in a row into message boxes of one text, and reports a trap once the count
 * reaches the limit.
 */
#include "monkey/boxtrap.h"

using namespace Qt::Literals::StringLiterals;

namespace monkey {

std::optional<Failure> BoxTrapWatch::stepInto(const std::optional<QString> &boxText)
{
    if (!boxText) {
        m_count = 0;
        return std::nullopt;
    }
    // A different text, or a count reset by a step that reached another window, starts the count
    // over at this box.
    if (*boxText != m_text || m_count == 0) {
        m_text = *boxText;
        m_count = 0;
    }
    if (++m_count < m_limit)
        return std::nullopt;
    return Failure{u"trap"_s,
                   u"the box \"%1\" was answered %2 times in a row and is still there"_s.arg(m_text).arg(m_count)};
}

} // namespace monkey
