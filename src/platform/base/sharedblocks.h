#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace base {

/// Appends `count` new elements to `out`, each shared through the block it was made in, and runs `init` on
/// each in order. A big result so costs no heap block per element; blocks of a bounded size are taken back
/// by the heap and handed out again when a result is read anew, where one block of a whole big result would
/// come from fresh pages every time.
template<class T, class Init> void appendInSharedBlocks(std::vector<std::shared_ptr<T>> &out, int count, Init init)
{
    constexpr int kBlockElements = 16384;
    for (int left = count; left > 0; left -= kBlockElements) {
        const auto block = std::make_shared<std::vector<T>>(size_t(std::min(left, kBlockElements)));
        for (T &element : *block) {
            init(element);
            out.push_back(std::shared_ptr<T>(block, &element));
        }
    }
}

} // namespace base
