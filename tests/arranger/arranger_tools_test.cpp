// The arranger's pointer tools on plain pointer records: wheel zoom and
// scroll, clicks and drag starts on clips, and the canvas tools (rubber band,
// Draw MIDI, Slice) from their start to their end.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/arranger/arranger_tools.h"
#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::midi;
using testing::track_of;

// 1000 points of lanes at zoom 1: 22 points per beat, beat 0 at x 160,
// row r from y 24 + 52 r. Grid step 4 beats.
constexpr CanvasRect kCanvas{0.0f, 0.0f, 1168.0f, 600.0f};

// The frame is laid out for exactly `rows` rows, so a test that adds or removes tracks has to lay
// out again before it uses the frame, as CanvasDrag does.
ArrangerFrame frame_of(ArrangerViewState& view, std::size_t rows) {
    return layout_arranger_frame(view, {kCanvas, rows, 200.0f, 0.0f, 0.0f});
}

// These places hold at zoom 1 and scroll 0 only. Beat 8 in row 2 is x 160 + 8 * 22 = 336 and y 24
// + 104 + 26 = 154, the middle of the row, so no check hangs on a row's border.
float x_of(float beat) { return 160.0f + beat * 22.0f; }
float y_of_row(std::size_t row) { return 24.0f + 52.0f * static_cast<float>(row) + 26.0f; }
CanvasPoint at(float beat, std::size_t row) { return {x_of(beat), y_of_row(row)}; }

// ---- wheel ----

float beat_under(const ArrangerViewState& view, float x) {
    // The inverse of x_of with scroll and zoom taken in. At scroll -100 and zoom 1, x 500 lies
    // over beat (500 - 60) / 22 = 20.
    return (x - (160.0f + view.arranger_scroll_x)) / (view.arranger_zoom * 22.0f);
}

TEST(ArrangerWheel, CtrlWheelZoomsAboutThePointerWithinTheZoomRange) {
    struct Case {
        float zoom;
        float wheel;
        float expected_zoom;
    };
    // The wheel distance is added to the zoom at a hundredth per point, then clamped: 0.2 - 0.65
    // would be negative and stops at 0.05, and 3.8 + 1.3 = 5.1 stops at 4.
    const Case cases[] = {
        {1.0f, 65.0f, 1.65f},   // one notch away from the user
        {1.0f, -65.0f, 0.35f},  // one notch toward
        {0.2f, -65.0f, 0.05f},  // stops at the least zoom
        {3.8f, 130.0f, 4.0f},   // and at the most
    };
    for (const Case& c : cases) {
        ArrangerViewState view;
        view.arranger_zoom = c.zoom;
        view.arranger_scroll_x = -100.0f;
        const float pointer_x = 500.0f;
        const float before = beat_under(view, pointer_x);
        WheelInput in;
        in.pointer = CanvasPoint{pointer_x, 300.0f};
        in.scroll_delta = {0.0f, c.wheel};
        in.ctrl = true;

        // The return value tells whether the middle button is panning, so a zoom returns false.
        EXPECT_FALSE(apply_arranger_wheel(view, kCanvas, 160.0f, in));

        EXPECT_NEAR(view.arranger_zoom, c.expected_zoom, 1e-5f) << c.zoom << " by " << c.wheel;
        // Keeping the beat under the pointer means moving the scroll along with the zoom. In the
        // second case beat 20 lies 20 * 7.7 = 154 points into the lanes, so the scroll becomes 340
        // - 154 = 186. That is above zero, so the wheel step must not clamp the scroll; a clamp
        // there would break this check.
        EXPECT_NEAR(beat_under(view, pointer_x), before, 1e-3f) << c.zoom << " by " << c.wheel;
        EXPECT_FLOAT_EQ(view.arranger_scroll_y, 0.0f);
    }
}

