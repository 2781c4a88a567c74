// What the arranger's clip, loop and track header menus do, and the points
// written on automation-lane rows, carried out after the arranger drew them.

#include <algorithm>
#include <vector>

#include "app/shell/daw_app.h"

namespace velmora {

void DawApp::apply_automation_point_writes(std::span<const AutomationPointWrite> points) {
    for (const AutomationPointWrite& point : points) {
        // Saved with the project, so marked changed; the engine gets the
        // track's lanes at once. A drag writes a point per frame: no undo entry.
        edit_project(EngineSyncScope::track_automation(point.track), [&](ProjectState& edited) {
            if (point.track >= edited.tracks.size()) return false;
            std::vector<AutomationLane>& lanes = edited.tracks[point.track].automation_lanes;
            if (point.lane >= lanes.size()) return false;
            write_lane_point(lanes[point.lane], point.beat, point.value);
            return true;
        });
    }
}

void DawApp::carry_out_track_menu_action(const TrackMenuAction& action) {
    const std::size_t t = action.track;
    // The menu may outlive its track (removed by a shortcut meanwhile).
    if (t >= project.tracks.size()) return;
    switch (action.item) {
        case TrackMenuItem::CloneTrack:
            selected_track = t;
            clone_selected_track();
            return;
        case TrackMenuItem::DuplicateTrack:
            selected_track = t;
            duplicate_selected_track();
            return;
        case TrackMenuItem::DeleteTrack:
            selected_track = t;
            remove_selected_track();
            return;
        case TrackMenuItem::MoveUp:
            if (t > 0) move_track(t, t - 1);
            return;
        case TrackMenuItem::MoveDown:
            if (t + 1 < project.tracks.size()) move_track(t, t + 1);
            return;
        case TrackMenuItem::ToggleSolo: toggle_track_solo(t); return;
        case TrackMenuItem::ToggleMute: toggle_track_mute(t); return;
    }
}

void DawApp::clone_clips_from_menu(std::uint64_t clip_id) {
    if (selected_clips.contains(clip_id)) {
        const std::vector<std::uint64_t> ids(selected_clips.begin(), selected_clips.end());
        clone_clips(ids);
    } else {
        clone_clips(std::span(&clip_id, 1));
    }
}

void DawApp::delete_clip_from_menu(std::uint64_t clip_id) {
    // The state before the deletion becomes the undo entry, only when a clip
    // really went.
    UndoSnapshot before = capture_undo_snapshot();
    if (delete_clip(clip_id)) push_undo_snapshot(std::move(before));
    selected_clips.erase(clip_id);
    if (selected_clip == clip_id) selected_clip.reset();
}

void DawApp::choose_loop_menu_item(LoopMenuItem item, float beat) {
    const LoopPoints chosen = apply_loop_menu_item(item, LoopPoints{loop_start_beat, loop_end_beat}, beat);
    loop_start_beat = chosen.start;
    loop_end_beat = chosen.end;
}

}  // namespace velmora
