// Track headers and automation-lane rows driven through the arranger's
// pointer regions, frame by frame, as the arranger registers them.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/arranger/track_header_input.h"
#include "support/empty_project.h"
#include "support/sandboxed_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/shell/frame_update_commands.h"

namespace velmora {
namespace {

// Feeds made-up pointer states through the arranger's region code one frame at a time and checks
// the records that come back, with no window or drawing involved. A test lays out a frame, takes a
// point from that layout, then sends hover, press, move and release frames. Each frame rebuilds
// the rows and registers the canvas, the automation lanes and the headers in that order. Clicks
// and moves come back as records for the caller, while expansion, the selected lane and the drag
// source are read from the app itself. The point helpers read the last layout, so a frame must run
// before they are called.
class HeaderInput : public testing::SandboxedApp {
protected:
    // Three tracks named A, B and C, of which C alone has an automation lane. That gives the
    // expand button one track to work on and two without it.
    HeaderInput() {
        testing::make_project_empty(app);
        for (int t = 0; t < 3; ++t) {
            Track track;
            track.name = std::string(1, static_cast<char>('A' + t));
            app.project.tracks.push_back(track);
        }
        AutomationLane lane;
        lane.name = "Cutoff";
        lane.param_id = 3;
        app.project.tracks[2].automation_lanes = {lane};
        sync_tracks_to_engine(app);
        mark_clean(app);
    }

    // One arranger frame: the canvas, then each visible row's input, then
    // the headers, registered in the arranger's order.
    ArrangerInputRecords frame_with(std::optional<CanvasPoint> at, bool primary = false, bool secondary = false) {
        // Rebuilt each frame because a press can change the expanded set. A toggle therefore shows
        // in the rows one frame later.
        rows = build_arranger_rows(app.project.tracks, app.expanded_tracks);
        ArrangerLimitsInput limits;
        limits.canvas = {0.0f, 0.0f, 1000.0f, 600.0f};
        // Lane rows count too: three tracks with C expanded give 4.
        limits.row_count = rows.rows.size();
        frame = layout_arranger_frame(app.arranger_view, limits);
        PointerInput input;
        input.position = at;
        input.down[0] = primary;
        input.down[1] = secondary;
        app.arranger_input.arranger_regions.begin_frame(input);
        app.arranger_input.arranger_regions.add(region_id("canvas"), frame.canvas, RegionSense::Drag);
        ArrangerInputRecords records;
        for (std::size_t r = 0; r < rows.rows.size(); ++r) {
            const ArrangerRow& row = rows.rows[r];
            if (row.kind != ArrangerRowKind::AutomationLaneRow) continue;
            const float top = frame.row_top(r);
            // The top is held at the lanes' upper edge so a row scrolled partly under the ruler
            // has no cell there, while the bottom still follows the row's real position.
            const CanvasRect cell{frame.lanes.x0, std::max(top, frame.lanes.y0), frame.lanes.x1, top + kRowHeight};
            // Same height as the cell, but starting at the canvas's left edge, so it also covers
            // the header column beside the lane.
            const CanvasRect region{frame.canvas.x0, std::max(top, frame.lanes.y0), frame.lanes.x1, top + kRowHeight};
            automation_lane_row_input(app, frame, row.track, row.lane, region, cell, records);
        }
        // Cleared each frame, so after a click it tells what the release frame opened and not an
        // earlier one.
        menu_opened.reset();
        for (std::size_t t = 0; t < app.project.tracks.size(); ++t) {
            if (track_header_input(app, frame, rows, t, at, records)) menu_opened = t;
        }
        return records;
    }

    // Press and release at one place; the records of the release frame.
    ArrangerInputRecords click(CanvasPoint at, bool secondary = false) {
        frame_with(at);
        // Exactly one button goes down, the secondary one in place of the primary.
        frame_with(at, !secondary, secondary);
        return frame_with(at);
    }

    // Takes a row, not a track: the two differ once a track above has its lanes open.
    CanvasPoint name_of(std::size_t row) const { return {100.0f, frame.row_top(row) + 26.0f}; }
    CanvasPoint expand_of(std::size_t row) const { return {8.0f + 4.0f + 6.0f, frame.row_top(row) + 26.0f}; }

