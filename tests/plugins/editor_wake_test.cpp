// Merging what several editors need the window to wake for: the earliest
// timer wins and every descriptor is watched once.

#include "app/plugins/editor_wake.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Each case merges one set of wake sources into another and compares the whole result, so a timer
// case also shows that no descriptor appeared, and the reverse.
TEST(MergeWakeSources, KeepsTheEarliestTimerAndEachDescriptorOnce) {
    // An hour past the clock's epoch, so t0 can't be mistaken for a default time point.
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    struct Case {
        const char* name;
        EditorWakeSources into;
        EditorWakeSources from;
        EditorWakeSources expected;
    };
    const Case cases[] = {
        {"both empty", {}, {}, {}},
        {"a timer into none", {}, {t0, {}}, {t0, {}}},
        {"no timer keeps the one there", {t0, {}}, {}, {t0, {}}},
        {"an earlier timer replaces", {t0 + 5ms, {}}, {t0, {}}, {t0, {}}},
        {"a later timer does not", {t0, {}}, {t0 + 5ms, {}}, {t0, {}}},
        {"descriptors are joined in order", {{}, {3, 4}}, {{}, {7}}, {{}, {3, 4, 7}}},
        {"a shared descriptor once", {{}, {3, 4}}, {{}, {4, 5}}, {{}, {3, 4, 5}}},
        {"repeats in the source once", {{}, {}}, {{}, {6, 6}}, {{}, {6}}},
        {"timer and descriptors together", {t0 + 1s, {3}}, {t0, {3, 9}}, {t0, {3, 9}}},
    };
    for (const Case& c : cases) {
        // The merge changes its first argument, so it works on a copy of the const case. With {3,
        // 4} and {4, 5}, only 5 is added.
        EditorWakeSources into = c.into;
        merge_wake_sources(into, c.from);
        EXPECT_EQ(into, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace velmora
