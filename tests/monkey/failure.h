#pragma once

#include <QString>

namespace monkey {

/// What broke: the invariant ("crash", "qt-message", "error-box", "database", "range", "link",
/// "unchanged", "size", "hang", "trap", or one of the oracles' kinds) and what was seen.
struct Failure
{
    QString kind;
    QString text;
};

} // namespace monkey
