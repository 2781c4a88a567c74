// The edit history: whole-project snapshots taken before edits, and undo and
// redo trading the current state for the newest entry of the other stack.

#include <utility>
#include <vector>

#include "app/project/track_runtime_pairing.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/shell/plugin_editor_commands.h"
#include "app/shell/track_key_commands.h"

namespace velmora {

namespace {

// The keys keep the order of the tracks, so key i belongs to track i when the runtimes are paired.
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
    // With A and B on the undo stack and C on screen, an undo takes B off, puts C on the redo
    // stack and restores B. The capture has to come before the restore, which overwrites the state
    // it reads.
    UndoSnapshot entry = std::move(from.back());
    from.pop_back();
    to.push_back(capture_undo_snapshot(app));
    restore_undo_snapshot(app, std::move(entry));
    app.status_text = status;
}

}  // namespace

// The tracks and launch settings of the latest snapshot go in as the base for sharing, and this
// snapshot's then take their place. That update is why the application is not const here.
UndoSnapshot capture_undo_snapshot(DawApp& app) {
    UndoSnapshot snapshot{
        .selected_clip = app.selected_clip,
        .selected_track = app.selected_track,
        .project_name = app.project.name,
        .tracks =
            snapshot_tracks(app.project.tracks, track_runtime_keys(app.track_runtimes), app.history.undo_share_base),
        .tempo_bpm = app.project.tempo_bpm,
        .performance_clip_settings =
            snapshot_launch_settings(app.project.performance_clip_settings, app.history.undo_share_launch_settings),
        .performance_launch_quantize_beats = app.project.performance_launch_quantize_beats,
    };
    app.history.undo_share_base = snapshot.tracks;
    app.history.undo_share_launch_settings = snapshot.performance_clip_settings;
    return snapshot;
}

void push_undo_snapshot(DawApp& app) { push_undo_snapshot(app, capture_undo_snapshot(app)); }

// Takes a state captured earlier, so a caller can make the edit first and record it afterwards.
void push_undo_snapshot(DawApp& app, UndoSnapshot before) {
    // The oldest entry sits at the front. Removing it before the push keeps the stack from growing
    // past the limit.
    if (app.history.undo_stack.size() >= EditHistory::kUndoLimit)
        app.history.undo_stack.erase(app.history.undo_stack.begin());
    app.history.undo_stack.push_back(std::move(before));
    // The redo entries follow on from the state before this edit and know nothing of it.
    app.history.redo_stack.clear();
    mark_dirty(app);
}

void restore_undo_snapshot(DawApp& app, UndoSnapshot snapshot) {
    app.project.name = std::move(snapshot.project_name);
    app.project.tempo_bpm = snapshot.tempo_bpm;
    // An entry without launch settings empties the map. The settings are copied here because the
    // same snapshot value is moved into the share base below.
    app.project.performance_clip_settings = snapshot.performance_clip_settings
                                                ? *snapshot.performance_clip_settings
                                                : std::map<std::uint64_t, PerformanceClipSettings>{};
    app.project.performance_launch_quantize_beats = snapshot.performance_launch_quantize_beats;
    app.history.undo_share_launch_settings = std::move(snapshot.performance_clip_settings);

    std::vector<Track> restored;
    restored.reserve(snapshot.tracks.size());
    for (const TrackSnapshot& track : snapshot.tracks) restored.push_back(track_from_snapshot(track));
    // The editor's track index and key are read before the tracks and runtimes are swapped. The
    // same lookup afterwards shows who holds that place now: key 7 at index 1 before and key 9
    // after means another track, and the editor closes.
    const std::optional<std::size_t> editor_track =
        app.plugin_editors.plugin_editor_window ? std::optional(app.plugin_editors.plugin_editor_window->target.track())
                                                : std::nullopt;
    const auto key_at = [&](std::optional<std::size_t> index) -> std::optional<std::uint64_t> {
        return index ? track_key(app, *index) : std::nullopt;
    };
    const std::optional<std::uint64_t> editor_key = key_at(editor_track);

    const std::vector<std::uint64_t> keys = snapshot_keys(snapshot.tracks);
    // Pairing needs the old tracks as well as the restored ones, so the project's tracks are
    // replaced only after this call. Runtimes are matched through the keys stored in the snapshot,
    // and the plug-in instances left over come back as released.
    PairedRuntimes paired = pair_track_runtimes(std::move(app.track_runtimes), app.project.tracks, keys, restored);
    app.track_runtimes = std::move(paired.runtimes);
    app.project.tracks = std::move(restored);
    // The editor window shows one track's plug-in: it closes when another
    // track took that place or the restore took plug-ins out of use.
    if (editor_track && (key_at(editor_track) != editor_key || !paired.released.empty())) {
        app.plugin_editors.plugin_ui_open = false;
        close_track_editors(app);
    }
    // Released instances are retired only after the editors are closed, so no open editor window
    // is left on one of them.
    for (SharedPluginInstance& instance : paired.released) retire_live_instance(app, std::move(instance));

    app.selected_clip = snapshot.selected_clip;
    app.selected_track = snapshot.selected_track;
    // The next capture shares with the state just restored. The tracks are moved out last, after
    // the loop and the key list have read them.
    app.history.undo_share_base = std::move(snapshot.tracks);
    // The restored state may differ from the saved file, whatever it was.
    mark_dirty(app);
    // Runs once tracks and runtimes are both in place, so the engine gets the restored pairs.
    sync_tracks_to_engine(app);
}

void undo(DawApp& app) { step_history(app, app.history.undo_stack, app.history.redo_stack, "Undo"); }

void redo(DawApp& app) { step_history(app, app.history.redo_stack, app.history.undo_stack, "Redo"); }

}  // namespace velmora
