// The MIDI import dialog's steps and the MIDI export of the selected track.

#include <algorithm>
#include <filesystem>

#include "app/model/midi_file.h"
#include "app/plugins/plugin_paths.h"
#include "app/project/midi_import.h"
#include "app/project/project_repairs.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

constexpr std::uint16_t kExportTicksPerQuarter = 480;
constexpr std::int32_t kRepaintFramesAfterImport = 12;

}  // namespace

Result<void> DawApp::import_midi_file(std::string_view path) { return prepare_midi_import(path, std::nullopt); }

Result<void> DawApp::prepare_midi_import(std::string_view path, std::optional<float> append_at_beat) {
    auto imported = import_midi_tracks(std::filesystem::path(std::string(path)));
    if (!imported) return fail(imported.error());
    if (imported->empty()) {
        status_text = "No MIDI tracks found";
        return {};
    }
    midi_import = new_midi_import_state(std::string(path), std::move(*imported), append_at_beat);
    show_import_midi = true;
    return {};
}

void DawApp::apply_midi_import() {
    if (!midi_import) return;
    const MidiImportDialogState state = std::move(*midi_import);
    midi_import.reset();
    const bool append = state.append_at_beat.has_value();
    // New tracks join the engine only at a start: playback stops here and
    // starts again from the top once they are in.
    const bool was_playing = playing;
    if (append && playing) stop_playback();

    // Ids continue after the clips the project holds now, also when those are
    // about to be replaced.
    const std::uint64_t first_clip_id = next_clip_id();
    const std::size_t base = append ? project.tracks.size() : 0;
    BuiltMidiImport built = build_imported_tracks(
        state, base, first_clip_id, [this](std::string_view name) { return find_plugin_by_name(name); });

    if (built.tracks.empty()) {
        status_text = "No MIDI tracks imported";
    } else {
        if (append) {
            for (Track& track : built.tracks) project.tracks.push_back(std::move(track));
        } else {
            // Only an import that brings tracks replaces the project; one
            // that brings none leaves it playable with its engine handles.
            reset_project_runtime();
            project.tracks = std::move(built.tracks);
            // Undo would otherwise bring the replaced tracks back.
            clear_undo_history();
            // The old routes and launch settings named the old tracks and
            // clips; the new tracks start from the default routing.
            clear_project_selection();
            performance_focus_clip.reset();
            project.performance_clip_settings.clear();
            project.node_routes = default_node_routes(project.tracks);
        }
        reconcile_track_links();
        selected_track = base;
        selected_clip = project.tracks[base].clips.front().id;
        sync_tracks_to_engine();
        generate_stock_gm_presets();
        apply_imported_programs(base);
        status_text = midi_import_status(append, built.missing_instruments);
    }

    show_import_midi = false;
    mark_dirty();
    // The file picker may have hidden the window for a while.
    focus_requested = true;
    repaint_countdown = std::max(repaint_countdown, kRepaintFramesAfterImport);
    if (was_playing && !playing) {
        if (Result<void> restarted = play_from_start(); !restarted) {
            status_text = "Audio restart failed: " + restarted.error();
        }
    }
}

void DawApp::apply_imported_programs(std::size_t first_new_track) {
    for (const std::size_t index : tracks_for_gm_presets(project.tracks, first_new_track)) {
        refresh_track(index);
        apply_track_plugin_params(index);
        // A program without a usable preset keeps the instrument's sound.
        (void)apply_gm_preset(index, *project.tracks[index].midi_program);
    }
}

Result<void> DawApp::export_midi_to(std::string_view path) {
    // Without a track there is nothing meaningful to write; an empty file
    // reported as a success would hide the mistake.
    if (!selected_track || *selected_track >= project.tracks.size()) return fail("No track selected");
    auto written = export_midi_file(std::filesystem::path(std::string(path)), project.tracks[*selected_track].midi_notes,
                                    kExportTicksPerQuarter);
    if (!written) return fail(written.error());
    status_text = "MIDI exported";
    return {};
}

std::optional<std::string> DawApp::find_plugin_by_name(std::string_view name) {
    if (plugin_list.empty()) plugin_list = scan_plugins();
    return find_vst3_by_name(plugin_list, name);
}

}  // namespace velmora
