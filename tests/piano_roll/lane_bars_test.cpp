// What the lane strip paints, as records: bars and colours per lane mode,
// beat lines and the CC lane's line.

#include <gtest/gtest.h>

#include <vector>

#include "app/piano_roll/lane_bars.h"
#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::note;

// A lane 160 high from y 440; beats 24 px apart from x 56.
constexpr CanvasRect kLane{0.0f, 440.0f, 1000.0f, 600.0f};

// A larger scroll_x moves the beats right: beat b is drawn at x 56 + scroll_x + 24 * b. With no
// scroll, beat 1 is at 80 and beat 3 at 128.
PianoGrid grid_of(float scroll_x = 0.0f) {
    PianoGrid grid;
    grid.grid = {56.0f, 20.0f, 1000.0f, 440.0f};
    grid.scroll_x = scroll_x;
    return grid;
}

// The argument is a copy, so the caller's note stays as it was. Cutoff and resonance have defaults
// because the velocity and pan cases don't read them.
PianoRollNote with(PianoRollNote n, std::uint8_t velocity, float pan, float cutoff = 0.5f, float resonance = 0.0f) {
    n.velocity = velocity;
    n.pan = pan;
    n.cutoff = cutoff;
    n.resonance = resonance;
    return n;
}

TEST(LaneBars, BarsAndColoursByMode) {
    struct Case {
        const char* what;
        PianoRollNote note;
        PianoLaneMode mode;
        LaneBar expected;
    };
    // Each expected bar is a rectangle (x0, y0, x1, y1) followed by its colour. Velocity, cutoff
    // and resonance bars rise from the bottom at 600: cutoff 0.25 takes 0.25 * 160 = 40, so the
    // top is 560. Pan bars start at the centre, 520, with 80 px each way. Velocity 0 gives an
    // empty bar, while pan 0 and cutoff 0 keep 2 px, the latter reaching just below the lane to
    // 602.
    const Case cases[] = {
        {"full velocity, centred", with(note(1, 2), 127, 0.0f), PianoLaneMode::Velocity,
         {{80, 440, 128, 600}, {30, 240, 30, 230}}},
        {"velocity 0 panned hard left", with(note(1, 2), 0, -1.0f), PianoLaneMode::Velocity,
         {{80, 600, 128, 600}, {30, 140, 110, 30}}},
        {"a short note's bar is 6 wide", with(note(1, 0.1f), 127, 1.0f), PianoLaneMode::Velocity,
         {{80, 440, 86, 600}, {110, 240, 30, 230}}},
        {"pan 0: a 2 px red bar on the centre line", with(note(1, 2), 127, 0.0f), PianoLaneMode::Pan,
         {{80, 520, 128, 522}, {210, 80, 80, 230}}},
        {"pan -0.5: blue, a quarter of the lane below the centre", with(note(1, 2), 127, -0.5f),
         PianoLaneMode::Pan, {{80, 520, 128, 560}, {80, 120, 210, 230}}},
        {"pan 1: red up to the top", with(note(1, 2), 127, 1.0f), PianoLaneMode::Pan,
         {{80, 440, 128, 520}, {210, 80, 80, 230}}},
        {"cutoff 0.25", with(note(1, 2), 100, 0.0f, 0.25f), PianoLaneMode::Cutoff,
         {{80, 560, 128, 600}, {90, 200, 120, 255}}},
        {"cutoff 0 still shows 2 px", with(note(1, 2), 100, 0.0f, 0.0f), PianoLaneMode::Cutoff,
         {{80, 600, 128, 602}, {90, 200, 120, 255}}},
        {"resonance above 1 is clamped", with(note(1, 2), 100, 0.0f, 0.5f, 3.0f), PianoLaneMode::Resonance,
         {{80, 440, 128, 600}, {210, 180, 80, 255}}},
    };
    for (const Case& c : cases) {
        const std::optional<LaneBar> bar = lane_bar(c.note, c.mode, grid_of(), kLane);
        ASSERT_TRUE(bar) << c.what;
        EXPECT_EQ(*bar, c.expected) << c.what;
    }
}

TEST(LaneBars, VelocityBarsOutsideTheGridAreLeftOutOtherLanesShowEveryNote) {
    // Scrolled so that beat 0 sits 10 beats left of the grid: a note at beat 1
    // lies under the key column.
    const PianoGrid grid = grid_of(-240.0f);
    // At this scroll the note spans x -160 to -112, wholly left of the grid's edge at 56.
    const PianoRollNote hidden = note(1, 2);
    EXPECT_FALSE(lane_bar(hidden, PianoLaneMode::Velocity, grid, kLane));
    EXPECT_TRUE(lane_bar(hidden, PianoLaneMode::Pan, grid, kLane));
    EXPECT_TRUE(lane_bar(hidden, PianoLaneMode::Cutoff, grid, kLane));
    EXPECT_FALSE(lane_bar(note(100, 1), PianoLaneMode::Velocity, grid_of(), kLane));  // right of the grid
    // Without scroll the note is inside the grid, so it is the mode that yields no bar: the CC
    // lane draws points, not notes.
    EXPECT_FALSE(lane_bar(hidden, PianoLaneMode::MidiCc, grid_of(), kLane));
}

TEST(LaneBeatLines, EveryBeatFromTheClipStartWithBarsEveryFourth) {
    const CanvasRect narrow{0.0f, 440.0f, 200.0f, 600.0f};
    const std::vector<LaneBeatLine> lines = lane_beat_lines(grid_of(), narrow);
    // Both ends count: beat 6 falls at 56 + 6 * 24 = 200, exactly on the lane's right edge.
    ASSERT_EQ(lines.size(), 7u);  // x 56, 80, ... 200
    EXPECT_EQ(lines.front().x, 56.0f);
    EXPECT_EQ(lines.back().x, 200.0f);
    EXPECT_TRUE(lines[0].bar_start);
    EXPECT_FALSE(lines[1].bar_start);
    EXPECT_TRUE(lines[4].bar_start);

    // Scrolled far left: only the beats inside the lane, still counted from 0.
    const std::vector<LaneBeatLine> scrolled = lane_beat_lines(grid_of(-24.0f * 1e7f - 56.0f), narrow);
    ASSERT_FALSE(scrolled.empty());
    EXPECT_GE(scrolled.front().x, 0.0f);
    EXPECT_LE(scrolled.size(), 9u);
    // Scrolled right: no beat before the clip's start.
    const std::vector<LaneBeatLine> right = lane_beat_lines(grid_of(100.0f), narrow);
    // Beats 0 and 1 fall at 156 and 180; beat 2 would be at 204, past the lane.
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(right.front().x, 156.0f);
}

// Points are stored unsorted, and the line must run left to right. The values 2 and -1 are clamped
// to 1 and 0, which puts them on the lane's top (440) and bottom (600) edges.
TEST(CcLinePoints, SortedByBeatWithClampedValues) {
    const MidiCcLane lane{1, {{4.0f, 0.5f}, {1.0f, 2.0f}, {2.0f, -1.0f}}};
    const std::vector<CanvasPoint> points = cc_line_points(lane, grid_of(), kLane);
    EXPECT_EQ(points, (std::vector<CanvasPoint>{{80, 440}, {104, 600}, {152, 520}}));
}

}  // namespace
}  // namespace velmora
