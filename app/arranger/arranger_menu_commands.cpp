// What the arranger's clip, loop and track header menus do, and the points
// written on automation-lane rows, carried out after the arranger drew them.

#include <algorithm>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/arranger/arranger_menu_commands.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/arranger/clip_merge_commands.h"
#include "app/arranger/track_list_commands.h"
#include "app/arranger/track_mix_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/edit_project.h"

namespace velmora {

void apply_automation_point_writes(DawApp& app, std::span<const AutomationPointWrite> points) {
    for (const AutomationPointWrite& point : points) {
        // Saved with the project, so marked changed; the engine gets the
        // track's lanes at once. A drag writes a point per frame: no undo entry.
        edit_project(app, EngineChange::track_automation(point.track), [&](ProjectState& edited) {
            if (point.track >= edited.tracks.size()) return false;
            std::vector<AutomationLane>& lanes = edited.tracks[point.track].automation_lanes;
            if (point.lane >= lanes.size()) return false;
            write_lane_point(lanes[point.lane], point.beat, point.value);
            return true;
        });
    }
}

void carry_out_track_menu_action(DawApp& app, const TrackMenuAction& action) {
    const std::size_t t = action.track;
    // The menu may outlive its track (removed by a shortcut meanwhile).
    if (t >= app.project.tracks.size()) return;
    switch (action.item) {
        case TrackMenuItem::CloneTrack:
            app.selected_track = t;
            clone_selected_track(app);
            return;
        case TrackMenuItem::DuplicateTrack:
            app.selected_track = t;
            duplicate_selected_track(app);
            return;
        case TrackMenuItem::DeleteTrack:
            app.selected_track = t;
            remove_selected_track(app);
            return;
        case TrackMenuItem::MoveUp:
            if (t > 0) move_track(app, t, t - 1);
            return;
        case TrackMenuItem::MoveDown:
            if (t + 1 < app.project.tracks.size()) move_track(app, t, t + 1);
            return;
        case TrackMenuItem::ToggleSolo: toggle_track_solo(app, t); return;
        case TrackMenuItem::ToggleMute: toggle_track_mute(app, t); return;
    }
}

void clone_clips_from_menu(DawApp& app, std::uint64_t clip_id) {
    if (app.selected_clips.contains(clip_id)) {
        const std::vector<std::uint64_t> ids(app.selected_clips.begin(), app.selected_clips.end());
        clone_clips(app, ids);
    } else {
        clone_clips(app, std::span(&clip_id, 1));
    }
}

void delete_clip_from_menu(DawApp& app, std::uint64_t clip_id) {
    // The state before the deletion becomes the undo entry, only when a clip
    // really went.
    UndoSnapshot before = capture_undo_snapshot(app);
    if (delete_clip(app, clip_id)) push_undo_snapshot(app, std::move(before));
    app.selected_clips.erase(clip_id);
    if (app.selected_clip == clip_id) app.selected_clip.reset();
}

void choose_loop_menu_item(DawApp& app, LoopMenuItem item, float beat) {
    const LoopPoints chosen =
        apply_loop_menu_item(item, LoopPoints{app.live.loop_start_beat, app.live.loop_end_beat}, beat);
    app.live.loop_start_beat = chosen.start;
    app.live.loop_end_beat = chosen.end;
}

void carry_out_menu_choices(DawApp& app, const ArrangerInputRecords& records) {
    if (const std::optional<ClipMenuChoice>& clip = records.clip_menu_choice) {
        switch (clip->item) {
            case ClipMenuItem::Clone: clone_clips_from_menu(app, clip->clip_id); break;
            case ClipMenuItem::MakeUnique: make_clip_unique(app, clip->track, clip->clip_id); break;
            case ClipMenuItem::Merge: merge_selected_clips(app); break;
        }
    }
    if (const std::optional<LoopMenuChoice>& loop = records.loop_menu_choice)
        choose_loop_menu_item(app, loop->item, loop->beat);
}

}  // namespace velmora
