// The text and the change test of an automatic slicing's summary.

#include "app/shell/slice_summary.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Pins the summary sentence and the change rule. The four counts differ, so two swapped fields
// would show up in the text.
TEST(SliceSummary, NamesEachCountInOrder) {
    EXPECT_EQ(format_slice_summary({1, 2, 3, 4}),
              "Smart performance layout built 1 section(s), created 2 slice(s), configured 3 clip(s), and enabled 4 "
              "loop pad(s)");
    EXPECT_EQ(slice_summary_default(), (SliceSummary{0, 0, 0, 0}));
}

TEST(SliceSummary, OnlyCutsAndConfiguredClipsCountAsChanges) {
    struct Case {
        SliceSummary summary;
        bool changed;
    };
    // Sections and loop pads are not changes on their own: {3, 0, 0, 5} stays false, while one
    // slice or two configured clips gives true.
    const Case cases[] = {
        {{0, 0, 0, 0}, false}, {{3, 0, 0, 5}, false}, {{0, 1, 0, 0}, true}, {{0, 0, 2, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(format_slice_summary(c.summary));
        EXPECT_EQ(slice_summary_changed_any(c.summary), c.changed);
    }
}

}  // namespace
}  // namespace velmora