    ArrangerRows rows;
    ArrangerFrame frame;
    std::optional<std::size_t> menu_opened;
};

TEST_F(HeaderInput, ExpandButtonTogglesTheLanesWithoutSelectingTheTrack) {
    // A frame without a pointer, run so that the layout exists before a point is asked for.
    frame_with(std::nullopt);
    const ArrangerInputRecords opened = click(expand_of(2));
    EXPECT_EQ(app.expanded_tracks, std::set<std::size_t>({2}));
    EXPECT_FALSE(opened.track_click.has_value());

    // C's lane row opens below its header, so the header is still row 2 and the same point closes
    // it.
    const ArrangerInputRecords closed = click(expand_of(2));
    EXPECT_TRUE(app.expanded_tracks.empty());
    EXPECT_FALSE(closed.track_click.has_value());

    // Tracks without lanes have no button: the press lands on the name area.
    EXPECT_EQ(click(expand_of(1)).track_click, std::optional<std::size_t>(1));
    EXPECT_TRUE(app.expanded_tracks.empty());
}

TEST_F(HeaderInput, NameAreaClickSelectsAndSecondaryClickOpensTheMenu) {
    frame_with(std::nullopt);
    EXPECT_EQ(click(name_of(1)).track_click, std::optional<std::size_t>(1));
    EXPECT_FALSE(menu_opened.has_value());

    const ArrangerInputRecords menu = click(name_of(0), true);
    EXPECT_EQ(menu_opened, std::optional<std::size_t>(0));
    // A secondary click must leave the selection alone.
    EXPECT_FALSE(menu.track_click.has_value());
}

TEST_F(HeaderInput, DraggingANameOntoAnotherTracksLaneRowMovesItThere) {
    // Expanded directly, to keep the button out of this test.
    app.expanded_tracks = {2};
    frame_with(std::nullopt);
    // Rows: A, B, C, C's lane (row 3).
    ASSERT_EQ(rows.rows.size(), 4u);
    const CanvasPoint from = name_of(0);
    // Far right of the headers, over the lane itself: the drop target is found by row, not by
    // header.
    const CanvasPoint onto{500.0f, frame.row_top(3) + 20.0f};
    frame_with(from);
    frame_with(from, true);
    frame_with(CanvasPoint{from.x, from.y + 30.0f}, true);
    // The source is known while the button is still held, before any drop.
    EXPECT_EQ(app.arranger_input.track_drag_source, std::optional<std::size_t>(0));
    frame_with(onto, true);
    const ArrangerInputRecords dropped = frame_with(onto);

    // The target is track 2, the lane's owner, although the pointer is on row 3.
    EXPECT_EQ(dropped.track_move, (std::optional<TrackMove>(TrackMove{0, 2})));
    EXPECT_FALSE(app.arranger_input.track_drag_source.has_value());
    // The lane row under the pointer took no points from the header drag.
    EXPECT_TRUE(dropped.automation_points.empty());
}

TEST_F(HeaderInput, NameDragReleasedBelowTheRowsMovesNothing) {
    frame_with(std::nullopt);
    const CanvasPoint from = name_of(1);
    // Inside the 600 high canvas but under the last of the three rows.
    const CanvasPoint below{500.0f, 500.0f};
    frame_with(from);
    frame_with(from, true);
    frame_with(below, true);
    const ArrangerInputRecords dropped = frame_with(below);
    EXPECT_FALSE(dropped.track_move.has_value());
    // The drag has to end even when it moves nothing, or the next press would start with a stale
    // source.
    EXPECT_FALSE(app.arranger_input.track_drag_source.has_value());
}

TEST_F(HeaderInput, LaneRowClickWritesTheHeightAndDragWritesAPointPerFrame) {
    app.expanded_tracks = {2};
    frame_with(std::nullopt);
    // Half the row's height stands for the value 0.5 checked below.
    const float middle = frame.row_top(3) + kRowHeight / 2.0f;
    const CanvasPoint at_beat_4{frame.origin_x + 4.0f * frame.pixels_per_beat, middle};

    const ArrangerInputRecords clicked = click(at_beat_4);
    ASSERT_EQ(clicked.automation_points.size(), 1u);
    EXPECT_EQ(clicked.automation_points[0].track, 2u);
    EXPECT_EQ(clicked.automation_points[0].lane, 0u);
    EXPECT_FLOAT_EQ(clicked.automation_points[0].beat, 4.0f);
    EXPECT_FLOAT_EQ(clicked.automation_points[0].value, 0.5f);
    EXPECT_EQ(app.selected_automation_lane, (std::optional<std::pair<std::size_t, std::size_t>>({2, 0})));

    std::vector<AutomationPointWrite> written;
    // The press frame's records are dropped; the three moves that follow are what is counted.
    frame_with(at_beat_4, true);
    for (int step = 1; step <= 3; ++step) {
        // Each step goes 20 pixels right and 5 up. A smaller y means a larger value, so both beat
        // and value must rise.
        const CanvasPoint along{at_beat_4.x + 20.0f * static_cast<float>(step), middle - 5.0f * static_cast<float>(step)};
        const ArrangerInputRecords records = frame_with(along, true);
        written.insert(written.end(), records.automation_points.begin(), records.automation_points.end());
    }
    frame_with(at_beat_4);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_LT(written[0].beat, written[2].beat);
    EXPECT_LT(written[0].value, written[2].value);
}

TEST_F(HeaderInput, HeaderScrolledUnderTheRulerTakesNoInput) {
    // Fifteen tracks in all, to give the view something to scroll. The assertion below confirms
    // that the offset took effect.
    for (int t = 0; t < 12; ++t) app.project.tracks.push_back(Track{});
    app.arranger_view.arranger_scroll_y = -30.0f;
    frame_with(std::nullopt);
    // Track A's header now starts above the lanes' top edge.
    ASSERT_LT(frame.row_top(0), frame.lanes.y0);
    // Just inside the lanes area, not under the ruler: a header that is partly hidden is expected
    // to take no click even here.
    const CanvasPoint on_a{100.0f, frame.lanes.y0 + 5.0f};
    EXPECT_FALSE(click(on_a).track_click.has_value());
    EXPECT_EQ(click(name_of(1)).track_click, std::optional<std::size_t>(1));
}

}  // namespace
}  // namespace velmora
