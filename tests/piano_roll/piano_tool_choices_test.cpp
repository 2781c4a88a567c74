// The captions of the tools panel's choices.

#include <gtest/gtest.h>

#include <string_view>

#include "app/piano_roll/piano_tool_choices.h"

namespace velmora {
namespace {

// A step is matched to its caption with a small tolerance, and whatever matches none, zero
// included, reads as a quarter.
TEST(GridChoiceLabel, NamesTheChoiceWithinFloatPrecisionElseAQuarter) {
    struct Case {
        float beats;
        std::string_view label;
    };
    // The tolerance is pinned from both sides: 0.5 + 1e-7 still reads 1/2, 0.5 + 1e-6 already 1/4.
    for (const Case c : {Case{0.03125f, "1/32"}, Case{0.0625f, "1/16"}, Case{0.125f, "1/8"}, Case{0.25f, "1/4"},
                         Case{0.5f, "1/2"}, Case{1.0f, "1"}, Case{0.5f + 1e-7f, "1/2"}, Case{0.75f, "1/4"},
                         Case{0.5f + 1e-6f, "1/4"}, Case{0.0f, "1/4"}, Case{2.0f, "1/4"}}) {
        EXPECT_EQ(grid_choice_label(c.beats), c.label) << c.beats;
    }
}

}  // namespace
}  // namespace velmora
