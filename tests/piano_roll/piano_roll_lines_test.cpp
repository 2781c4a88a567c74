// Where the grid's lines fall: sub-beat lines only when they are far enough
// apart, beat lines from the clip's start, only what lies in view.

#include <gtest/gtest.h>

#include <cmath>

#include "app/piano_roll/piano_roll_lines.h"

namespace velmora {
namespace {

PianoGrid grid_at(float zoom_x, float scroll_x = 0.0f) {
    PianoRollState state;
    state.piano_zoom_x = zoom_x;
    state.piano_scroll_x = scroll_x;
    return piano_grid_for(state, CanvasRect{56.0f, 20.0f, 1056.0f, 500.0f}, 4.0f);
}

TEST(PianoRollLines, SubBeatLinesNeedAStepBelowABeatAndSixPixels) {
    struct Case {
        const char* name;
        float zoom;
        float step;
        std::size_t count;  // over 1000 px from the grid's left edge
    };
    const Case cases[] = {
        {"grid of a beat", 1.0f, 1.0f, 0},
        {"grid of two beats", 1.0f, 2.0f, 0},
        {"32nds at zoom 1 are 0.75 px apart", 1.0f, 1.0f / 32.0f, 0},
        {"32nds at zoom 6 are 4.5 px apart", 6.0f, 1.0f / 32.0f, 0},
        {"no grid means 32nds", 6.0f, 0.0f, 0},
        {"quarters at zoom 1 are exactly 6 px apart", 1.0f, 0.25f, 167},
        {"16ths at zoom 6 are 9 px apart", 6.0f, 1.0f / 16.0f, 112},
    };
    for (const Case& c : cases) {
        const std::vector<float> xs = sub_beat_line_xs(grid_at(c.zoom), c.step);
        EXPECT_EQ(xs.size(), c.count) << c.name;
        if (!xs.empty()) {
            EXPECT_FLOAT_EQ(xs.front(), 56.0f) << c.name;
            EXPECT_LE(xs.back(), 1056.0f) << c.name;
        }
    }
}

TEST(PianoRollLines, BeatLinesStartAtTheClipAndStayInView) {
    // Scrolled right: the clip's beat 0 sits 100 px into the grid, nothing before it.
    const std::vector<BeatLine> right = beat_lines(grid_at(1.0f, 100.0f), 56.0f, 1056.0f);
    ASSERT_FALSE(right.empty());
    EXPECT_EQ(right.front().beat, 0);
    EXPECT_FLOAT_EQ(right.front().x, 156.0f);
    EXPECT_EQ(right.size(), 38u);  // x = 156 + 24k up to 1056

    // Scrolled a billion pixels: only the visible beats, numbered from the clip's start.
    const std::vector<BeatLine> far = beat_lines(grid_at(1.0f, -2.4e9f), 56.0f, 1056.0f);
    ASSERT_FALSE(far.empty());
    EXPECT_LE(far.size(), 43u);
    EXPECT_EQ(far.front().beat, 100'000'000);
    EXPECT_TRUE(far.front().bar());
    for (const BeatLine& line : far) {
        EXPECT_GE(line.x, 56.0f);
        EXPECT_LE(line.x, 1056.0f);
    }
}

TEST(PianoRollLines, RowsAndKeysInsideTheGrid) {
    // Grid 480 high at row height 10: bottoms of notes 40 (y 500) to 88 (y 20).
    const std::vector<RowLine> rows = row_lines(grid_at(1.0f));
    ASSERT_EQ(rows.size(), 49u);
    EXPECT_FLOAT_EQ(rows.front().y, 500.0f);
    EXPECT_FLOAT_EQ(rows.back().y, 20.0f);
    std::size_t octaves = 0;
    for (const RowLine& row : rows) octaves += row.octave ? 1 : 0;
    EXPECT_EQ(octaves, 4u);  // 48, 60, 72, 84

    // Keys 39 (top edge on the grid's bottom) to 88 (bottom edge on its top).
    const std::vector<int> keys = visible_keys(grid_at(1.0f));
    ASSERT_EQ(keys.size(), 50u);
    EXPECT_EQ(keys.front(), 39);
    EXPECT_EQ(keys.back(), 88);
}

}  // namespace
}  // namespace velmora