TEST(ArrangerWheel, ScrollsPansAndIgnoresAPointerOutsideTheCanvas) {
    struct Case {
        const char* what;
        CanvasPoint pointer;
        bool middle;
        bool shift;
        CanvasPoint wheel;
        float scroll_x;
        float scroll_y;
        bool panning;
    };
    // The wheel distance is subtracted from the scroll: -50 - 65 = -115 down the rows, or -100 -
    // 65 = -165 sideways with Shift. Panning adds the pointer's movement instead, -100 + 10 and
    // -50 - 5, and the wheel given in the same frame has no effect.
    const Case cases[] = {
        {"wheel away moves the rows up", {500, 300}, false, false, {0, 65}, -100.0f, -115.0f, false},
        {"horizontal wheel", {500, 300}, false, false, {30, 0}, -130.0f, -50.0f, false},
        {"shift turns the wheel sideways", {500, 300}, false, true, {0, 65}, -165.0f, -50.0f, false},
        {"middle button pans with the pointer", {500, 300}, true, false, {0, 65}, -90.0f, -55.0f, true},
        {"pointer outside the canvas", {1500, 300}, false, false, {0, 65}, -100.0f, -50.0f, false},
    };
    for (const Case& c : cases) {
        ArrangerViewState view;
        view.arranger_scroll_x = -100.0f;
        view.arranger_scroll_y = -50.0f;
        WheelInput in;
        in.pointer = c.pointer;
        in.middle_down = c.middle;
        // Set in every case, so the cases without the middle button also show that a moving
        // pointer alone does not scroll.
        in.pointer_delta = {10.0f, -5.0f};
        in.shift = c.shift;
        in.scroll_delta = c.wheel;
        EXPECT_EQ(apply_arranger_wheel(view, kCanvas, 160.0f, in), c.panning) << c.what;
        EXPECT_FLOAT_EQ(view.arranger_scroll_x, c.scroll_x) << c.what;
        EXPECT_FLOAT_EQ(view.arranger_scroll_y, c.scroll_y) << c.what;
        EXPECT_FLOAT_EQ(view.arranger_zoom, 1.0f) << c.what;
    }
}

// ---- clip bodies ----

ClipBodyEvent clip_event(float left, float right) {
    ClipBodyEvent event;
    event.clip = {7, 1};
    // The start in beats is worked out from the left edge, so that the clip's place in time and
    // its place on screen agree; the piano roll's focus beat depends on that.
    event.clip_start = (left - 160.0f) / 22.0f;
    event.left = left;
    event.right = right;
    event.response.hovered = true;
    return event;
}

TEST(ArrangerClipBody, ADragStartResizesNearAVisibleEdgeAndMovesElsewhere) {
    struct Case {
        float left;
        float right;
        float press_x;
        ClipDragMode mode;
    };
    // The reach of an edge lies between 10 and 11 points: a press 10 points outside the left edge
    // still resizes, one 11 points inside moves. In the narrow clip a press at 207 is 7 points
    // from the left edge and 8 from the right, within reach of both.
    const Case cases[] = {
        {200, 400, 203, ClipDragMode::ResizeStart},
        {200, 400, 190, ClipDragMode::ResizeStart},  // just outside counts
        {200, 400, 397, ClipDragMode::ResizeEnd},    // 3 points from the right edge
        {200, 400, 211, ClipDragMode::Move},         // 11 points from both edges
        {200, 400, 389, ClipDragMode::Move},
        {200, 215, 207, ClipDragMode::ResizeStart},  // a narrow clip: the left edge wins
    };
    ArrangerViewState view;
    const ArrangerFrame frame = frame_of(view, 2);
    for (const Case& c : cases) {
        ArrangerFrameRecords records;
        ClipBodyEvent event = clip_event(c.left, c.right);
        event.response.drag_started = true;
        event.response.dragged = true;
        // The pointer moved on before the press became a drag.
        event.response.pointer = CanvasPoint{c.press_x + 30.0f, 60.0f};
        // The mode and the drag's position come from where the button went down, not from where
        // the pointer is by now. Judged by the pointer, the press at 203 would be taken at 233,
        // far from the edge, and the clip would move instead of resizing.
        event.press_origin = CanvasPoint{c.press_x, 60.0f};
        ArrangerKeys keys;
        keys.primary_down = true;

        const ClipBodyAction action = handle_clip_body(records, event, ArrangerTool::Move, keys, frame);

        ASSERT_TRUE(action.drag) << c.press_x;
        EXPECT_EQ(action.drag->mode, c.mode) << c.press_x;
        EXPECT_EQ(action.drag->position, event.press_origin) << c.press_x;
        // The canvas tools read this flag from the same records and start nothing over a clip, so
        // the clips have to be handled before them in a frame.
        EXPECT_TRUE(records.clip_hovered);
    }
}

