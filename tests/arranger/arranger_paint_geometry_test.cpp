// What the arranger paints along the beat axis: grid lines, bar shading and
// repeat marks inside clips, and the note preview, each walking only the
// visible part however far or fine the project goes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/arranger/arranger_paint_geometry.h"
#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::midi;
using testing::note;

ArrangerFrame frame_at(float zoom, float scroll_x, float content_end) {
    ArrangerViewState view;
    view.arranger_zoom = zoom;
    view.arranger_scroll_x = scroll_x;
    return layout_arranger_frame(view, {{0.0f, 0.0f, 1168.0f, 600.0f}, 4, content_end, 0.0f, 0.0f});
}

TEST(ArrangerGrid, BarNumbersFollowTheRulerStep) {
    // 1000 points at zoom 1: step 4, every line a bar, one every 88 points.
    const std::vector<GridLine> coarse = visible_grid_lines(frame_at(1.0f, 0.0f, 4.0f), 160.0f, 1160.0f);
    ASSERT_GE(coarse.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(coarse[i].x, 160.0f + 88.0f * static_cast<float>(i));
        EXPECT_TRUE(coarse[i].bar);
        EXPECT_EQ(coarse[i].bar_number, static_cast<std::int64_t>(i) + 1);
    }
    // Zoom 4: step 0.5, eight lines a bar.
    const std::vector<GridLine> fine = visible_grid_lines(frame_at(4.0f, 0.0f, 4.0f), 160.0f, 1160.0f);
    ASSERT_GE(fine.size(), 17u);
    EXPECT_TRUE(fine[0].bar);
    EXPECT_FALSE(fine[1].bar);
    EXPECT_TRUE(fine[8].bar);
    EXPECT_EQ(fine[8].bar_number, 2);
    EXPECT_EQ(fine[16].bar_index, 2);
}

TEST(ArrangerGrid, FarScrolledGridStartsAtTheVisibleBarNotAtZero) {
    // The end of a clip at beat 10^9 scrolled into view.
    const ArrangerFrame frame = frame_at(1.0f, -2.2e10f, 1e9f);
    const std::vector<GridLine> lines = visible_grid_lines(frame, frame.lanes.x0, frame.lanes.x1);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 20u);
    EXPECT_LE(lines.front().x, frame.lanes.x0);
    EXPECT_GT(lines.front().bar_number, 200'000'000);
    EXPECT_LE(lines.back().x, frame.lanes.x1);
}

TEST(ArrangerClipShapes, BarShadingCoversOddBarsInTheVisiblePart) {
    EXPECT_EQ(odd_bar_spans(2.0f, 12.0f, 0.0, 100.0), (std::vector<BeatSpan>{{4.0, 8.0}, {12.0, 14.0}}));
    EXPECT_EQ(odd_bar_spans(2.0f, 12.0f, 5.0, 6.0), (std::vector<BeatSpan>{{5.0, 6.0}}));
    EXPECT_TRUE(odd_bar_spans(0.0f, 4.0f, 0.0, 100.0).empty());
    // A clip 10^9 beats long: only the few visible bars.
    EXPECT_EQ(odd_bar_spans(0.0f, 1e9f, 36.0, 52.0), (std::vector<BeatSpan>{{36.0, 40.0}, {44.0, 48.0}}));
}

TEST(ArrangerClipShapes, RepeatMarksWhereTheSourceRepeats) {
    // Length 8, source 2: marks at 2, 4 and 6 beats from the start.
    EXPECT_EQ(repeat_mark_beats(10.0f, 8.0f, 2.0f, 0.0, 100.0, 22.0f), (std::vector<double>{12.0, 14.0, 16.0}));
    EXPECT_TRUE(repeat_mark_beats(10.0f, 2.0f, 2.0f, 0.0, 100.0, 22.0f).empty());
    EXPECT_TRUE(repeat_mark_beats(10.0f, 8.0f, std::nullopt, 0.0, 100.0, 22.0f).empty());
    EXPECT_EQ(repeat_mark_beats(10.0f, 8.0f, 2.0f, 13.0, 15.0, 22.0f), (std::vector<double>{14.0}));
}

