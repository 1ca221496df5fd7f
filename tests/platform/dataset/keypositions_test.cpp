// Positions by whole-number key: dense and sparse key sets answer alike, against a plain map of the first
// position of each key.
#include "platform/dataset/keypositions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

using dataset::TKeyPositions;

namespace {

constexpr qint64 kMin32 = std::numeric_limits<qint32>::min();
constexpr qint64 kMax32 = std::numeric_limits<qint32>::max();

std::vector<qint64> range(qint64 from, qint64 to, qint64 step = 1)
{
    std::vector<qint64> out;
    for (qint64 k = from; k <= to; k += step)
        out.push_back(k);
    return out;
}

} // namespace

// Each case lists keys by position and checks Find against a std::map of first positions, so
// dense, sparse, repeated and extreme key sets must all answer alike.
TEST(KeyPositions, FindsTheFirstPositionOfEveryKeyAndNothingElse)
{
    struct Case
    {
        const char *what;
        std::vector<qint64> keys; // by position
    };
    // Each position p is swapped exactly once, with its mirror 2999 - p, because every such pair
    // has one even member that drives the swap; the loop therefore reverses the list to 3000,
    // 2999, ..., 1.
    std::vector<qint64> shuffled = range(1, 3000);
    for (size_t i = 0; i < shuffled.size(); i += 2)
        std::swap(shuffled[i], shuffled[shuffled.size() - 1 - i]);
    std::vector<qint64> withGaps = range(100, 5000);
    // Removing positions 10 to 899 drops keys 110 to 999, which leaves 100..109 and 1000..5000.
    withGaps.erase(withGaps.begin() + 10, withGaps.begin() + 900);
    std::vector<qint64> repeated = range(1, 2000);
    // 7 already stands at position 6, so its first position stays 6; 1999 now first appears at
    // 502, ahead of its place at 2001.
    repeated.insert(repeated.begin() + 500, {7, 7, 1999});
    const Case cases[] = {
        {"counter IDs in another order", shuffled},
        {"a dense range with gaps", withGaps},
        {"negative and positive keys", range(-1500, 1500)},
        {"repeated keys", repeated},
        {"sparse keys", range(-50'000'000, 50'000'000, 1'000'003)},
        {"the ends of 32 bits", {kMin32, kMin32 + 1, 0, kMax32 - 1, kMax32}},
        {"a single key", {42}},
        {"no key", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TKeyPositions index;
        // Reset takes the number of keys about to be added.
        index.Reset(c.keys.size());
        std::map<qint64, int> first;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            // Positions are the vector indices, so the expected answer for a key is simply where
            // it first occurs.
            ASSERT_TRUE(index.Add(c.keys[i], int(i)));
            // try_emplace leaves an existing entry alone, so the map keeps the first position of a
            // repeated key, which is the position Find must return.
            first.try_emplace(c.keys[i], int(i));
        }
        // Build comes after every Add and before any Find.
        index.Build();
        for (const auto &[key, pos] : first)
            ASSERT_EQ(index.Find(key), pos) << key;
        // Misses: next to every key, past both ends, and outside 32 bits.
        std::vector<qint64> probes{kMin32 - 1, kMax32 + 1, std::numeric_limits<qint64>::min(),
                                   std::numeric_limits<qint64>::max()};
        // Neighbours of every key probe the gaps, for example 109 and 1000 around the removed
        // block in the withGaps case.
        for (const auto &[key, pos] : first) {
            probes.push_back(key - 1);
            probes.push_back(key + 1);
        }
        for (const qint64 key : probes) {
            // In dense ranges most neighbours are keys themselves, so they are skipped here; their
            // positions were already checked above.
            if (!first.contains(key)) {
                ASSERT_EQ(index.Find(key), -1) << key;
            }
        }
    }
}

TEST(KeyPositions, AKeyBeyond32BitsIsRefusedAndResetForgetsTheOldKeys)
{
    TKeyPositions index;
    index.Reset(2);
    // Add returns false for a key one past either 32-bit end.
    EXPECT_FALSE(index.Add(kMax32 + 1, 0));
    EXPECT_FALSE(index.Add(kMin32 - 1, 0));

    index.Reset(3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(index.Add(10 + i, i));
    index.Build();
    ASSERT_EQ(index.Find(11), 1);
    // Reset(1) followed by Build over a key far from 10..12 must leave 11 unanswered, so nothing
    // from the earlier build may carry over.
    index.Reset(1);
    ASSERT_TRUE(index.Add(5'000'000, 0)); // far from the old keys
    index.Build();
    EXPECT_EQ(index.Find(11), -1);
    EXPECT_EQ(index.Find(5'000'000), 0);
    // Clear alone, with no Build after it, already makes Find miss.
    index.Clear();
    EXPECT_EQ(index.Find(5'000'000), -1);
}

TEST(KeyPositions, KeysAppendedAfterTheBuildAreFoundAsIfAddedBefore)
{
    // Built over the first keys in either form, then grown key by key past many doublings of its table.
    struct Case
    {
        const char *what;
        std::vector<qint64> first;
        std::vector<qint64> appended;
    };
    std::vector<qint64> descending = range(1, 20000);
    std::reverse(descending.begin(), descending.end());
    // head holds the 256 newest keys, 20000 down to 19745; tail holds the remaining 19744 keys,
    // appended one at a time.
    const std::vector<qint64> head(descending.begin(), descending.begin() + 256);
    const std::vector<qint64> tail(descending.begin() + 256, descending.end());
    std::vector<qint64> withRepeats = range(300, 5000, 7);
    // 300 already stands in the first part and opens range(300, 5000, 7), so it is met three
    // times; 1 is met twice; both 32-bit ends are appended as well.
    withRepeats.insert(withRepeats.end(), {1, 300, 1, kMin32, kMax32});
    const Case cases[] = {
        {"counter IDs newest first (a direct array at first)", head, tail},
        {"sparse keys (a table at first)", range(-50'000'000, 50'000'000, 10'000'019), range(5, 40'000, 3)},
        {"repeated keys keep their first position", range(1, 300), withRepeats},
        {"nothing built before", {}, range(1, 1000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TKeyPositions index;
        index.Reset(c.first.size());
        std::map<qint64, int> first;
        int pos = 0;
        for (const qint64 key : c.first) {
            ASSERT_TRUE(index.Add(key, pos));
            first.try_emplace(key, pos++);
        }
        index.Build();
        for (const qint64 key : c.appended) {
            // Append takes the next position after those already given, so positions stay
            // continuous across the build.
            ASSERT_TRUE(index.Append(key, pos));
            first.try_emplace(key, pos++);
        }
        for (const auto &[key, at] : first)
            ASSERT_EQ(index.Find(key), at) << key;
        for (const auto &[key, at] : first) {
            // kMax32 is skipped because its neighbour lies outside 32 bits, which the first test
            // already covers.
            if (!first.contains(key + 1) && key < kMax32) {
                ASSERT_EQ(index.Find(key + 1), -1) << key + 1;
            }
        }
    }
    // Append also refuses an out-of-range key on an index built with no Reset and no keys.
    TKeyPositions index;
    index.Build();
    EXPECT_FALSE(index.Append(kMax32 + 1, 0));
}