TEST(ArrangerClipBody, ClicksSelectOnlyWithTheSelectingToolsAndNotAfterARulerClick) {
    struct Case {
        ArrangerTool tool;
        bool shift;
        bool ctrl;
        bool ruler_clicked;
        bool selects;
        bool additive;
        bool switches_to_move;
    };
    // Shift and Ctrl both make a click additive. The box tool selects and also asks to go back to
    // Move, while Draw MIDI and Slice leave clicks on clips alone. In the last case a ruler click
    // recorded earlier in the frame takes the click away from the clip.
    const Case cases[] = {
        {ArrangerTool::Move, false, false, false, true, false, false},
        {ArrangerTool::Move, true, false, false, true, true, false},
        {ArrangerTool::Move, false, true, false, true, true, false},
        {ArrangerTool::SelectBox, false, false, false, true, false, true},
        {ArrangerTool::DrawMidi, false, false, false, false, false, false},
        {ArrangerTool::Slice, false, false, false, false, false, false},
        {ArrangerTool::Move, false, false, true, false, false, false},
    };
    ArrangerViewState view;
    const ArrangerFrame frame = frame_of(view, 2);
    for (const Case& c : cases) {
        ArrangerFrameRecords records;
        records.ruler_clicked = c.ruler_clicked;
        ClipBodyEvent event = clip_event(200, 400);
        event.response.clicked = true;
        event.response.pointer = CanvasPoint{300, 60};
        ArrangerKeys keys;
        keys.shift = c.shift;
        keys.ctrl = c.ctrl;

        const ClipBodyAction action = handle_clip_body(records, event, c.tool, keys, frame);

        // A scoped enum has no stream output, so the failure messages print the tool as a number.
        const int tool = static_cast<int>(c.tool);
        ASSERT_EQ(records.clip_click.has_value(), c.selects) << tool;
        if (c.selects) {
            EXPECT_EQ(records.clip_click->clip, (ClipRef{7, 1})) << tool;
            EXPECT_EQ(records.clip_click->additive, c.additive) << tool;
        }
        // The switch is only a record: the tool is passed by value, and the view still holds the
        // old one after this call.
        EXPECT_EQ(records.switch_to_move, c.switches_to_move) << tool;
        EXPECT_FALSE(action.drag) << tool;
    }
}

TEST(ArrangerClipBody, DoubleClickOpensThePianoRollAtTheBeatInsideTheClip) {
    ArrangerViewState view;
    const ArrangerFrame frame = frame_of(view, 2);
    for (const ArrangerTool tool : {ArrangerTool::Move, ArrangerTool::Slice}) {
        ArrangerFrameRecords records;
        // The clip runs from beat 2 to beat 10, so a double-click at beat 5.5 is 3.5 beats into
        // it. The focus beat counts from the clip's start, not from the start of the song.
        ClipBodyEvent event = clip_event(x_of(2.0f), x_of(10.0f));
        event.response.double_clicked = true;
        event.response.pointer = at(5.5f, 0);
        const ClipBodyAction action = handle_clip_body(records, event, tool, {}, frame);
        const bool opens = tool != ArrangerTool::Slice;
        EXPECT_EQ(action.open_piano_roll, opens);
        // The double-click also selects the clip, although `clicked` is not set here. With Slice
        // it does neither.
        EXPECT_EQ(records.clip_click.has_value(), opens);
        if (opens) {
            EXPECT_NEAR(*action.piano_roll_focus_beat, 3.5f, 1e-4f);
        }
    }
}

TEST(ArrangerClipBody, GOverAClipSelectsItAndAsksForAMoveOnceAFrame) {
    ArrangerViewState view;
    const ArrangerFrame frame = frame_of(view, 2);
    ArrangerKeys keys;
    keys.g_pressed = true;
    ArrangerFrameRecords records;
    ClipBodyEvent event = clip_event(200, 400);
    // The key has no press behind it, so the drag takes its position from the hovering pointer and
    // not from `press_origin` or the response's pointer, which stay unset here.
    event.pointer = CanvasPoint{250, 60};  // hovering, no button held

    const ClipBodyAction action = handle_clip_body(records, event, ArrangerTool::Move, keys, frame);
    ASSERT_TRUE(action.drag);
    EXPECT_EQ(action.drag->mode, ClipDragMode::Move);
    EXPECT_EQ(action.drag->position, event.pointer);
    ASSERT_TRUE(records.clip_click);
    EXPECT_FALSE(records.clip_click->additive);

    records.drag_start = ClipDragState{};  // another clip recorded one first
    EXPECT_FALSE(handle_clip_body(records, event, ArrangerTool::Move, keys, frame).drag);
    // Cleared first, so that the request set on the next line is the one thing that can hold the
    // second G back.
    records.drag_start.reset();
    records.drag_request = ClipDragRequest{};  // asked for, not started yet
    EXPECT_FALSE(handle_clip_body(records, event, ArrangerTool::Move, keys, frame).drag);
}