TEST(ArrangerClipShapes, AMillionthOfABeatLoopDrawsAMarkAPointAtMost) {
    const std::vector<double> marks = repeat_mark_beats(0.0f, 8.0f, 1e-6f, 0.0, 45.0, 22.0f);
    // 8 beats at 22 points: at most one mark per point.
    EXPECT_LE(marks.size(), 8u * 22u + 1u);
    EXPECT_GT(marks.size(), 100u);
    for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_GE((marks[i] - marks[i - 1]) * 22.0, 1.0 - 1e-6);
}

TEST(ArrangerNotePreview, OnePitchFillsTheHeightLessATenth) {
    const Clip clip = midi(1, 4, 4, {note(4, 1, 60)});
    const CanvasRect body{100.0f, 50.0f, 188.0f, 86.0f};
    const std::vector<NoteShape> shapes = note_preview_shapes(clip, 4.0f, body, 100.0f, 22.0f, 0.0f, 2000.0f);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_FLOAT_EQ(shapes[0].rect.x0, 100.0f);
    EXPECT_FLOAT_EQ(shapes[0].rect.width(), 22.0f);
    EXPECT_FLOAT_EQ(shapes[0].rect.y0, 50.0f);
    EXPECT_FLOAT_EQ(shapes[0].rect.height(), 36.0f * 0.9f);
}

TEST(ArrangerNotePreview, ALoopingClipShowsItsSourceAgainAndAgain) {
    // Length 8, source 2: a note at 0.5 of the source shows four times; a
    // note past the source does not show at all.
    const Clip clip = midi(1, 0, 8, {note(0.5f, 1, 60), note(3, 1, 62)});
    const CanvasRect body{0.0f, 0.0f, 176.0f, 30.0f};
    const std::vector<NoteShape> shapes = note_preview_shapes(clip, 2.0f, body, 0.0f, 22.0f, 0.0f, 2000.0f);
    ASSERT_EQ(shapes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(shapes[i].rect.x0, 11.0f + 44.0f * static_cast<float>(i));
    // Two pitches in range (60 and 62): three rows; 60 sits on the bottom row.
    EXPECT_FLOAT_EQ(shapes[0].rect.y0, 20.0f);
}

TEST(ArrangerNotePreview, ATinyLoopFarOutMakesOnlyWhatTheScreenCanShow) {
    Clip clip = midi(1, 1e9f, 64, {note(1e9f, 0.5f, 60)});
    const CanvasRect body{0.0f, 0.0f, 1000.0f, 30.0f};
    const std::vector<NoteShape> shapes = note_preview_shapes(clip, 1e-6f, body, 0.0f, 22.0f, 100.0f, 600.0f);
    // One copy a point over the 500 visible points, and those of the 11
    // points before them that reach in.
    EXPECT_LE(shapes.size(), 500u + 11u + 2u);
    EXPECT_GT(shapes.size(), 0u);
}

TEST(ArrangerNotePreview, VelocitySetsTheAlphaAndPanAndCutoffTint) {
    struct Case {
        std::uint8_t velocity;
        float pan;
        float cutoff;
        std::size_t index;
        Rgba8 expected;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0, {88, 210, 180, 40}},     // silent notes stay visible
        {127, 0.0f, 0.0f, 1, {120, 130, 240, 230}},  // loudest, odd index
        {64, 1.0f, 1.0f, 0, {168, 255, 180, 130}},   // right pan: red; full cutoff: green
        {64, -0.5f, 0.5f, 1, {120, 170, 255, 130}},  // left pan: blue
    };
    for (const Case& c : cases) {
        PianoRollNote n = note(0, 1);
        n.velocity = c.velocity;
        n.pan = c.pan;
        n.cutoff = c.cutoff;
        EXPECT_EQ(note_preview_color(n, c.index), c.expected) << int(c.velocity) << " " << c.pan;
    }
}

}  // namespace
}  // namespace velmora
