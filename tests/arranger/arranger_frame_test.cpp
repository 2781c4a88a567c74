// The arranger's per-frame geometry: rows, clamps, ruler step, snapping and
// the row under a position.

#include <gtest/gtest.h>

#include <cmath>

#include "app/arranger/arranger_frame.h"
#include "support/clip_fixtures.h"

namespace velmora {
namespace {

// A canvas whose lanes are `lane_width` wide (header column and margin added).
CanvasRect canvas_with_lanes(float lane_width, float height = 600.0f) {
    // Adds back the header column and the margin that the layout takes off, so a test's lane width
    // is exactly what the ruler and scroll sums divide.
    return {0.0f, 0.0f, lane_width + kHeaderColumnWidth + kLaneMargin, height};
}

// The view is passed by reference because the layout writes its clamped zoom and scroll back into
// it; callers read the view after this returns.
ArrangerFrame frame_for(ArrangerViewState& view, float lane_width, std::size_t rows = 1, float content_end = 4.0f) {
    return layout_arranger_frame(view, {canvas_with_lanes(lane_width), rows, content_end, 0.0f, 0.0f});
}

TEST(ArrangerRows, ExpandedTracksListTheirLanesAfterTheirRow) {
    std::vector<Track> tracks(3);
    tracks[0].automation_lanes.resize(2);
    tracks[1].automation_lanes.resize(1);
    // Track 2 is expanded but has no lanes, so it adds no extra rows. Track 1 has a lane but is
    // collapsed, so that lane must not be listed.
    const ArrangerRows rows = build_arranger_rows(tracks, {0, 2});

    const std::vector<ArrangerRow> expected = {{ArrangerRowKind::TrackRow, 0, 0},
                                               {ArrangerRowKind::AutomationLaneRow, 0, 0},
                                               {ArrangerRowKind::AutomationLaneRow, 0, 1},
                                               {ArrangerRowKind::TrackRow, 1, 0},
                                               {ArrangerRowKind::TrackRow, 2, 0}};
    EXPECT_EQ(rows.rows, expected);
    // Track 0's row and its two lane rows come first, which puts track 1 at row 3.
    EXPECT_EQ(rows.row_of_track(1), 3u);
    EXPECT_EQ(rows.row_of_track(7), 7u);  // unknown: at its index
}

TEST(ArrangerFrameLayout, ZoomAndScrollAreClampedAndStoredBack) {
    struct Case {
        float zoom_in, zoom_out;
    };
    // Zoom is held between 0.05 and 4. NaN needs its own case: comparisons with it are false, so a
    // plain clamp would let it through, and here it falls back to 1.
    for (const Case c : {Case{10.0f, 4.0f}, Case{0.0f, 0.05f}, Case{-3.0f, 0.05f}, Case{NAN, 1.0f}, Case{2.0f, 2.0f}}) {
        ArrangerViewState view;
        view.arranger_zoom = c.zoom_in;
        const ArrangerFrame frame = frame_for(view, 600.0f);
        EXPECT_EQ(view.arranger_zoom, c.zoom_out) << c.zoom_in;
        EXPECT_FLOAT_EQ(frame.pixels_per_beat, c.zoom_out * 22.0f);
    }

    // An empty project still scrolls over 4 beats: 600 - (88 + 160) > 0.
    ArrangerViewState view;
    view.arranger_scroll_x = -500.0f;
    view.arranger_scroll_y = 40.0f;
    frame_for(view, 600.0f);
    EXPECT_EQ(view.arranger_scroll_x, 0.0f);
    EXPECT_EQ(view.arranger_scroll_y, 0.0f);

    // 100 beats at 22 points: the end may sit 160 points left of the lanes' edge.
    view.arranger_scroll_x = -1e9f;
    frame_for(view, 600.0f, 1, 100.0f);
    EXPECT_FLOAT_EQ(view.arranger_scroll_x, 600.0f - (2200.0f + 160.0f));
}

TEST(ArrangerFrameLayout, VerticalRangeCountsThePianoRollOnlyWhenGiven) {
    for (const float extra : {0.0f, 300.0f}) {
        ArrangerViewState view;
        view.arranger_scroll_y = -1e9f;
        layout_arranger_frame(view, {canvas_with_lanes(600.0f, 400.0f), 20, 4.0f, 0.0f, extra});
        // Twenty rows give 1040 + 24 + 8 = 1072 points, so a 400-point canvas scrolls down to
        // -672, and to -972 with the extra 300.
        EXPECT_FLOAT_EQ(view.arranger_scroll_y, 400.0f - (20 * 52.0f + 24.0f + 8.0f) - extra) << extra;
    }
}

TEST(ArrangerFrameLayout, RulerStepFollowsTheVisibleBeats) {
    struct Case {
        float lane_width, zoom, step;
        int per_bar;
    };
    // Visible beats are the lane width divided by zoom times 22, e.g. 1000 / 88 = 11.36. The step
    // widens as more beats show.
    const Case cases[] = {
        {1000.0f, 1.0f, 4.0f, 1},   // 45.45 beats: every line a bar line
        {1000.0f, 4.0f, 0.5f, 8},   // 11.36 beats
        {1500.0f, 1.0f, 16.0f, 1},  // 68 beats
        {500.0f, 1.0f, 2.0f, 2},    // 22.7 beats
        {300.0f, 1.0f, 1.0f, 4},    // 13.6 beats
        {100.0f, 1.0f, 0.25f, 16},  // 4.5 beats
    };
    for (const Case& c : cases) {
        ArrangerViewState view;
        view.arranger_zoom = c.zoom;
        const ArrangerFrame frame = frame_for(view, c.lane_width);
        EXPECT_EQ(frame.ruler_step, c.step) << c.lane_width << " @ " << c.zoom;
        // A step of 0.5 gives 4 / 0.5 = 8 lines a bar. Steps longer than a bar, such as 16, still
        // count as one.
        EXPECT_EQ(steps_per_bar(frame.ruler_step), c.per_bar);
        EXPECT_EQ(frame.bar_beats, std::max(c.step, 4.0f));
    }
}

TEST(ArrangerFrameLayout, EverySnapChoiceButNoneSnapsToTheRulerStep) {
    for (const float snap : {-1.0f, 1.0f, 4.0f, 0.0f}) {
        ArrangerViewState view;
        view.arranger_snap = snap;
        const ArrangerFrame frame = frame_for(view, 1000.0f);
        // At zoom 1 these lanes have a ruler step of 4. Zero turns snapping off; the size of the
        // other values has no effect.
        EXPECT_EQ(frame.snap_step, snap == 0.0f ? 0.0f : 4.0f) << snap;
    }
}

TEST(ArrangerGeometry, BeatsSnapsAndRows) {
    EXPECT_FLOAT_EQ(pixel_to_beat(204.0f, 160.0f, 22.0f), 2.0f);
    // (100 - 160) / 22 is negative, so the beat is held at 0.
    EXPECT_EQ(pixel_to_beat(100.0f, 160.0f, 22.0f), 0.0f);
    EXPECT_EQ(snap_beat_to_bar(5.9f, false), 4.0f);
    EXPECT_EQ(snap_beat_to_bar(6.1f, false), 8.0f);
    EXPECT_FLOAT_EQ(snap_beat_to_bar(6.1f, true), 6.1f);
    EXPECT_EQ(snap_beat_to_bar(-3.0f, false), 0.0f);
    EXPECT_EQ(snap_to_step(5.3f, 4.0f), 4.0f);
    EXPECT_EQ(snap_to_step(0.3f, 0.1f), 0.25f);  // never finer than a quarter beat
    EXPECT_FLOAT_EQ(snap_to_step(5.3f, 0.0f), 5.3f);

    std::vector<Track> tracks(2);
    tracks[0].automation_lanes.resize(1);
    const ArrangerRows rows = build_arranger_rows(tracks, {0});
    ArrangerViewState view;
    const ArrangerFrame frame = frame_for(view, 600.0f, rows.rows.size());
    struct Case {
        float y;
        std::optional<std::size_t> track;
    };
    // Rows are 52 points high below a 24-point ruler. 10 is in the ruler, 77 is on track 0's lane
    // row and still means track 0, 129 reaches track 1, and 181 is past the last row.
    for (const Case c : {Case{10.0f, std::nullopt}, Case{30.0f, 0}, Case{24.0f + 52.0f + 1.0f, 0},
                         Case{24.0f + 104.0f + 1.0f, 1}, Case{24.0f + 156.0f + 1.0f, std::nullopt}}) {
        EXPECT_EQ(track_index_at_y(c.y, frame, rows), c.track) << c.y;
    }
}

TEST(ArrangerGeometry, VisibleRowsFollowTheScroll) {
    ArrangerViewState view;
    view.arranger_scroll_y = -130.0f;  // two and a half rows up
    const ArrangerFrame frame = layout_arranger_frame(view, {canvas_with_lanes(600.0f, 200.0f), 50, 4.0f, 0.0f, 0.0f});
    const VisibleRows rows = visible_arranger_rows(frame, 50);
    // 130 / 52 = 2.5 rounds down, so the row that is partly scrolled off is still included.
    EXPECT_EQ(rows.first, 2u);
    EXPECT_EQ(rows.end, 8u);  // ceil(330 / 52) + 1
    // The end is capped at the row count, so a caller can index rows up to it.
    EXPECT_EQ(visible_arranger_rows(frame, 3).end, 3u);
}

TEST(ArrangerGeometry, ContentEndIsTheLastClipEndTheCursorOrFourBeats) {
    std::vector<Track> tracks = {testing::track_of({testing::midi(1, 10.0f, 6.0f)})};
    EXPECT_EQ(arranger_content_end({}, 0.0f), 4.0f);
    // The clip ends at 10 + 6 = 16, beyond the cursor at 3; in the next check the cursor at 20 is
    // the later one.
    EXPECT_EQ(arranger_content_end(tracks, 3.0f), 16.0f);
    EXPECT_EQ(arranger_content_end(tracks, 20.0f), 20.0f);
}

}  // namespace
}  // namespace velmora