TEST(ArrangerClipBody, CursorShowsWhatAPressWouldDo) {
    ArrangerViewState view;
    const ArrangerFrame frame = frame_of(view, 2);
    struct Case {
        ArrangerTool tool;
        float x;
        ArrangerCursor cursor;
    };
    // The first and the last case share x 205, 5 points from the left edge, so the tool alone
    // makes the difference: Slice keeps its crosshair even where other tools would resize. Draw
    // MIDI can still resize a clip by its edge.
    const Case cases[] = {{ArrangerTool::Move, 205, ArrangerCursor::ResizeHorizontal},
                          {ArrangerTool::DrawMidi, 395, ArrangerCursor::ResizeHorizontal},
                          {ArrangerTool::Move, 300, ArrangerCursor::Move},
                          {ArrangerTool::Slice, 205, ArrangerCursor::Crosshair}};
    for (const Case& c : cases) {
        ArrangerFrameRecords records;
        ClipBodyEvent event = clip_event(200, 400);
        event.pointer = CanvasPoint{c.x, 60};
        EXPECT_EQ(handle_clip_body(records, event, c.tool, {}, frame).cursor, c.cursor) << c.x;
    }
}

// ---- canvas tools ----

// Track keys that are not the indices, so a drag holding an index shows.
std::uint64_t key_of_row(std::size_t row) { return 100 + row; }

// Plays one canvas drag frame by frame: start, then moves, then end. What lasts between frames
// lives in `view`, while the records are fresh for each call unless the test passes its own to
// look into. The rows and the frame are derived from the tracks and have to be rebuilt after the
// tracks change.
struct CanvasDrag {
    ArrangerViewState view;
    std::vector<Track> tracks;
    std::vector<std::uint64_t> keys;
    ArrangerRows rows;
    ArrangerFrame frame;

    CanvasDrag(ArrangerTool tool, std::vector<Track> t, float snap = 0.0f) : tracks(std::move(t)) {
        view.arranger_tool = tool;
        view.arranger_snap = snap;
        for (std::size_t row = 0; row < tracks.size(); ++row) keys.push_back(key_of_row(row));
        // The rows come first because the frame needs their count.
        rows = build_arranger_rows(tracks, {});
        frame = frame_of(view, rows.rows.size());
    }

    // A track command between frames: the track at `from` goes to `to`, or
    // away when `to` is none.
    void track_list_changes(std::size_t from, std::optional<std::size_t> to) {
        // Track and key are copied before the erase and travel together, so that keys[i] stays the
        // key of tracks[i]. `to` counts in the list after the removal: with four tracks, moving 2
        // to 3 inserts at the end of the remaining three.
        const Track track = tracks[from];
        const std::uint64_t key = keys[from];
        tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(from));
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(from));
        if (to) {
            tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(*to), track);
            keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(*to), key);
        }
        // Without a rebuild the next frame would still use the rows of the old track list.
        rows = build_arranger_rows(tracks, {});
        frame = frame_of(view, rows.rows.size());
    }

    CanvasToolOutcome start(CanvasPoint press, ArrangerKeys keys = {}, ArrangerFrameRecords* records = nullptr) {
        keys.primary_down = true;
        CanvasToolInput in;
        in.canvas.drag_started = true;
        in.canvas.dragged = true;
        // The pointer is already 7 points, about a third of a beat, past the press. A tool that
        // began at the pointer instead of `press_origin` would start its clip or cut at the wrong
        // beat.
        in.canvas.pointer = CanvasPoint{press.x + 7.0f, press.y};
        in.press_origin = press;
        in.keys = keys;
        // The parameter hides the member of the same name, so the track keys need `this->`.
        in.track_keys = this->keys;
        ArrangerFrameRecords own;
        return run_canvas_tools(view, records ? *records : own, in, frame, rows, tracks);
    }
    CanvasToolOutcome move(CanvasPoint p, ArrangerKeys keys = {}) {
        // The button is held but no drag starts in this frame, so the tool can go on only from
        // what `view` kept.
        keys.primary_down = true;
        CanvasToolInput in;
        in.canvas.dragged = true;
        in.canvas.pointer = p;
        in.keys = keys;
        in.track_keys = this->keys;
        ArrangerFrameRecords records;
        return run_canvas_tools(view, records, in, frame, rows, tracks);
    }
    // The pointer may be none, as when it has left the window by the time the button comes up.
    CanvasToolOutcome end(std::optional<CanvasPoint> p, ArrangerKeys keys = {},
                          ArrangerFrameRecords* records = nullptr) {
        CanvasToolInput in;
        in.canvas.drag_stopped = true;
        in.canvas.pointer = p;
        in.keys = keys;
        in.track_keys = this->keys;
        ArrangerFrameRecords own;
        return run_canvas_tools(view, records ? *records : own, in, frame, rows, tracks);
    }
};

