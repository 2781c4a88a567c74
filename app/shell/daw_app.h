#pragma once
// The one application object. It owns the project being edited, the user's
// settings, the selection and the status line, holds the handles it shares
// with the audio output, and one record per feature, each declared in its
// feature's folder. What it does is free functions taking it first,
// declared beside their definitions in those folders.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/live/audio_device_layer.h"
#include "app/mix/engine_handles.h"
#include "app/mix/track_runtime.h"
#include "app/model/project.h"
#include "app/model/settings.h"
#include "app/plugins/plugin_instance.h"
#include "app/shell/demo_project.h"
#include "app/shell/file_picker.h"

// One record per feature.
#include "app/arranger/arranger_input_state.h"
#include "app/arranger/arranger_view_state.h"
#include "app/clip_audio/clip_audio_caches.h"
#include "app/piano_roll/piano_roll_state.h"
#include "app/parameters/audio_clip_properties_state.h"
#include "app/export/export_dialog_state.h"
#include "app/panels/browser_state.h"
#include "app/parameters/parameters_view_state.h"
#include "app/performance/performance_view_state.h"
#include "app/project_commands/edit_history.h"
#include "app/project_commands/midi_file_dialogs_state.h"
#include "app/project_commands/unsaved_prompt_state.h"
#include "app/quillsynth/quillsynth_panel_state.h"
#include "app/shell/info_windows_state.h"
#include "app/shell/plugin_editors_state.h"
#include "app/shell/plugin_picker_state.h"
#include "app/shell/rename_dialogs_state.h"
#include "app/shell/settings_window_state.h"
#include "app/shell/theme_textures.h"
#include "app/shell/window_state.h"
#include "app/transport/live_session.h"

namespace velmora {

struct DawAppOptions {
    // Only the window's application plays the start-up sound; one without a
    // window (a test, a tool) stays silent whatever the settings say.
    bool with_window = false;
    // The system's audio devices when none is given.
    std::shared_ptr<AudioDeviceLayer> audio_devices{};
};

struct DawApp {
    // The demo project, the settings file read, and for the window the
    // start-up sound when the settings ask for it ("Startup sound failed: "
    // and the reason in the status otherwise).
    explicit DawApp(DawAppOptions options = {});
    // Stops playback before any plug-in is unloaded.
    ~DawApp();
    DawApp(const DawApp&) = delete;
    DawApp& operator=(const DawApp&) = delete;

    // ---- selection and cursor ----
    std::optional<std::uint64_t> selected_clip;
    std::optional<std::size_t> selected_track;
    std::set<std::uint64_t> selected_clips;
    std::set<std::size_t> expanded_tracks;
    std::optional<std::pair<std::size_t, std::size_t>> selected_automation_lane;  // (track, lane)
    // The track whose instrument live MIDI input plays.
    std::optional<std::size_t> active_track;
    float cursor_beat = 0.0f;

    // ---- the project ----
    // The one copy of the project being edited; saves write it as it stands.
    ProjectState project = demo_project_state();
    std::string project_path;  // empty until saved or loaded
    bool dirty = false;
    std::optional<std::chrono::steady_clock::time_point> last_edit_time;
    // The monotonic clock that edit times and autosave read; tests move it.
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };

    // ---- settings and status ----
    SettingsState settings = default_settings();
    std::string settings_path;
    const std::string& settings_file() const { return settings_path; }
    std::string status_text = "Ready";
    // The system's file and folder choosers; tests put their answers here.
    std::shared_ptr<FilePicker> file_picker = make_desktop_file_picker();

    // ---- one record per feature ----
    WindowState window;                 // the main window, its view and panels
    ArrangerViewState arranger_view;    // the arranger's zoom, scroll, tools, drags
    ArrangerInputState arranger_input;  // its pointer regions, menus and file drops
    PianoRollState piano_roll;
    AudioClipPropertiesState clip_properties;  // the held gesture of the clip properties block
    ParametersViewState parameters;  // the Parameters view
    PerformanceViewState performance_view;
    BrowserState browser;               // the file sidebar
    LiveSession live;                   // playback, recording, streams, MIDI inputs
    PluginEditorsState plugin_editors;  // plug-in editor windows
    EditHistory history;                // undo and redo
    UnsavedPromptState unsaved_prompt;
    RenameDialogsState rename;
    InfoWindowsState info_windows;  // project info, metadata, About, Help, shortcuts
    PluginPickerState plugin_picker;
    MidiFileDialogsState midi_files;  // MIDI import and export
    SettingsWindowState settings_window;
    ExportDialogState export_dialog;  // the Export Audio window and its render
    ThemeTextures textures;           // wallpaper and icons
    ClipAudioCaches clip_caches;      // clip file durations, waveforms, analyses
    QuillSynthPanelState quillsynth_panel;
    // The stock instruments' General MIDI presets were written this run.
    bool stock_gm_presets_generated = false;

    // ---- shared with the audio output, renders and MIDI input ----
    // Instances that left the engine while the program ran; released only
    // when no thread can still use them.
    std::vector<SharedPluginInstance> retired_plugins;
    // Instances retired while an output callback could still process them
    // (each also in retired_plugins): prepared for unloading once it stopped.
    std::vector<SharedPluginInstance> unprepared_retirements;
    std::shared_ptr<EngineHandles> engine = std::make_shared<EngineHandles>();
    // One engine handle per track, in track order.
    std::vector<TrackRuntime> track_runtimes;
};

}  // namespace velmora
