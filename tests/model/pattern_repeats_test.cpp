// Changes within a window and repeating blocks of a text sequence.

#include "app/model/pattern_repeats.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

using Texts = std::vector<std::string>;

TEST(CountPatternChanges, CountsNeighboursThatDifferInTheWindow) {
    const Texts texts = {"A", "A", "B", "B", "C"};
    // The window may run past the end: of the four neighbouring pairs, only A-B and B-C differ. A
    // window of one text has no pair to compare.
    EXPECT_EQ(count_pattern_changes(texts, 0, 8), 2u);
    EXPECT_EQ(count_pattern_changes(texts, 3, 1), 0u);
    EXPECT_EQ(count_pattern_changes(texts, 1, 2), 1u);
    EXPECT_EQ(count_pattern_changes(texts, 9, 3), 0u);
    // Start plus length would wrap round to 1 here, so the window's end has to be clamped without
    // that sum. The remaining B, B, C hold one change.
    EXPECT_EQ(count_pattern_changes(texts, 2, std::numeric_limits<std::size_t>::max()), 1u);
    EXPECT_EQ(count_pattern_changes(texts, std::numeric_limits<std::size_t>::max(), 2), 0u);
}

// Longer periods win, and a period counts only if its block occurs at least twice. Eight equal
// texts are too few for 8, so 4 is found with a run of 8. In A B A B A C the run is 4, since the
// third block, A C, breaks the pattern.
TEST(FindRepeatingPattern, TriesEightFourTwoAndOne) {
    struct Case {
        const char* what;
        Texts texts;
        std::size_t start;
        // Period first, then run, which is the number of texts covered and not the number of
        // blocks.
        std::optional<std::pair<std::size_t, std::size_t>> expected;
    };
    const Case cases[] = {
        {"eight equal: period 8 needs 16", Texts(8, "A"), 0, std::pair{4, 8}},
        {"sixteen equal", Texts(16, "A"), 0, std::pair{8, 16}},
        {"A B A B A C", {"A", "B", "A", "B", "A", "C"}, 0, std::pair{2, 4}},
        {"no repeat", {"A", "B", "C", "D"}, 0, std::nullopt},
        {"from an offset", {"X", "C", "C", "C"}, 1, std::pair{1, 3}},
        {"start past the end", {"A", "A"}, 5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<PatternRepeat> found = find_repeating_pattern(c.texts, c.start);
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        // The assertion above has matched both sides, so skipping here also protects the reads of
        // the expected pair.
        if (!found) continue;
        EXPECT_EQ(found->period, c.expected->first);
        EXPECT_EQ(found->run, c.expected->second);
    }
}

}  // namespace
}  // namespace velmora
