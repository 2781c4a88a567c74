// Adding, removing, copying and moving tracks. The project's tracks and the
// engine's per-track handles change at the same index together, every clip
// learns its track's new index, the track indices held elsewhere follow
// their tracks, and the engine is in step again before the command returns.

#include <algorithm>
#include <string>
#include <utility>

#include "app/live/performance_slot_sync.h"
#include "app/model/clip_ids.h"
#include "app/model/note_flattening.h"
#include "app/shell/daw_app.h"
#include "app/arranger/track_list_commands.h"
#include "app/arranger/track_references_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/engine_sync/track_activation_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/edit_project.h"
#include "app/engine_sync/clip_schedule_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace {

constexpr float kNewTrackLevel = 0.8f;

// Everything else empty: no clips, instrument, effects, parameters or lanes.
Track new_empty_track(std::size_t number) {
    Track track;
    track.name = "Track " + std::to_string(number);
    track.level = kNewTrackLevel;
    return track;
}

// The change to the project and to the engine's handles at the same index;
// then every index held elsewhere follows, and the engine learns the new
// list: notes, lanes, sampler settings, mixer settings, routes, meters and
// the clip schedule. A removed track's handle is returned, still holding its
// plug-in instances.
std::optional<TrackRuntime> change_track_list(DawApp& app, const TrackListChange& change,
                                              std::optional<Track> inserted = std::nullopt) {
    std::optional<TrackRuntime> inserted_runtime;
    if (inserted) inserted_runtime = new_track_runtime(*inserted);
    std::optional<TrackRuntime> removed;
    edit_project(app, EngineChange::track_list().with_clips(), [&](ProjectState& edited) {
        apply_track_list_change(edited, change, std::move(inserted));
        removed = apply_track_list_change(app.track_runtimes, change, std::move(inserted_runtime));
        // Clips launched from the performance view go on playing on their tracks.
        app.engine->performance_slots->with([&](std::vector<SharedPerformanceSlot>& slots) {
            remap_performance_slots(slots, change, app.engine->retired);
        });
        remap_track_references(app, change);
        return true;
    });
    return removed;
}

// The audio side may still be processing the instances: retired, never
// unloaded here.
void retire_track_instances(DawApp& app, TrackRuntime runtime) {
    std::vector<TrackRuntime> gone;
    gone.push_back(std::move(runtime));
    for (SharedPluginInstance& instance : take_out_plugin_instances(gone))
        retire_live_instance(app, std::move(instance));
}

std::optional<std::size_t> existing_selected_track(const DawApp& app) {
    if (!app.selected_track || *app.selected_track >= app.project.tracks.size()) return std::nullopt;
    return app.selected_track;
}

// Puts the copy right after its source and selects it; it is not activated:
// its instance is made when it becomes active or playback starts.
void insert_copy_after(DawApp& app, std::size_t source, Track copy) {
    change_track_list(app, TrackListChange::inserted(source + 1), std::move(copy));
    app.selected_track = source + 1;
    publish_selected_track(app);
}

}  // namespace

void add_track(DawApp& app) {
    const std::size_t at = app.project.tracks.size();
    change_track_list(app, TrackListChange::inserted(at), new_empty_track(at + 1));
    app.selected_track = at;
    activate_selected_track(app, true);
    publish_selected_track(app);
    app.status_text = "Track added";
}

void remove_selected_track(DawApp& app) {
    if (!app.selected_track) return;
    const std::size_t removed_index = *app.selected_track;
    if (app.project.tracks.size() <= 1) {
        app.status_text = "At least one track required";
        return;
    }
    if (removed_index >= app.project.tracks.size()) return;
    // Closes the editor window when it showed a plug-in of this track.
    if (std::optional<TrackRuntime> runtime = change_track_list(app, TrackListChange::removed(removed_index))) {
        retire_track_instances(app, std::move(*runtime));
    }
    // The previous track, or the new first one when the first went.
    app.selected_track = std::min(removed_index == 0 ? 0 : removed_index - 1, app.project.tracks.size() - 1);
    publish_selected_track(app);
    app.status_text = "Track removed";
}

void duplicate_selected_track(DawApp& app) {
    const std::optional<std::size_t> source = existing_selected_track(app);
    if (!source) return;
    Track copy = app.project.tracks[*source];
    copy.name += " Copy";
    // New ids in clip order; each copy stays linked to the clip it copies.
    std::uint64_t next_id = next_clip_id(app);
    for (Clip& clip : copy.clips) clip.id = take_clip_id(next_id);
    insert_copy_after(app, *source, std::move(copy));
    app.status_text = "Track duplicated";
}

void clone_selected_track(DawApp& app) {
    const std::optional<std::size_t> source = existing_selected_track(app);
    if (!source) return;
    Track copy = app.project.tracks[*source];
    copy.name += " Clone";
    copy.clips.clear();
    // Without clips it has no notes of its own to play.
    copy.midi_notes = flatten_track_notes(copy);
    insert_copy_after(app, *source, std::move(copy));
    app.status_text = "Track cloned";
}

void begin_rename_track(DawApp& app) {
    const std::optional<std::size_t> track = existing_selected_track(app);
    if (!track) return;
    app.rename.rename_track_text = app.project.tracks[*track].name;
    app.rename.show_rename_track = true;
}

void move_track(DawApp& app, std::size_t from, std::size_t to) {
    const std::size_t count = app.project.tracks.size();
    if (from == to || from >= count || to >= count) return;
    push_undo_snapshot(app);
    change_track_list(app, TrackListChange::moved(from, to));
    publish_selected_track(app);
}

}  // namespace velmora
