// Pressing and dragging in the lane strip, once per frame after painting:
// note values painted over the notes under the pointer, or points of the
// selected track's MIDI CC lane picked up, added and moved. A stroke, from
// the press to the release, is one undo entry.

#include "app/piano_roll/lane_edit_commands.h"

#include <vector>

#include "app/piano_roll/clip_notes_edit.h"
#include "app/piano_roll/lane_edits.h"

namespace velmora {

namespace {

UndoStep stroke_undo(const PianoRollState& roll) {
    return roll.lane_stroke && roll.lane_stroke->snapshot_taken ? UndoStep::NoSnapshot : UndoStep::Snapshot;
}

void paint_note_lane(DawApp& app, const PianoRollFrame& frame, CanvasPoint pointer) {
    PianoRollState& roll = app.piano_roll;
    const std::optional<ClipLocation> at = selected_midi_clip(app);
    if (!at) return;
    const float beat = frame.grid.beat_at(pointer.x);
    if (beat < frame.grid.clip_start) return;
    const CanvasRect& lane = frame.layout.lanes;
    const float value = lane_value_at(lane, pointer.y);
    const float pan = lane_pan_at(lane, pointer.y);
    const std::uint64_t clip_id = app.project.tracks[at->track].clips[at->clip].id;
    const bool changed = edit_clip_notes(app, stroke_undo(roll), NotesReach::TrackAndCopies, clip_id,
                                         [&](std::vector<PianoRollNote>& notes) {
                                             const std::vector<std::size_t> targets =
                                                 lane_targets(notes, roll.selected_notes, beat);
                                             return set_lane_value(notes, targets, roll.piano_lane_mode, value, pan);
                                         });
    if (changed) roll.lane_stroke->snapshot_taken = true;
}

void edit_cc_lane(DawApp& app, const PianoRollFrame& frame, CanvasPoint pointer) {
    PianoRollState& roll = app.piano_roll;
    if (!app.selected_track || *app.selected_track >= app.project.tracks.size()) return;
    const std::size_t track = *app.selected_track;
    const RegionInput& region = frame.input.lanes;
    const CcPress press{region.drag_started || region.clicked_primary, region.dragged,
                        frame.grid.beat_at(pointer.x), lane_value_at(frame.layout.lanes, pointer.y)};
    std::optional<std::size_t> picked = roll.cc_point_drag;
    // The engine plays no controller lanes: nothing for it to learn.
    const bool changed = edit_project(app, stroke_undo(roll), EngineChange::none(), [&](ProjectState& project) {
        std::vector<MidiCcLane>& lanes = project.tracks[track].midi_cc_lanes;
        const std::size_t before = lanes.size();
        MidiCcLane& lane = lanes[cc_lane_index(lanes, roll.piano_cc_number)];
        const bool moved = press_cc_lane(lane, picked, press, frame.grid, frame.layout.lanes, pointer);
        return moved || lanes.size() != before;
    });
    roll.cc_point_drag = picked;
    if (changed) roll.lane_stroke->snapshot_taken = true;
}

}  // namespace

void apply_lane_editing(DawApp& app, const PianoRollFrame& frame) {
    PianoRollState& roll = app.piano_roll;
    const RegionInput& region = frame.input.lanes;
    // No press held in the strip: whatever stroke there was has ended.
    if (!region.interaction) roll.lane_stroke.reset();
    const bool pressing = region.hovered && region.interaction && region.interaction->x >= frame.grid.grid.x0 &&
                          frame.layout.lanes.height() > 0.0f;
    if (pressing) {
        if (!roll.lane_stroke) roll.lane_stroke = LaneStroke{};
        if (roll.piano_lane_mode == PianoLaneMode::MidiCc) {
            edit_cc_lane(app, frame, *region.interaction);
        } else {
            paint_note_lane(app, frame, *region.interaction);
        }
    }
    if (region.drag_stopped || frame.input.any_released) {
        roll.cc_point_drag.reset();
        roll.lane_stroke.reset();
    }
}

}  // namespace velmora
