// Track indices held outside the track list follow their tracks when the
// list changes; those of a removed track are dropped, so nothing goes on
// naming whichever track now sits at the old position.

#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"
#include "app/arranger/track_references_commands.h"
#include "app/shell/plugin_editor_commands.h"
#include "app/shell/track_key_commands.h"

namespace velmora {

namespace {

std::optional<std::pair<std::size_t, std::size_t>> remap_track_of(
    const std::optional<std::pair<std::size_t, std::size_t>>& pair, const TrackListChange& change) {
    if (!pair) return std::nullopt;
    const std::optional<std::size_t> track = remap_track_index(pair->first, change);
    if (!track) return std::nullopt;
    return std::pair{*track, pair->second};
}

void remap_recording_target(RecordingState& recording, const TrackListChange& change) {
    if (recording.track != kNoTrack) recording.track = remap_track_index(recording.track, change).value_or(kNoTrack);
    std::map<std::size_t, OpenPerformanceTake> open_takes;
    for (auto& [track, take] : recording.open_takes) {
        if (const std::optional<std::size_t> landed = remap_track_index(track, change)) open_takes.emplace(*landed, take);
    }
    recording.open_takes = std::move(open_takes);
    std::vector<PerformanceTake> takes;
    for (PerformanceTake take : recording.takes) {
        const std::optional<std::size_t> landed = remap_track_index(take.track, change);
        if (!landed) continue;
        take.track = *landed;
        takes.push_back(take);
    }
    recording.takes = std::move(takes);
}

}  // namespace

void remap_plugin_editor(DawApp& app, const EditorTargetRemap& remap) {
    // The open editor first: when its own plug-in went, it is closed, and
    // closing clears the explicit target too.
    if (app.plugin_editors.plugin_editor_window) {
        if (std::optional<PluginEditorTarget> target = remap(app.plugin_editors.plugin_editor_window->target)) {
            app.plugin_editors.plugin_editor_window->target = *target;
        } else {
            app.plugin_editors.plugin_ui_open = false;
            close_track_editors(app);
        }
    }
    if (app.plugin_editors.plugin_editor_target)
        app.plugin_editors.plugin_editor_target = remap(*app.plugin_editors.plugin_editor_target);
}

void remap_editor_effect_slots(DawApp& app, std::size_t track, const TrackListChange& slot_change) {
    remap_plugin_editor(
        app, [&](const PluginEditorTarget& target) { return remap_effect_slot(target, track, slot_change); });
}

void remap_track_references(DawApp& app, const TrackListChange& change) {
    app.selected_track = remap_track_index(app.selected_track, change);
    app.active_track = remap_track_index(app.active_track, change);
    app.arranger_input.track_drag_source = remap_track_index(app.arranger_input.track_drag_source, change);
    app.expanded_tracks = remap_track_indices(app.expanded_tracks, change);
    app.selected_automation_lane = remap_track_of(app.selected_automation_lane, change);
    // The rename dialog holds its track's key, which follows the track; the
    // dialog closes with a removed track.
    if (app.rename.rename_clip_target && !track_with_key(app, app.rename.rename_clip_target->track_key)) {
        app.rename.rename_clip_target.reset();
        app.rename.show_rename_clip = false;
    }

    remap_plugin_editor(app, [&](const PluginEditorTarget& target) { return remap_track_index(target, change); });

    {
        auto learn = app.engine->midi_learn_request.lock();
        if (*learn) {
            const std::optional<std::size_t> track = remap_track_index((*learn)->track, change);
            if (track) {
                (*learn)->track = *track;
            } else {
                learn->reset();
            }
        }
    }
    remap_recording_target(*app.engine->recording_state.lock(), change);
}

}  // namespace velmora
