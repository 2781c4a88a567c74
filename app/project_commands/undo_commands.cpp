// The edit history: whole-project snapshots taken before edits, and undo and
// redo trading the current state for the newest entry of the other stack.

#include <utility>
#include <vector>

#include "app/project/track_runtime_pairing.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"

namespace velmora {

namespace {

std::vector<std::uint64_t> snapshot_keys(const std::vector<TrackSnapshot>& tracks) {
    std::vector<std::uint64_t> keys;
    keys.reserve(tracks.size());
    for (const TrackSnapshot& track : tracks) keys.push_back(track.runtime_key);
    return keys;
}

// Moves the newest entry of `from` to be restored, the current state onto
// `to` (without a limit: the two stacks together stay within it).
void step_history(DawApp& app, std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to, const char* status) {
    if (from.empty()) return;
    UndoSnapshot entry = std::move(from.back());
    from.pop_back();
    to.push_back(app.capture_undo_snapshot());
    app.restore_undo_snapshot(std::move(entry));
    app.status_text = status;
}

}  // namespace

UndoSnapshot DawApp::capture_undo_snapshot() {
    UndoSnapshot snapshot{
        .selected_clip = selected_clip,
        .selected_track = selected_track,
        .project_name = project.name,
        .tracks = snapshot_tracks(project.tracks, track_runtime_keys(track_runtimes), undo_share_base),
        .tempo_bpm = project.tempo_bpm,
        .performance_clip_settings =
            snapshot_launch_settings(project.performance_clip_settings, undo_share_launch_settings),
        .performance_launch_quantize_beats = project.performance_launch_quantize_beats,
    };
    undo_share_base = snapshot.tracks;
    undo_share_launch_settings = snapshot.performance_clip_settings;
    return snapshot;
}

void DawApp::push_undo_snapshot() { push_undo_snapshot(capture_undo_snapshot()); }

void DawApp::push_undo_snapshot(UndoSnapshot before) {
    if (undo_stack.size() >= kUndoLimit) undo_stack.erase(undo_stack.begin());
    undo_stack.push_back(std::move(before));
    redo_stack.clear();
    mark_dirty();
}

void DawApp::restore_undo_snapshot(UndoSnapshot snapshot) {
    project.name = std::move(snapshot.project_name);
    project.tempo_bpm = snapshot.tempo_bpm;
    project.performance_clip_settings =
        snapshot.performance_clip_settings ? *snapshot.performance_clip_settings
                                           : std::map<std::uint64_t, PerformanceClipSettings>{};
    project.performance_launch_quantize_beats = snapshot.performance_launch_quantize_beats;
    undo_share_launch_settings = std::move(snapshot.performance_clip_settings);

    std::vector<Track> restored;
    restored.reserve(snapshot.tracks.size());
    for (const TrackSnapshot& track : snapshot.tracks) restored.push_back(track_from_snapshot(track));
    const std::optional<std::size_t> editor_track =
        plugin_editor_window ? std::optional(plugin_editor_window->target.track()) : std::nullopt;
    const auto key_at = [&](std::optional<std::size_t> index) -> std::optional<std::uint64_t> {
        return index ? track_key(*index) : std::nullopt;
    };
    const std::optional<std::uint64_t> editor_key = key_at(editor_track);

    const std::vector<std::uint64_t> keys = snapshot_keys(snapshot.tracks);
    PairedRuntimes paired = pair_track_runtimes(std::move(track_runtimes), project.tracks, keys, restored);
    track_runtimes = std::move(paired.runtimes);
    project.tracks = std::move(restored);
    // The editor window shows one track's plug-in: it closes when another
    // track took that place or the restore took plug-ins out of use.
    if (editor_track && (key_at(editor_track) != editor_key || !paired.released.empty())) {
        plugin_ui_open = false;
        close_track_editors();
    }
    for (SharedPluginInstance& instance : paired.released) retire_live_instance(std::move(instance));

    selected_clip = snapshot.selected_clip;
    selected_track = snapshot.selected_track;
    undo_share_base = std::move(snapshot.tracks);
    // The restored state may differ from the saved file, whatever it was.
    mark_dirty();
    sync_tracks_to_engine();
}

void DawApp::undo() { step_history(*this, undo_stack, redo_stack, "Undo"); }

void DawApp::redo() { step_history(*this, redo_stack, undo_stack, "Redo"); }

}  // namespace velmora
