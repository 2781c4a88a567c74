#pragma once
// A real application showing one MIDI clip in the piano roll, and the
// frames a mouse gesture gives, built by hand as the view would build them:
// 1000 × 600 at zoom 1, so beat b of the clip sits at x 56 + 24 b and note n's
// row is 10 px high with its bottom at y 440 − 10 (n − 40).

#include <optional>
#include <vector>

#include "app/model/clip_location.h"
#include "app/piano_roll/lane_edit_commands.h"
#include "app/piano_roll/note_edit_commands.h"
#include "app/piano_roll/piano_roll_frame.h"
#include "arranger/clip_commands_fixture.h"

namespace velmora::testing {

struct Keys {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool b = false;
};

class PianoRollGestures : public ClipCommandsTest {
protected:
    static constexpr float kWidth = 1000.0f;
    static constexpr float kHeight = 600.0f;

    // Shows clip `id` (selected, its track selected too).
    void show(std::vector<Track> tracks, std::uint64_t id) {
        use_tracks(std::move(tracks));
        app.selected_clip = id;
        app.selected_track = find_clip_location(app.project.tracks, id).value().track;
    }

    const Clip& shown() const {
        const ClipLocation at = find_clip_location(app.project.tracks, *app.selected_clip).value();
        return app.project.tracks[at.track].clips[at.clip];
    }
    const std::vector<PianoRollNote>& notes() const { return shown().midi_notes; }

    float clip_start() const {
        const std::optional<ClipLocation> at =
            app.selected_clip ? find_clip_location(app.project.tracks, *app.selected_clip) : std::nullopt;
        if (!at) return 0.0f;
        const Clip& clip = app.project.tracks[at->track].clips[at->clip];
        return clip.is_midi ? clip.start_beats : 0.0f;
    }

    // The middle of note `pitch`'s row at the absolute beat.
    CanvasPoint at(float beat, int pitch) const {
        const PianoGrid g = grid();
        return {g.x_of_beat(beat), g.row_bottom(pitch) - g.rh * 0.5f};
    }
    // On the lane strip (440 to 600) at the beat, `value` up from its bottom.
    CanvasPoint in_lane(float beat, float value) const { return {grid().x_of_beat(beat), 600.0f - 160.0f * value}; }

    PianoGrid grid() const {
        return piano_grid_for(app.piano_roll, piano_roll_layout({0.0f, 0.0f}, kWidth, kHeight).grid, clip_start());
    }

    // The frame with the pointer at `pointer`; the hit note, the key and the
    // scale box are found as the view finds them.
    PianoRollFrame frame(std::optional<CanvasPoint> pointer, Keys keys = {}) const {
        PianoRollFrame f;
        f.layout = piano_roll_layout({0.0f, 0.0f}, kWidth, kHeight);
        f.grid = grid();
        f.input.pointer = pointer;
        f.input.alt = keys.alt;
        f.input.ctrl = keys.ctrl;
        f.input.shift = keys.shift;
        f.input.b_key = keys.b;
        const std::optional<ClipLocation> at =
            app.selected_clip ? find_clip_location(app.project.tracks, *app.selected_clip) : std::nullopt;
        if (at && app.project.tracks[at->track].clips[at->clip].is_midi) {
            f.location = at;
            f.clip_id = app.selected_clip;
            const std::vector<PianoRollNote>& clip_notes = app.project.tracks[at->track].clips[at->clip].midi_notes;
            if (pointer) f.hit = hit_test_notes(clip_notes, f.grid, *pointer);
            if (keys.alt) f.scale_box = scale_box_for(clip_notes, app.piano_roll.selected_notes, f.grid);
        }
        if (pointer && pointer->x >= f.layout.keys.x0 && pointer->x < f.layout.keys.x1 &&
            pointer->y >= f.layout.keys.y0 && pointer->y < f.layout.keys.y1) {
            f.key = KeyUnderPointer{f.grid.pitch_at(pointer->y), 100};
        }
        return f;
    }

    // ---- the grid ----
    // A frame of the roll with the primary button held at `p`.
    PianoRollFrame held(CanvasPoint p, Keys keys) const {
        PianoRollFrame f = frame(p, keys);
        f.input.roll.hovered = true;
        f.input.roll.interaction = p;
        f.input.primary_down = true;
        return f;
    }
    void click(CanvasPoint p, Keys keys = {}) {
        PianoRollFrame f = held(p, keys);
        f.input.roll.clicked_primary = true;
        apply_note_editing(app, f);
        release(p, keys);
    }
    void right_click(CanvasPoint p, Keys keys = {}) {
        PianoRollFrame f = frame(p, keys);
        f.input.roll.hovered = true;
        f.input.roll.clicked_secondary = true;
        apply_note_editing(app, f);
        PianoRollFrame up = frame(p, keys);
        up.input.any_released = true;
        apply_note_editing(app, up);
    }
    // The button goes down at `p` and the toolkit reports a drag from there.
    void press_and_start_drag(CanvasPoint p, Keys keys = {}) {
        PianoRollFrame down = held(p, keys);
        down.input.roll.clicked_primary = true;
        apply_note_editing(app, down);
        PianoRollFrame start = held(p, keys);
        start.input.roll.drag_started = true;
        start.input.roll.dragged = true;
        apply_note_editing(app, start);
    }
    void drag_to(CanvasPoint p, Keys keys = {}) {
        PianoRollFrame f = held(p, keys);
        f.input.roll.dragged = true;
        apply_note_editing(app, f);
    }
    // The button goes up; with `drag_stop` the toolkit also reports the
    // drag's end.
    void release(CanvasPoint p, Keys keys = {}, bool drag_stop = false) {
        PianoRollFrame f = frame(p, keys);
        f.input.roll.hovered = true;
        f.input.roll.drag_stopped = drag_stop;
        f.input.any_released = true;
        apply_note_editing(app, f);
    }
    void drag(CanvasPoint from, const std::vector<CanvasPoint>& through, Keys keys = {}) {
        press_and_start_drag(from, keys);
        for (const CanvasPoint& p : through) drag_to(p, keys);
        release(through.empty() ? from : through.back(), keys, true);
    }

    // ---- the lane strip ----
    void lane_frame(CanvasPoint p, bool pressed, bool dragged, bool released) {
        PianoRollFrame f = frame(p);
        f.input.lanes.hovered = true;
        f.input.lanes.clicked_primary = pressed;
        f.input.lanes.drag_started = dragged && pressed;
        f.input.lanes.dragged = dragged;
        f.input.lanes.drag_stopped = released && dragged;
        if (!released) f.input.lanes.interaction = p;
        f.input.primary_down = !released;
        f.input.any_released = released;
        apply_lane_editing(app, f);
    }
    // A press at the first point dragged through the others, then released.
    void stroke(const std::vector<CanvasPoint>& points) {
        lane_frame(points.front(), true, false, false);
        for (std::size_t i = 1; i < points.size(); ++i) lane_frame(points[i], false, true, false);
        lane_frame(points.back(), false, true, true);
    }

    std::size_t undo_entries() const { return app.history.undo_stack.size(); }
};

}  // namespace velmora::testing
