#pragma once

#include "monkey/failure.h"

#include <QString>

#include <optional>

namespace monkey {

/// A message box that takes answer after answer and stays, or comes back at once: steps sent into boxes
/// of the same text, with no key or click reaching another window between them, up to a limit (a box
/// that each typed key of a text opens anew is answered between keys that reach their window).
class BoxTrapWatch
{
public:
    explicit BoxTrapWatch(int limit) : m_limit(limit) {}
    /// A step sent into a message box, with its text; nothing: a key or click reached another window.
    /// The failure once `limit` steps in a row went into boxes of one text.
    std::optional<Failure> stepInto(const std::optional<QString> &boxText);

private:
    int m_limit;
    QString m_text;
    int m_count = 0;
};

} // namespace monkey