std::vector<Track> empty_tracks(std::size_t n) { return std::vector<Track>(n); }

TEST(ArrangerDrawMidi, DrawsAClipOfAtLeastAQuarterBeatEitherWayRound) {
    struct Case {
        const char* what;
        float snap;
        float from;
        float to;
        std::size_t row;
        DrawClipDrag expected_drag;
        float start;
        float length;
    };
    // The first drag covers 0.1 beats and is widened to 0.25. The ends are put in order before the
    // length is taken, so 6 to 2 gives the same clip as 2 to 6. Snapping rounds each end to the
    // nearest multiple of 4: 2.9 goes up to 4 and 9.1 down to 8.
    const Case cases[] = {
        {"3.1 to 3.2 unsnapped", 0.0f, 3.1f, 3.2f, 1, {}, 3.1f, 0.25f},
        {"left to right", 0.0f, 2.0f, 6.0f, 0, {}, 2.0f, 4.0f},
        {"right to left", 0.0f, 6.0f, 2.0f, 0, {}, 2.0f, 4.0f},
        {"snapped to the grid's 4 beats", 1.0f, 2.9f, 9.1f, 1, {}, 4.0f, 4.0f},
    };
    for (const Case& c : cases) {
        CanvasDrag drag(ArrangerTool::DrawMidi, empty_tracks(2), c.snap);
        drag.start(at(c.from, c.row));
        ASSERT_TRUE(drag.view.draw_clip_drag) << c.what;
        // The drag remembers the track's key, 101 for row 1, and not its index; the index is
        // looked up again for the result below.
        EXPECT_EQ(drag.view.draw_clip_drag->track_key, key_of_row(c.row)) << c.what;
        const CanvasToolOutcome running = drag.move(at(c.to, c.row));
        ASSERT_TRUE(running.overlays.draw_preview) << c.what;
        EXPECT_FLOAT_EQ(running.overlays.draw_preview->y0, 24.0f + 52.0f * c.row) << c.what;

        const CanvasToolOutcome done = drag.end(at(c.to, c.row));
        ASSERT_TRUE(done.draw_clip) << c.what;
        EXPECT_EQ(done.draw_clip->track, c.row) << c.what;
        EXPECT_NEAR(done.draw_clip->start, c.start, 1e-4f) << c.what;
        EXPECT_NEAR(done.draw_clip->length, c.length, 1e-4f) << c.what;
        EXPECT_FALSE(drag.view.draw_clip_drag) << c.what;
    }
}

TEST(ArrangerDrawMidi, BelowTheLastRowDrawsOnTheFirstTrackAndAnEndWithoutPointerOnlyClears) {
    CanvasDrag below(ArrangerTool::DrawMidi, empty_tracks(2));
    // Two rows end at y 24 + 104 = 128, so y 400 is well below them but still within the canvas.
    below.start({x_of(1.0f), 400.0f});
    ASSERT_TRUE(below.view.draw_clip_drag);
    EXPECT_EQ(below.view.draw_clip_drag->track_key, key_of_row(0));

    const CanvasToolOutcome done = below.end(std::nullopt);
    EXPECT_FALSE(done.draw_clip);
    EXPECT_FALSE(below.view.draw_clip_drag);
}

TEST(ArrangerDrawMidi, NothingStartsOverAClipOrOutsideTheLanes) {
    CanvasDrag over_clip(ArrangerTool::DrawMidi, empty_tracks(2));
    ArrangerFrameRecords records;
    // The tracks here have no clips, so this flag alone keeps the drag from starting.
    records.clip_hovered = true;
    over_clip.start(at(1.0f, 0), {}, &records);
    EXPECT_FALSE(over_clip.view.draw_clip_drag);

    CanvasDrag in_header(ArrangerTool::DrawMidi, empty_tracks(2));
    // x 100 lies in the track headers, left of the lanes' start at 160.
    in_header.start({100.0f, y_of_row(0)});
    EXPECT_FALSE(in_header.view.draw_clip_drag);
}

