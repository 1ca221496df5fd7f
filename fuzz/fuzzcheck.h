#pragma once

#include <cstdlib>

/// A property a fuzz target checks: when it does not hold, the run stops as a finding.
inline void fuzzCheck(bool ok)
{
    if (!ok)
        std::abort();
}
