// The MIDI import dialog's steps and the MIDI export of the selected track.

#include <algorithm>
#include <filesystem>

#include "app/model/midi_file.h"
#include "app/plugins/plugin_paths.h"
#include "app/project/midi_import.h"
#include "app/project/project_repairs.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/live_plugins/refresh_track_commands.h"
#include "app/live_plugins/track_plugin_params_commands.h"
#include "app/project_commands/midi_import_commands.h"
#include "app/project_commands/project_teardown_commands.h"
#include "app/quillsynth/gm_preset_commands.h"
#include "app/quillsynth/stock_gm_presets_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace {

constexpr std::uint16_t kExportTicksPerQuarter = 480;
constexpr std::int32_t kRepaintFramesAfterImport = 12;

}  // namespace

Result<void> import_midi_file(DawApp& app, std::string_view path) {
    return prepare_midi_import(app, path, std::nullopt);
}

Result<void> prepare_midi_import(DawApp& app, std::string_view path, std::optional<float> append_at_beat) {
    auto imported = import_midi_tracks(std::filesystem::path(std::string(path)));
    if (!imported) return fail(imported.error());
    if (imported->empty()) {
        app.status_text = "No MIDI tracks found";
        return {};
    }
    app.midi_files.midi_import = new_midi_import_state(std::string(path), std::move(*imported), append_at_beat);
    app.midi_files.show_import_midi = true;
    return {};
}

void apply_midi_import(DawApp& app) {
    if (!app.midi_files.midi_import) return;
    const MidiImportDialogState state = std::move(*app.midi_files.midi_import);
    app.midi_files.midi_import.reset();
    const bool append = state.append_at_beat.has_value();
    // New tracks join the engine only at a start: playback stops here and
    // starts again from the top once they are in.
    const bool was_playing = app.live.playing;
    if (append && app.live.playing) stop_playback(app);

    // Ids continue after the clips the project holds now, also when those are
    // about to be replaced.
    const std::uint64_t first_clip_id = next_clip_id(app);
    const std::size_t base = append ? app.project.tracks.size() : 0;
    BuiltMidiImport built = build_imported_tracks(
        state, base, first_clip_id, [&app](std::string_view name) { return find_plugin_by_name(app, name); });

    if (built.tracks.empty()) {
        app.status_text = "No MIDI tracks imported";
    } else {
        if (append) {
            for (Track& track : built.tracks) app.project.tracks.push_back(std::move(track));
        } else {
            // Only an import that brings tracks replaces the project; one
            // that brings none leaves it playable with its engine handles.
            reset_project_runtime(app);
            app.project.tracks = std::move(built.tracks);
            // Undo would otherwise bring the replaced tracks back.
            clear_undo_history(app);
            // The old routes and launch settings named the old tracks and
            // clips; the new tracks start from the default routing.
            clear_project_selection(app);
            app.performance_view.performance_focus_clip.reset();
            app.project.performance_clip_settings.clear();
            app.project.node_routes = default_node_routes(app.project.tracks);
        }
        reconcile_track_links(app);
        app.selected_track = base;
        app.selected_clip = app.project.tracks[base].clips.front().id;
        sync_tracks_to_engine(app);
        generate_stock_gm_presets(app);
        apply_imported_programs(app, base);
        app.status_text = midi_import_status(append, built.missing_instruments);
    }

    app.midi_files.show_import_midi = false;
    mark_dirty(app);
    // The file picker may have hidden the window for a while.
    app.window.focus_requested = true;
    app.window.repaint_countdown = std::max(app.window.repaint_countdown, kRepaintFramesAfterImport);
    if (was_playing && !app.live.playing) {
        if (Result<void> restarted = play_from_start(app); !restarted) {
            app.status_text = "Audio restart failed: " + restarted.error();
        }
    }
}

void apply_imported_programs(DawApp& app, std::size_t first_new_track) {
    for (const std::size_t index : tracks_for_gm_presets(app.project.tracks, first_new_track)) {
        refresh_track(app, index);
        apply_track_plugin_params(app, index);
        // A program without a usable preset keeps the instrument's sound.
        (void)apply_gm_preset(app, index, *app.project.tracks[index].midi_program);
    }
}

Result<void> export_midi_to(DawApp& app, std::string_view path) {
    // Without a track there is nothing meaningful to write; an empty file
    // reported as a success would hide the mistake.
    if (!app.selected_track || *app.selected_track >= app.project.tracks.size()) return fail("No track selected");
    auto written = export_midi_file(std::filesystem::path(std::string(path)),
                                    app.project.tracks[*app.selected_track].midi_notes, kExportTicksPerQuarter);
    if (!written) return fail(written.error());
    app.status_text = "MIDI exported";
    return {};
}

std::optional<std::string> find_plugin_by_name(DawApp& app, std::string_view name) {
    if (app.plugin_picker.plugin_list.empty()) app.plugin_picker.plugin_list = scan_plugins();
    return find_vst3_by_name(app.plugin_picker.plugin_list, name);
}

}  // namespace velmora