TEST(ArrangerSlice, CutsAcrossTracksWithCtrlAndSnapsToBarsUnlessShiftIsHeld) {
    struct Case {
        const char* what;
        float beat;
        bool ctrl;
        bool shift_at_start;
        bool shift_at_end;
        SliceRequest expected;
    };
    // 9.7 is nearer to 8 than to 12. The view's own snap is off in this test, so Slice snaps
    // without it. Shift held at the press counts for the whole drag, even when it has been let go
    // by the end; held at the end it counts too.
    const Case cases[] = {
        {"ctrl from track 2 to 5", 8.0f, true, false, false, {2, 5, 8.0f}},
        {"without ctrl one track", 8.0f, false, false, false, {2, 2, 8.0f}},
        {"9.7 snaps to the bar at 8", 9.7f, false, false, false, {2, 2, 8.0f}},
        {"shift at the start keeps 9.7", 9.7f, false, true, false, {2, 2, 9.7f}},
        {"shift at the end keeps 9.7", 9.7f, false, false, true, {2, 2, 9.7f}},
    };
    for (const Case& c : cases) {
        CanvasDrag drag(ArrangerTool::Slice, empty_tracks(6));
        ArrangerKeys start_keys;
        start_keys.shift = c.shift_at_start;
        drag.start(at(c.beat, 2), start_keys);
        ASSERT_TRUE(drag.view.slice_drag) << c.what;

        ArrangerKeys end_keys;
        // Ctrl is left out of the start keys on purpose: held at the press it begins a rubber band
        // instead. Slice reads it while the drag runs and at its end.
        end_keys.ctrl = c.ctrl;
        end_keys.shift = c.shift_at_end;
        const CanvasToolOutcome running = drag.move(at(c.beat, 5), end_keys);
        ASSERT_TRUE(running.overlays.slice_line) << c.what;
        EXPECT_FLOAT_EQ(running.overlays.slice_line->y0, 24.0f + 52.0f * 2) << c.what;
        // The line ends at the bottom of the last track cut, which is the top of the row after it:
        // y 336 below track 5 with Ctrl, y 180 below track 2 without.
        EXPECT_FLOAT_EQ(running.overlays.slice_line->y1, 24.0f + 52.0f * (c.ctrl ? 6 : 3)) << c.what;

        const CanvasToolOutcome done = drag.end(at(c.beat, 5), end_keys);
        ASSERT_TRUE(done.slice) << c.what;
        EXPECT_EQ(done.slice->first_track, c.expected.first_track) << c.what;
        EXPECT_EQ(done.slice->last_track, c.expected.last_track) << c.what;
        EXPECT_NEAR(done.slice->beat, c.expected.beat, 1e-4f) << c.what;
        EXPECT_FALSE(drag.view.slice_drag) << c.what;
    }
}

