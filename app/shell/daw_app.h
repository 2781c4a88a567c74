#pragma once
// The one application object. It owns the project being edited, the user's
// settings, the selection and the status line, and holds the handles it
// shares with the audio output. Its methods are defined in the folder of the
// subsystem they belong to.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/live/engine_handles.h"
#include "app/model/node_route.h"
#include "app/model/performance_settings.h"
#include "app/model/plugin_entry.h"
#include "app/model/project.h"
#include "app/model/settings.h"
#include "app/model/track.h"
#include "app/project/midi_import.h"
#include "engine/result.h"

namespace velmora {

struct DawApp {
    // Reads the settings file; the project starts empty.
    DawApp();

    // ---- selection ----
    std::optional<std::uint64_t> selected_clip;
    std::optional<std::size_t> selected_track;
    std::set<std::uint64_t> selected_clips;
    std::optional<std::uint64_t> performance_focus_clip;

    // ---- the project ----
    std::string project_name = "Velmora Demo";
    std::string project_path;  // empty until saved or loaded
    std::string project_artist;
    std::string project_title;
    std::string project_album;
    std::string project_genre;
    std::string project_year;
    std::string project_comment;
    std::vector<Track> tracks;
    std::vector<NodeRouteLink> node_routes;
    float tempo_bpm = 120.0f;
    std::optional<std::uint8_t> project_key;
    bool project_key_minor = false;
    std::map<std::uint64_t, PerformanceClipSettings> performance_clip_settings;
    float launch_quantize_beats = default_launch_quantize_beats();

    // ---- settings and status ----
    SettingsState settings = default_settings();
    std::string settings_path;
    std::string status_text = "Ready";
    bool dirty = false;
    std::optional<std::chrono::steady_clock::time_point> last_edit_time;

    // ---- plug-ins and MIDI import ----
    std::vector<PluginEntry> plugin_list;
    bool show_import_midi = false;
    std::optional<MidiImportDialogState> midi_import;
    bool stock_gm_presets_generated = false;

    // ---- shared with the audio output ----
    EngineHandles engine;

    // ---- unsaved changes (shell) ----
    void mark_dirty();
    void mark_clean();
    // Forgets what was selected or being dragged in the old project.
    void clear_project_selection();

    // ---- project folders (project/) ----
    Result<void> save_project_to_folder(std::string_view folder);
    Result<void> load_project_folder(std::string_view folder);
    Result<void> load_template(std::string_view template_path);
    std::optional<std::string> project_name_from_folder() const;
    // The project as a save writes it.
    ProjectState project_state_for_save();
    // Spreads a loaded project into the application (name, metadata, key,
    // tempo, tracks, routes, launch settings, quantisation, master settings).
    void install_project(ProjectState project);

    // ---- settings file and recent projects (project/) ----
    const std::string& settings_file() const { return settings_path; }
    void load_settings();
    Result<void> save_settings();
    void ensure_default_midi_device();
    void add_recent_project(std::string_view folder);
    void debug_log_all_track_params(std::string_view stage) const;
    void log_track_fm_params(std::size_t track_index, std::string_view stage) const;

    // ---- MIDI import and export (project/) ----
    Result<void> import_midi_file(std::string_view path);
    Result<void> prepare_midi_import(std::string_view path, std::optional<float> append_at_beat);
    void apply_midi_import();
    Result<void> export_midi_to(std::string_view path);
    std::optional<std::string> find_plugin_by_name(std::string_view name);

    // ---- track notes and engine sync (arranger/) ----
    std::uint64_t next_clip_id() const;
    void rebuild_track_notes(std::size_t track_index);
    void rebuild_all_track_notes();
    void reconcile_track_links();
    void sync_tracks_to_engine();
    void reset_project_runtime();
    // Live plug-in states are stored into the tracks before a save.
    void capture_plugin_states();
    MasterCompSettings snapshot_master_settings();
};

}  // namespace velmora