// A track command between two frames of a drag: the drag keeps its own
// track wherever that went, and ends without a result when it went away.
TEST(ArrangerCanvasDrags, FollowTheirTrackThroughTrackCommandsAndEndWhenItIsGone) {
    struct Case {
        const char* what;
        ArrangerTool tool;
        std::size_t from;
        std::optional<std::size_t> to;
        std::optional<std::size_t> track_after;  // none: the drag ended
    };
    // Each drag starts on track 2 of four. Removing track 0 shifts it to 1, and moving track 3 to
    // the front shifts it to 3. A drag that held the index would stay at 2 and land on a
    // neighbour.
    const Case cases[] = {
        {"draw: a track before it removed", ArrangerTool::DrawMidi, 0, std::nullopt, 1},
        {"draw: its track moved to the end", ArrangerTool::DrawMidi, 2, 3, 3},
        {"draw: its track removed", ArrangerTool::DrawMidi, 2, std::nullopt, std::nullopt},
        {"slice: a track before it removed", ArrangerTool::Slice, 0, std::nullopt, 1},
        {"slice: a track moved before it", ArrangerTool::Slice, 3, 0, 3},
        {"slice: its track removed", ArrangerTool::Slice, 2, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CanvasDrag drag(c.tool, empty_tracks(4));
        drag.start(at(8.0f, 2));
        drag.move(at(12.0f, 2));
        drag.track_list_changes(c.from, c.to);

        // The running overlay is drawn over the track's new row.
        const CanvasToolOutcome running = drag.move(at(12.0f, 2));
        const std::optional<CanvasRect> overlay =
            c.tool == ArrangerTool::DrawMidi ? running.overlays.draw_preview : running.overlays.slice_line;
        // Stops here on a mismatch, because the next line reads the expected track whenever there
        // is an overlay.
        ASSERT_EQ(overlay.has_value(), c.track_after.has_value());
        if (overlay) EXPECT_FLOAT_EQ(overlay->y0, 24.0f + 52.0f * static_cast<float>(*c.track_after));
        // The pointer still rests on row 2, whatever track is there now, so the result must come
        // from the key held since the press.
        const CanvasToolOutcome done = drag.end(at(12.0f, 2));
        const std::optional<std::size_t> track =
            c.tool == ArrangerTool::DrawMidi ? (done.draw_clip ? std::optional(done.draw_clip->track) : std::nullopt)
                                             : (done.slice ? std::optional(done.slice->first_track) : std::nullopt);
        EXPECT_EQ(track, c.track_after);
        if (done.slice) EXPECT_EQ(done.slice->last_track, *c.track_after);
        // The drag is cleared in the cases without a result as well, so a removed track leaves
        // nothing behind to go on with.
        EXPECT_FALSE(drag.view.draw_clip_drag);
        EXPECT_FALSE(drag.view.slice_drag);
    }
}

TEST(ArrangerRubberBand, CollectsTheClipsItMeetsAndSwitchesToMove) {
    // The band runs from beat 1 in row 0 to beat 6 in row 1. It cuts through clip 1 (beats 0 to 2)
    // and clip 3 (4 to 8), and touching is enough. Clip 2 starts at 20, and clip 4 has the right
    // beats but lies a row too low.
    std::vector<Track> tracks = {track_of({midi(1, 0, 2), midi(2, 20, 4)}, 0), track_of({midi(3, 4, 4)}, 1),
                                 track_of({midi(4, 4, 4)}, 2)};
    CanvasDrag drag(ArrangerTool::SelectBox, tracks);
    ArrangerKeys keys;
    keys.shift = true;
    drag.start(at(1.0f, 0), keys);
    ASSERT_TRUE(drag.view.box_select_origin);
    // Additive is fixed when the band starts: the end below comes without Shift.
    EXPECT_TRUE(drag.view.box_select_additive);
    const CanvasToolOutcome running = drag.move(at(6.0f, 1));
    ASSERT_TRUE(running.overlays.rubber_band);

    ArrangerFrameRecords records;
    drag.end(at(6.0f, 1), {}, &records);
    ASSERT_TRUE(records.rubber_band_result);
    EXPECT_EQ(*records.rubber_band_result, (std::vector<ClipRef>{{1, 0}, {3, 1}}));
    EXPECT_TRUE(records.switch_to_move);
    EXPECT_FALSE(drag.view.box_select_origin);
}

TEST(ArrangerRubberBand, StartsWithBOrCtrlUnderAnyToolAndFindingNothingChangesNothing) {
    for (const bool b : {true, false}) {
        // The clip covers beats 10 to 12 and the band 1 to 3, so it meets nothing. Then no result
        // is recorded at all, not an empty one, and the tool is not switched.
        CanvasDrag drag(ArrangerTool::Move, {track_of({midi(1, 10, 2)})});
        ArrangerKeys keys;
        keys.b_held = b;
        keys.ctrl = !b;
        drag.start(at(1.0f, 0), keys);
        ASSERT_TRUE(drag.view.box_select_origin);
        // Both keys start the band, but Ctrl also makes it add to the selection, while B replaces
        // it.
        EXPECT_EQ(drag.view.box_select_additive, !b);
        ArrangerFrameRecords records;
        drag.end(at(3.0f, 0), {}, &records);
        EXPECT_FALSE(records.rubber_band_result);
        EXPECT_FALSE(records.switch_to_move);
    }
    CanvasDrag plain(ArrangerTool::Move, {track_of({midi(1, 10, 2)})});
    plain.start(at(1.0f, 0));
    EXPECT_FALSE(plain.view.box_select_origin);
}

}  // namespace
}  // namespace velmora
