#pragma once
// The one application object. It owns the project being edited, the user's
// settings, the selection and the status line, and holds the handles it
// shares with the audio output. Its methods are defined in the folder of the
// subsystem they belong to.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/project/undo_snapshot.h"
#include "app/live/audio_device_layer.h"
#include "app/core/timed_cache.h"
#include "app/live/device_connection.h"
#include "app/live/effect_chain.h"
#include "app/live/live_output.h"
#include "app/live/take_writer.h"
#include "app/media/clip_analysis_worker.h"
#include "app/media/clip_audio_path.h"
#include "app/media/waveform_cache.h"
#include "app/mix/engine_handles.h"
#include "app/plugins/plugin_instance.h"
#include "app/mix/track_runtime.h"
#include "app/model/clip_merge.h"
#include "app/model/follow_chain.h"
#include "app/model/node_route.h"
#include "app/model/performance_settings.h"
#include "app/model/plugin_entry.h"
#include "app/model/project.h"
#include "app/model/settings.h"
#include "app/model/track.h"
#include "app/model/track_list_change.h"
#include "app/project/midi_import.h"
#include "app/project/pending_project_action.h"
#include "app/render/project_render_jobs.h"
#include "app/render/render_job.h"
#include "app/arranger/arranger_tools.h"
#include "app/arranger/arranger_view_state.h"
#include "app/arranger/clip_drag_update.h"
#include "app/arranger/arranger_input_records.h"
#include "app/arranger/loop_points.h"
#include "app/arranger/file_drop_jobs.h"
#include "app/shell/central_view_kind.h"
#include "app/shell/demo_project.h"
#include "app/engine_sync/engine_sync_scope.h"
#include "app/shell/file_picker.h"
#include "app/shell/main_frame_layout.h"
#include "app/shell/plugin_picker.h"
#include "app/shell/region_layer.h"
#include "app/shell/settings_choices.h"

#include "app/shell/shortcuts.h"
#include "app/shell/texture_store.h"
#include "app/shell/track_colors.h"
#include "app/shell/wallpaper.h"
#include "app/shell/window_report.h"
#include "app/core/result.h"
// auto slicing for the clip launcher
#include "app/model/section_launch.h"
#include "app/shell/auto_slice_mode.h"
#include "app/shell/slice_summary.h"

namespace velmora {

struct PluginEditorWindow;
struct X11Connection;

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
    // Indices into the selected clip's notes, as the piano roll selected them.
    std::vector<std::size_t> selected_notes;
    std::set<std::size_t> expanded_tracks;
    std::optional<std::pair<std::size_t, std::size_t>> selected_automation_lane;  // (track, lane)
    // The track whose instrument live MIDI input plays.
    std::optional<std::size_t> active_track;
    float cursor_beat = 0.0f;
    std::optional<std::uint64_t> performance_focus_clip;

    // ---- the project ----
    // The one copy of the project being edited; saves write it as it stands.
    ProjectState project = demo_project_state();
    std::string project_path;  // empty until saved or loaded

    // ---- settings and status ----
    SettingsState settings = default_settings();
    std::string settings_path;
    std::string status_text = "Ready";
    bool dirty = false;
    std::optional<std::chrono::steady_clock::time_point> last_edit_time;
    // The monotonic clock that edit times and autosave read; tests move it.
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };

    // ---- view and layout ----
    CentralView central_view = CentralView::Arranger;
    bool show_sidebar = true;
    bool show_mixer = true;
    bool show_transport = true;
    bool show_project_info = false;
    bool piano_roll_focus = false;
    bool debug_hitboxes = false;
    std::optional<std::size_t> track_drag_source;

    // ---- arranger view (arranger/) ----
    ArrangerViewState arranger_view;
    // The arranger's pointer regions, judged against the previous frame's.
    RegionLayer arranger_regions;

    // ---- arranger mouse tools and clip drags (arranger/) ----
    // Starts a clip drag at the pointer's position. With Shift a Move drags a
    // linked copy and leaves the clip in place (copies of every selected clip
    // when the clip is one of several, which become the selection). None
    // without a position or when the track does not hold the clip.
    std::optional<ClipDragState> begin_clip_drag(ClipDragMode mode, std::optional<CanvasPoint> position,
                                                 std::uint64_t clip_id, std::size_t track, float origin_x,
                                                 float pixels_per_beat, bool shift);
    // One frame of the running clip drag: the first movement takes the drag's
    // one undo entry; the clip (or group) follows the pointer; the drag ends
    // when the button is up, cropping a resized MIDI clip's notes and
    // rescheduling the engine's audio clips.
    void update_clip_drag(const ClipDragPointer& pointer, const ArrangerFrame& frame, const ArrangerRows& rows);
    // The frame's collected clicks, drags and rubber band: selection, the
    // started drag, the tool switch.
    void apply_arranger_records(const ArrangerFrameRecords& records);
    // Cuts the clips of the tracks at the beat in one undo step, chaining the
    // pieces; a slice that cuts nothing leaves no trace.
    void slice_clips_across_tracks(const SliceRequest& request);
    // An empty MIDI clip drawn on the track, selected.
    void add_drawn_midi_clip(const DrawClipRequest& request);
    // The clip whose context menu is open, and where the pointer was when
    // the ruler's loop menu opened (none: it was not known).
    std::optional<ClipRef> clip_menu_target;
    std::optional<CanvasPoint> loop_menu_position;
    // Where the last frame put the arranger's canvas (below its control rows).
    CanvasRect arranger_canvas;

    // ---- dialogs ----
    bool show_settings = false;
    bool show_unsaved_dialog = false;
    bool pending_exit = false;
    bool exit_confirmed = false;
    std::optional<PendingProjectAction> pending_project_action;
    bool show_export_dialog = false;
    bool show_rename_track = false;
    bool show_rename_clip = false;
    bool show_rename_project = false;
    std::string rename_project_text;
    // The clip the Rename Clip dialog renames, its track held by the track's
    // handle key: a track moved meanwhile keeps its clip, a removed one
    // closes the dialog.
    struct RenameClipTarget {
        std::uint64_t track_key = 0;
        std::uint64_t clip_id = 0;
        bool operator==(const RenameClipTarget&) const = default;
    };
    std::optional<RenameClipTarget> rename_clip_target;
    bool show_metadata = false;
    bool show_about = false;
    bool show_help = false;
    bool show_shortcuts = false;
    bool show_plugin_picker = false;
    std::vector<PluginEntry> plugin_list;
    bool show_import_midi = false;
    std::optional<MidiImportDialogState> midi_import;
    std::string midi_export_file_name = "export.mid";
    bool stock_gm_presets_generated = false;
    // The system's file and folder choosers; tests put their answers here.
    std::shared_ptr<FilePicker> file_picker = make_desktop_file_picker();

    // ---- transport, playback and recording ----
    bool playing = false;
    bool recording = false;
    bool record_audio = false;
    bool record_midi = true;
    bool record_automation = false;
    bool record_performance = false;
    bool recording_started_playback = false;
    std::optional<float> loop_start_beat;
    std::optional<float> loop_end_beat;
    std::optional<std::uint32_t> pending_buffer_size;
    bool buffer_change_pending = false;
    std::optional<std::chrono::steady_clock::time_point> resume_at;
    // Toolkit time of the last playhead reading while playing.
    std::optional<double> playhead_stamp;
    // The output stream: open while playing; a graph client (JACK) opens at
    // the first play and stays open, playing silence, until the program
    // ends, its device changes or the device loses it.
    std::unique_ptr<LiveOutput> live_output;
    // While playing: the play's hold on live_output. Releasing it silences
    // the output, and closes it unless it is a graph client.
    std::unique_ptr<DeviceConnection> output_stream;
    std::unique_ptr<DeviceConnection> input_stream;
    // The file the input stream's audio streams into while recording audio.
    std::unique_ptr<AudioTakeWriter> audio_take;
    std::vector<std::unique_ptr<DeviceConnection>> midi_inputs;
    // The system's MIDI port names, as the settings last listed them.
    mutable TimedCache<std::vector<std::string>> midi_input_port_list;
    mutable TimedCache<std::vector<std::string>> midi_output_port_list;
    // Device channel count of the running stream (at least 1).
    std::size_t stream_channels = 2;
    // The rate and the largest block of the last output stream, which the
    // engine and every live instance run at; 0 until a stream opened.
    std::uint32_t live_sample_rate = 0;
    std::uint32_t live_max_block = 0;
    // The start-up sound's stream and player, kept so that it plays on.
    std::unique_ptr<DeviceConnection> startup_sound;
    // The system's audio devices, or a test's.
    std::shared_ptr<AudioDeviceLayer> audio_devices;

    // ---- plug-in hosting ----
    // The editors' own X connection, opened with the first editor; it
    // outlives every editor window.
    std::unique_ptr<X11Connection> editor_connection;
    // The explicitly requested editor; none: the selected track's instrument.
    std::optional<PluginEditorTarget> plugin_editor_target;
    // The open editor (null: none). Its windows need X11, which this header
    // keeps out of every file that includes it.
    std::unique_ptr<PluginEditorWindow> plugin_editor_window;
    // The user wants the editor shown / the open editor's window is hidden.
    bool plugin_ui_open = false;
    bool plugin_ui_hidden = false;
    // Instances that left the engine while the program ran; released only
    // when no thread can still use them.
    std::vector<SharedPluginInstance> retired_plugins;
    // Instances retired while an output callback could still process them
    // (each also in retired_plugins): prepared for unloading once it stopped.
    std::vector<SharedPluginInstance> unprepared_retirements;

    // ---- undo and redo (project/) ----
    // Newest entry last; the undo stack keeps at most kUndoLimit entries.
    static constexpr std::size_t kUndoLimit = 4096;
    std::vector<UndoSnapshot> undo_stack;
    std::vector<UndoSnapshot> redo_stack;
    // The tracks as last captured or restored: the next capture shares every
    // part that is still equal to one of theirs.
    std::vector<TrackSnapshot> undo_share_base;
    // The same for the clips' launch settings.
    LaunchSettingsPart undo_share_launch_settings;
    // The selection, project name, tracks, tempo and launch settings as they
    // are now.
    UndoSnapshot capture_undo_snapshot();
    // Records the state before an edit: the oldest entry goes at the limit,
    // the redo stack empties, the project counts as changed.
    void push_undo_snapshot();
    void push_undo_snapshot(UndoSnapshot before);
    // Writes the entry back; each track gets its own engine handles again
    // (handles of tracks that went retire their plug-ins), the engine gets
    // the tracks, and the project counts as changed.
    void restore_undo_snapshot(UndoSnapshot snapshot);
    // Each does nothing on an empty stack; otherwise "Undo" or "Redo" in the status.
    void undo();
    void redo();

    // ---- window and timing: the per-frame update (shell/) ----
    bool start_maximized_pending = true;
    bool window_ready = false;
    bool focus_requested = false;
    // Frames still drawn without waiting for input (a native dialog may have
    // hidden the window for a while).
    std::int32_t repaint_countdown = 0;
    bool last_maximized = false;
    std::optional<WindowRect> last_window_rect;
    // Where the piano roll was drawn in the last frame that showed it; the
    // pointer over it gives it the keyboard (piano_roll_focus).
    std::optional<CanvasRect> piano_roll_rect;
    MainFrameLayout frame_layout;
    // Milliseconds the last whole frame and the last arranger view took, and
    // the largest of each so far.
    float ui_frame_ms = 0.0f;
    float ui_frame_max_ms = 0.0f;
    float arranger_ms = 0.0f;
    float arranger_max_ms = 0.0f;
    // The frame's steps before drawing: plug-in editor edits, then the
    // window's state (maximise once it has a size, repaints on changes, the
    // focus request, the repaint countdown).
    FrameRequests begin_frame(const WindowReport& window);
    // Copies each VST3 instrument's latest editor edit into its track's
    // stored parameter values; a busy instance waits for a later frame.
    void pull_plugin_param_edits();
    void apply_window_report(const WindowReport& window, FrameRequests& requests);
    // The pointer (none when the window has none) over the piano roll.
    void update_piano_roll_focus(std::optional<std::pair<float, float>> pointer);
    // The frame's steps after drawing: the waiting project action, a
    // confirmed exit, and repaints while playing or rendering.
    void finish_frame(FrameRequests& requests);
    // The time from `start` until now becomes the frame's (or the arranger's).
    void record_frame_time(std::chrono::steady_clock::time_point start);
    void record_arranger_time(std::chrono::steady_clock::time_point start);
    // Another view is shown: the arranger took nothing (its maximum stays).
    void clear_arranger_time();
    // The next moment a frame step is due without any input (a deferred
    // resume, an autosave); none when nothing waits.
    std::optional<std::chrono::steady_clock::time_point> next_timed_step() const;
    std::optional<std::chrono::steady_clock::time_point> autosave_due_time() const;
    // What else ends the wait between frames: the plug-in editors' next
    // timer (on the steady clock itself, not `clock`) and the descriptors
    // whose input they wait for.
    EditorWakeSources plugin_wake_sources() const;

    // ---- shared with the audio output, renders and MIDI input ----
    std::shared_ptr<EngineHandles> engine = std::make_shared<EngineHandles>();
    // One engine handle per track, in track order.
    std::vector<TrackRuntime> track_runtimes;
    // A track's handle key stays with the track whatever is added, removed or
    // moved around it: what holds a track across frames holds this key. None
    // past the last track.
    std::optional<std::uint64_t> track_key(std::size_t track) const;
    // Where the track with the key stands now; none when it is gone.
    std::optional<std::size_t> track_with_key(std::uint64_t key) const;

    // ---- the application object (shell) ----
    // Every command that changes saved data comes through here, so none can
    // forget a step: `change` edits the project and returns whether it
    // changed anything; then the project is marked changed (autosave and the
    // unsaved-changes prompt see it) and the engine learns what `sync` names.
    // With UndoStep::Snapshot the state before the change becomes an undo
    // entry, only when something changed: an edit that changed nothing
    // leaves the history and the changed flag as they were. A change cut
    // short by an exception may have done part of its work: that part is
    // kept as a change (undoable, unsaved, heard) before the exception goes on.
    template <class Change>
    bool edit_project(UndoStep undo, EngineSyncScope sync, Change&& change) {
        std::optional<UndoSnapshot> before;
        if (undo == UndoStep::Snapshot) before = capture_undo_snapshot();
        bool changed = false;
        try {
            changed = change(project);
        } catch (...) {
            if (before) push_undo_snapshot(std::move(*before));
            mark_dirty();
            sync_engine(sync);
            throw;
        }
        if (!changed) return false;
        if (before) push_undo_snapshot(std::move(*before));
        mark_dirty();
        sync_engine(sync);
        return true;
    }
    template <class Change>
    bool edit_project(EngineSyncScope sync, Change&& change) {
        return edit_project(UndoStep::NoSnapshot, sync, std::forward<Change>(change));
    }
    void sync_engine(EngineSyncScope sync);
    void mark_dirty();
    void mark_clean();
    // The largest end over every clip and every track note; 0 when empty.
    float project_end_beats() const;
    // Releases every plug-in instance, retired ones included.
    void unload_all_plugins();
    // Forgets what was selected or being dragged in the old project.
    void clear_project_selection();
    // Undo would otherwise bring back another project's tracks.
    void clear_undo_history();
    // Closes and destroys the open plug-in editor, if any: the plug-in's
    // view or GUI ends before its windows. Callers that want it gone for good
    // clear plugin_ui_open first.
    void close_track_editors();
    // Closes the editor when it shows `instance`, which is being taken out
    // of use; one that was shown is asked for again, so it reopens on the
    // track's new instance at the next frame.
    void close_editor_showing(const SharedPluginInstance& instance);
    // Opens the editor of the requested target (the explicit one, else the
    // selected track's instrument); failures go to the status line. Called
    // by the per-frame editor management only.
    void open_plugin_editor();
    void open_vst3_editor(const SharedPluginInstance& plugin, const PluginEditorTarget& target);
    void open_clap_editor(const SharedPluginInstance& plugin, const PluginEditorTarget& target);
    // The GUI into the editor's child window, else its host window; false
    // with the status text when neither took it or the instance was busy.
    bool open_clap_gui_in(PluginEditorWindow& editor);
    std::optional<PluginEditorTarget> requested_editor_target() const;
    // True when the open editor shows `target`.
    bool is_plugin_ui_open(const PluginEditorTarget& target) const;
    // Once per frame: every live instance's host requests and editor
    // callbacks, and the open VST3 view's run loop.
    void service_plugin_editors();

    // ---- engine handles and transport (live/) ----
    // Opens the output device and plays: from beat 0 (arming the restart and
    // the fade-in) or from the playhead. Fails with the device's text, or
    // while a render runs; succeeds at once while playing.
    Result<void> start_playback(bool from_start);
    Result<void> play_from_start();
    // The rate beats and samples convert at: the last stream's, the
    // settings' until a stream opened.
    std::uint32_t engine_sample_rate() const;
    // How live instances are made now.
    LiveLoadSettings live_load_settings(std::size_t channels) const;
    // A stream opened at this rate with blocks up to this long: instances
    // made for another rate or a shorter block are made again (their sound
    // kept), the playhead keeps its beat.
    void adopt_stream_format(std::uint32_t sample_rate, std::uint32_t max_block);
    // Makes the track's missing live instrument and effects, each given the
    // track's stored sound; true when an instrument was made. A plug-in that
    // does not load is named in the status.
    bool fill_track_instances(std::size_t track_index, std::size_t channels);
    // Rebuilds the track's live effect chain when it no longer matches its
    // effect list; the number of effects that did not load.
    std::size_t fit_live_effect_chain(std::size_t track_index, std::size_t channels);
    // The frame's live steps: an output device that was lost (playback and
    // recording stop, "Audio device lost: " and why in the status), a take
    // the disk refused (its recording ends), a larger buffer the output
    // asked for, a due deferred resume, the track live MIDI plays, the
    // transport, and the errors the audio threads queued.
    void update_live_playback(double toolkit_time);
    // Publishes the tempo, lets the cursor follow the playhead (wrapping at
    // the loop end) and publishes the loop range.
    void sync_transport_frame(double toolkit_time);
    void seek_to_beat(float beat);
    void set_song_playing(bool on);
    void stop_engine(bool reset);
    void stop_playback();
    void pause_playback();
    std::uint32_t effective_buffer_size() const;
    std::uint32_t stream_buffer_frames() const;
    void publish_selected_track();
    // A note-off for every key on every channel to every live instrument.
    void send_all_notes_off();
    // Rebuilds the track's stored parameter list from its instrument.
    void refresh_track(std::size_t track_index);

    // ---- recording (live/) ----
    // Records into the selected track (else the first) from the play
    // position, playing the song from there when nothing plays; succeeds at
    // once while recording. Fails while a render runs, or with why playback
    // or the input could not start.
    Result<void> start_recording();
    // Commits what was captured (each kind even when another failed) and
    // stops playback that the recording started; fails with why the take
    // file could not be finished. A take the disk cut short is kept, and the
    // status says so.
    Result<void> stop_recording();
    // The R key: stops or starts, a failure in the status.
    void toggle_recording();
    // Every stop, pause or replacement of the project ends a running
    // recording first, so its inputs close with everything committed.
    void end_recording();
    // The play position in beats while playing, else the cursor (at least 0).
    float current_beat() const;
    // Arms capture into the track from the beat, with the record_* choices;
    // whatever an earlier recording left is emptied.
    void arm_recording_capture(std::size_t track, float start_beat);
    // Opens the input stream on the configured device and creates the take
    // file ("recording_{ms}.wav" in the project's audio folder) it streams
    // into, so a take that cannot be written fails here, before anything is
    // captured. A take still open is completed (without a clip) once the
    // new one runs.
    Result<void> open_input_stream();
    // Disarms capture, audio included, and takes out what was captured up to
    // the current beat (keys still held and open takes end there).
    RecordedMaterial take_recorded_material();
    // Completes the take file and adds its "Recording" clip to the track
    // when it still exists; nothing without a take. A take the disk cut short
    // becomes a clip of what was written; the result is then why (empty for
    // a whole take). Errors: the writer's text.
    Result<std::string> finish_audio_recording(std::size_t track, float start_beat);
    // The notes, automation and takes of each kind the recording captured,
    // committed to the project; each commit marks it changed.
    void commit_recorded_material(RecordedMaterial material);
    void create_midi_record_clip(std::size_t track, float start_beat, std::vector<PianoRollNote> notes);
    void commit_recorded_automation(std::size_t track, std::vector<RecordedAutomationPoint> points);
    void commit_performance_recording(std::vector<PerformanceTake> takes);

    // ---- MIDI input ports (live/) ----
    // Closes the open MIDI inputs and opens every configured one; fails with
    // why none opened. Skipped ports are named in the status.
    Result<void> connect_midi_inputs();
    Result<std::unique_ptr<DeviceConnection>> open_midi_input(const MidiDeviceConfig& config);
    // The system's MIDI port names, read again at most once a second; when
    // there are none, the single entry "Default" (inputs) or "None" (outputs).
    std::vector<std::string> midi_input_port_names() const;
    std::vector<std::string> midi_output_port_names() const;
    // The Devices page's "Reconnect MIDI Now": the outcome becomes the status.
    void reconnect_midi_now();

    // ---- audio device lists and the start-up sound (live/) ----
    // The devices' names in the system's order; the one entry "Default"
    // when there are none or they cannot be listed.
    std::vector<std::string> output_device_names();
    std::vector<std::string> input_device_names();
    // Plays the built-in sound on the default output device, replacing one
    // still playing; fails with the device layer's text.
    Result<void> play_startup_sound();

    // ---- themes, wallpaper, icons and the transport bar (shell/) ----
    // Where pictures are uploaded: the window's OpenGL once a window opened,
    // memory before (frames then build without a graphics context).
    std::shared_ptr<TextureStore> texture_store = std::make_shared<MemoryTextureStore>();
    std::optional<Texture> wallpaper_texture;
    // The wallpaper_path the texture was read from; empty when none.
    std::string wallpaper_loaded_path;
    // The last wallpaper that failed, so it is not read again every frame.
    std::optional<WallpaperFailure> wallpaper_failure;
    // Icon textures by (file name, pixel size); a failed one is kept as none.
    std::map<std::pair<std::string, int>, std::optional<Texture>> icon_textures;
    // The master meter's level: jumps up to a peak, falls by 0.92 a frame.
    float master_meter_level = 0.0f;
    Rgba8 track_color_for(std::size_t track_index) const;
    // A path with more than white space.
    bool wallpaper_enabled() const;
    // Reads wallpaper_path into wallpaper_texture unless it is loaded already
    // (nothing to do when no wallpaper is set). A file that failed is read
    // again only once its path or modification time changed.
    Result<void> load_wallpaper_texture();
    void forget_wallpaper_texture();
    // The built-in icon ("play.svg") drawn at size_px square; none for an
    // unknown icon. Each size is rasterised once.
    std::optional<TextureId> icon_texture(std::string_view file_name, int size_px);
    // The transport bar's buttons; Stop is also the Transport menu's.
    void transport_play_or_pause();
    void transport_stop();
    void toggle_song_loop();
    // The tempo field's new value: one that is not finite is dropped (the
    // last finite tempo stays); a change marks the project changed.
    void set_tempo_from_field(float bpm);
    // Takes the last output block's peak into master_meter_level.
    void update_master_meter();

    // ---- stored plug-in parameters and states, live instances (live/) ----
    // (stored-state section)
    // ---- render settings, the running render (render/) ----
    RenderSettings render_settings;
    std::shared_ptr<RenderJobHandle> render_job;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> render_progress;  // (done, total)
    // The thread behind render_job; joined before a new one starts, when its
    // result is taken, and at the latest when the application goes.
    std::jthread render_thread;
    // Starts rendering the project into the folder; refused while a render runs.
    Result<void> start_render(const std::filesystem::path& folder);
    // Blocks until the running render ends and takes its result.
    Result<void> wait_for_render();
    // A render was started and has not finished; a finished render whose
    // result nobody took yet does not count.
    bool render_in_progress() const;
    // The finished render's result, taken out; the thread is joined and
    // render_job cleared. None while the render still runs or none exists.
    std::optional<Result<std::string>> take_finished_render();
    // PulseSynth without a stored state: the MIDI program is set on the live
    // instrument's program parameter and the values read back.
    void apply_track_plugin_params(std::size_t track_index);
    // The live instance of an effect slot; the chain is rebuilt when it no
    // longer matches the track's effects, a missing effect file is cleared.
    std::optional<SharedPluginInstance> resolve_effect_instance(std::size_t track_index, std::size_t slot,
                                                                std::size_t channels);
    // Into retired_plugins; the unload preparation waits while an output
    // callback may still process the instance.
    void retire_live_instance(SharedPluginInstance instance);
    // Runs the waiting unload preparations once no output callback runs.
    void finish_live_retirements();

    // ---- audio clip media and schedules (arranger/) ----
    // (audio-media section)
    // Measured file durations in seconds by path key, with their keys from
    // least to most recently used; drawing code fills them through a
    // read-only application, on the UI thread only.
    mutable std::map<std::string, float> audio_duration_cache;
    mutable std::vector<std::string> audio_duration_order;
    // Beats on the sample timeline at the project tempo.
    std::uint64_t beats_to_samples(float beats, std::uint32_t sample_rate) const;
    // The clip's file: absolute, or under the project folder (the default
    // one while the project has none). Existence is not checked.
    std::optional<std::filesystem::path> resolve_clip_audio_path(const Clip& clip) const;
    // The project's folder for relative clip paths, the default one while it has none.
    ClipAudioFolder clip_audio_folder() const;
    std::optional<float> cached_audio_duration_secs(const Clip& clip) const;
    // Decodes every clip file and sampler sample the cache lacks.
    void preload_clip_audio(Locked<AudioCache>& cache) const;
    // The project folder, created; a project without one gets a new one.
    Result<std::filesystem::path> ensure_project_folder();
    // Drops a deleted file from every per-path cache.
    void forget_path_caches(std::string_view path);
    std::vector<ScheduledAudioClip> build_audio_clip_schedule(std::uint32_t sample_rate) const;
    // Replaces the running engine's schedule after clip edits.
    void refresh_engine_audio_clips();
    // While playing: the schedule replaced and the new clips' audio loaded,
    // so clips just added play at once.
    void play_new_audio_clips();
    float effective_clip_pitch(const Clip& clip) const;
    std::optional<float> clip_audio_beats(const Clip& clip) const;
    std::optional<float> clip_source_span_beats(const Clip& clip) const;

    // ---- waveform pictures (arranger/) ----
    // Per-file pictures of audio clips, filled by drawing code through a
    // read-only application, on the UI thread only; emptied when the project
    // is replaced.
    mutable WaveformPictureCache<PeakList> waveform_peaks_cache;
    mutable WaveformPictureCache<BandList> waveform_bands_cache;
    // The clip file's pictures (768 buckets), shared with the cache; null for
    // a clip without a WAV file that reads.
    SharedPeakList clip_waveform_peaks(const Clip& clip) const;
    SharedBandList clip_waveform_bands(const Clip& clip) const;

    // ---- clip edit commands (arranger/) ----
    // Filled when the Rename Clip dialog opens; the dialog edits it.
    std::string rename_clip_text;
    // Cuts the clip at the beat into a left part (its id) and a right part
    // with a new id, which is returned; none when the clip does not exist or
    // the beat is within a twentieth of a beat of either edge. A looping MIDI
    // clip's repeats are written out first, so both parts play what it
    // played. Undo is the caller's (a slice cuts many clips in one step).
    std::optional<std::uint64_t> split_clip_at(std::uint64_t clip_id, float beat);
    // Removes the clip from its track and returns it; the engine stops
    // playing it.
    std::optional<Clip> delete_clip(std::uint64_t clip_id);
    // Removes the clip and returns it; nothing else.
    std::optional<Clip> take_clip(std::uint64_t clip_id);
    // Puts the clip on the track (clamped to the last one) at the beat (not
    // before 0): appended when it changes track, in its place otherwise; the
    // project counts as changed only when the clip really moved. The caller
    // re-syncs both tracks' notes, and the engine's audio clips when a drag
    // ends.
    void move_clip_to_track(std::uint64_t clip_id, std::size_t track, float beat);
    // Linked copies in place of the clips (ids found nowhere are skipped),
    // selected; the last one's track becomes the selected track.
    void clone_clips(std::span<const std::uint64_t> clip_ids);
    // The selected clips when two or more of one kind lie on one track.
    std::optional<MergeGroup> collect_merge_group() const;
    // MIDI clips that adjoin, or audio clips whose files resolve.
    bool can_merge_selected_clips() const;
    // The selected clips replaced by one clip that plays what they played,
    // selected; "Merged {n} clip(s)", or "Audio merge failed: " and why with
    // nothing changed.
    void merge_selected_clips();
    // Renders the audio clips (sorted by start) into a new file in the
    // project's audio folder and returns a clip that plays it; the file's
    // decoded audio goes into the engine's cache.
    Result<Clip> merge_clips(std::size_t track, std::span<const Clip> clips);
    // Breaks the clip's link to its copies and names it uniquely.
    void make_clip_unique(std::size_t track, std::uint64_t clip_id);
    std::string unique_clip_name(std::size_t track, std::string_view base, std::uint64_t ignored_id) const;
    std::uint64_t next_link_id() const;
    // Opens the Rename Clip dialog on the clip.
    void begin_clip_rename(std::size_t track, std::uint64_t clip_id);
    // Cuts the clip's notes to the window (the end of a MIDI clip resize).
    void crop_midi_clip_notes(std::uint64_t clip_id, float window_start, float window_length);

    // ---- clip tempo and key analysis (arranger/clip_analysis_commands.cpp) ----
    // The analysis thread, made by the first request and joined when the
    // application goes (the job under way finishes first).
    std::unique_ptr<ClipAnalysisWorker> analysis_worker;
    // Clips with an analysis on its way: a second request waits for it.
    std::set<std::uint64_t> analysis_pending;
    // Queues the clip's file for analysis ("Analyzing clip..."), unless the
    // clip already waits for one.
    void request_clip_analysis(std::uint64_t clip_id, const std::filesystem::path& path);
    // The frame's step: writes each finished analysis into its clip when the
    // clip still plays that file ("Analysis complete", the project changed),
    // or reports why the file could not be analysed; results for deleted
    // clips or other files are dropped.
    void poll_clip_analysis();

    // ---- slicing for the clip launcher (performance/) ----
    // Cuts every clip on the tracks from a to b (either order) that spans the
    // beat; the cuts made, in order. Undo and status are the caller's.
    std::vector<ClipCut> split_clips_at_beat(std::size_t track_a, std::size_t track_b, float beat);
    // Chains each listed track's adjoining clips to follow one another.
    void link_clip_follow_chain(std::span<const std::size_t> tracks);

    // ---- a track's plug-in (plugins/) ----
    void change_track_instrument(std::size_t track_index, const std::string& path,
                                 const std::optional<std::string>& clap_id);
    std::optional<SharedPluginInstance> load_track_plugin(std::size_t track_index, std::size_t channels);

    // ---- track activation (arranger/) ----
    void activate_selected_track(bool force);
    void reset_selected_track_input();

    // ---- track commands (arranger/) ----
    // Each keeps track_runtimes in the order of the tracks, lets every track
    // index held elsewhere follow its track and brings the engine in step.
    void add_track();
    // Refused for the only track; its live instances are retired.
    void remove_selected_track();
    // A copy with its clips (new ids, the same links), or without them.
    void duplicate_selected_track();
    void clone_selected_track();
    // Opens the Rename Track dialog with the selected track's name.
    void begin_rename_track();
    std::string rename_track_text;
    void move_track(std::size_t from, std::size_t to);
    // The track header's mixer flags: exclusive solo, and mute.
    void toggle_track_solo(std::size_t track_index);
    void toggle_track_mute(std::size_t track_index);
    // Selections, drags, the plug-in editor, the active track, MIDI learn and
    // the recording follow their tracks; those of a removed track are dropped.
    void remap_track_references(const TrackListChange& change);
    // The editor's targets after one track's effect list changed (`slot_change`
    // indexes its slots): the commands that insert, remove or move effects
    // call it; the editor of a removed effect is closed.
    void remap_editor_effect_slots(std::size_t track, const TrackListChange& slot_change);
    using EditorTargetRemap = std::function<std::optional<PluginEditorTarget>(const PluginEditorTarget&)>;
    void remap_plugin_editor(const EditorTargetRemap& remap);

    // ---- arranger menus, track headers, automation lanes and drops (arranger/) ----
    // Entries dropped on the window from outside, in the order the toolkit
    // lists them: a path each, none for an entry that is not a file. The
    // window's drop callback appends; the arranger takes them all in the frame
    // it draws, and the per-frame update empties what no arranger took, so a
    // drop on another view is ignored.
    std::vector<std::optional<std::string>> pending_file_drops;
    // The file being dragged from the file sidebar: set when the drag starts
    // there, taken by the arranger at the next pointer release it sees.
    struct BrowserDragPayload {
        std::string path;
        bool is_midi = false;
        bool operator==(const BrowserDragPayload&) const = default;
    };
    std::optional<BrowserDragPayload> browser_drag_payload;
    // The track whose header menu is open, by its handle key.
    std::optional<std::uint64_t> track_menu_track_key;
    // That track where it stands now; none when the menu is closed or its
    // track is gone, which closes the menu.
    std::optional<std::size_t> track_menu_track() const;
    // Copies the file into the project's "audio" folder under a free name
    // and appends an audio clip playing the copy to the track at the beat
    // (not before 0), as long as the decoder delivers, selected. Errors:
    // "Invalid track for dropped clip", "Invalid file name", the project
    // folder's, the folder's or the copy's, and (copying nothing) a file
    // with no playable audio or too large for memory, named in the text.
    // No undo entry, no changed mark, no engine step: the caller's.
    Result<void> drop_file_on_track(std::size_t track, float beat, const std::filesystem::path& path);
    // Dropped audio files being imported by a background thread.
    FileDropJobs file_drops;
    // The frame's step: shows the import under way in the status line and
    // adds each drop's clips once all its files are in.
    void poll_file_drops();
    // The checks made before a dropped file's import; the import itself
    // then runs on the import thread or, for drop_file_on_track, at once.
    Result<DroppedAudioFile> prepare_file_drop(std::size_t track, float beat, const std::filesystem::path& path);
    // Appends the imported file's clip (selected, analysed) and hands its
    // decoded audio to the engine's cache. Errors as drop_file_on_track's.
    Result<void> add_dropped_clip(const DroppedAudioFile& file, ImportedAudio imported);
    // Adds a finished drop's clips as one undo step (the project changed, the
    // engine told), or reports why a file was refused.
    void finish_file_drop(PendingFileDrop drop);
    // Where a drop lands: under the pointer when it lies in the canvas (its
    // row's track, else the selected one), else the selected track (the
    // first when none) at the cursor.
    std::pair<std::size_t, float> arranger_drop_target(const ArrangerFrame& frame, const ArrangerRows& rows,
                                                       std::optional<CanvasPoint> pointer) const;
    // Files dropped from outside onto the track at the beat, half a beat
    // apart in the order listed (an entry without a path keeps its place):
    // audio files are imported in the background and become clips, all
    // undone together (see poll_file_drops); the first MIDI file is offered
    // for import at its beat; other files are skipped.
    void drop_files_on_track(std::span<const std::optional<std::string>> entries, std::size_t track, float beat);
    // The arranger's drop step: takes pending_file_drops and, at a pointer
    // release, browser_drag_payload, and drops them where the pointer is.
    void handle_arranger_file_drops(const ArrangerFrame& frame, const ArrangerRows& rows,
                                    std::optional<CanvasPoint> pointer, bool pointer_released);
    // Points written on automation-lane rows, in order, into the project
    // (marked changed) and the engine; points of a lane that is gone are dropped.
    void apply_automation_point_writes(std::span<const AutomationPointWrite> points);
    // A track header menu's choice.
    void carry_out_track_menu_action(const TrackMenuAction& action);
    // The clip menu: "Clone Clip" clones the selection when it holds the
    // clip, else the clip alone; "Delete Clip" deletes it as one undo step
    // and takes it out of the selection.
    void clone_clips_from_menu(std::uint64_t clip_id);
    void delete_clip_from_menu(std::uint64_t clip_id);
    // The loop menu's choice with the pointer at the beat.
    void choose_loop_menu_item(LoopMenuItem item, float beat);

    // ---- project commands, autosave (project/) ----
    void new_project();
    Result<void> open_project_dialog();
    Result<void> open_project_folder(std::string_view folder);
    Result<void> save_project();
    Result<void> save_project_command();
    Result<void> save_project_as();
    Result<void> save_new_version();
    void begin_project_rename();
    void apply_project_rename();
    void request_project_action(PendingProjectAction action);
    void run_project_action(const PendingProjectAction& action);
    // The frame's step: runs a pending action once no prompt holds it.
    void run_pending_project_action();
    // The Unsaved Changes prompt's three answers.
    void unsaved_prompt_save_and_continue();
    void unsaved_prompt_discard();
    void unsaved_prompt_cancel();
    // The main window's close button: true when the window may close now.
    bool handle_close_request();
    std::optional<std::filesystem::path> default_project_folder() const;
    std::optional<std::filesystem::path> dialog_start_folder() const;
    void autosave_tick();

    // ---- project folders (project/) ----
    Result<void> save_project_to_folder(std::string_view folder);
    Result<void> load_project_folder(std::string_view folder);
    Result<void> load_template(std::string_view template_path);
    std::optional<std::string> project_name_from_folder() const;
    // The project as a save writes it.
    ProjectState project_state_for_save();
    // Spreads a loaded project into the application (name, metadata, key,
    // tempo, tracks, routes, launch settings, quantisation, master settings)
    // and clears the undo history, which would bring the old tracks back.
    void install_project(ProjectState loaded);

    // ---- settings file and recent projects (project/) ----
    const std::string& settings_file() const { return settings_path; }
    void load_settings();
    Result<void> save_settings();
    void ensure_default_midi_device();
    void add_recent_project(std::string_view folder);
    void debug_log_all_track_params(std::string_view stage) const;
    void log_track_fm_params(std::size_t track_index, std::string_view stage) const;

    // ---- MIDI import and export (project/) ----
    Result<void> import_midi_command();
    Result<void> export_midi_command();
    Result<void> import_midi_file(std::string_view path);
    Result<void> prepare_midi_import(std::string_view path, std::optional<float> append_at_beat);
    void apply_midi_import();
    Result<void> export_midi_to(std::string_view path);
    std::optional<std::string> find_plugin_by_name(std::string_view name);

    // ---- track notes and engine sync (arranger/) ----
    std::uint64_t next_clip_id() const;
    void rebuild_track_notes(std::size_t track_index);
    void rebuild_all_track_notes();
    // Rebuilds the track's notes and hands them to its engine handle.
    void sync_track_notes(std::size_t track_index);
    void reconcile_track_links();
    void sync_tracks_to_engine();
    void reset_project_runtime();
    // Live plug-in states are stored into the tracks before a save.
    void capture_plugin_states();
    MasterCompSettings snapshot_master_settings();
    // (engine-sync section)
    // Moves every note of the clip by `delta` beats (not before beat 0) and
    // re-syncs its track; the clip itself stays where it is.
    void shift_clip_notes(std::uint64_t clip_id, float delta);
    // Queues a note-off for every key to the track's instrument.
    void silence_track_notes(std::size_t track_index);
    // One meter slot per track, one effect meter per effect.
    void sync_engine_meter_slots();
    // Level, mute and solo of every track to the engine, then reconcile_track_links.
    void publish_track_mix_settings();
    // The track handles as they stand (instances included) become the list
    // the output callback and MIDI input play from their next block or
    // message on. Whatever changes `track_runtimes` calls it afterwards.
    void publish_track_list();
    // The loop range as sample positions; 0 and 0 when no loop is set.
    void publish_loop_range();
    bool song_follows_transport() const;
    void write_automation_point(std::size_t track_index, const AutomationTarget& target, std::uint32_t param_id,
                                float beat, float value);

    // ---- auto slicing for the clip launcher (performance/) ----
    // Cuts every clip at each grid line of the mode strictly inside it (not
    // within a twentieth of a beat of its end) and chains every track's
    // pieces; Smart Sections builds the whole layout instead. The number of
    // cuts. Undo, the changed flag and the status are the caller's.
    std::uint64_t slice_clips_for_performance(AutoSliceMode mode);
    // Finds the song's sections, cuts every track at each section start,
    // chains the pieces and writes each section's launch settings. All zero,
    // with nothing changed, for a project without tracks or a song too long
    // for section detection.
    SliceSummary build_smart_performance();
    // Launch settings for the clips that start each section; the engine
    // plays the new MIDI loop lengths at once.
    SectionLaunchCounts apply_performance_sections(std::span<const PerformanceSection> sections);
    // Slices in the mode as one undo step, taken only when a clip was cut or
    // configured: otherwise the undo and redo stacks and the changed flag stay
    // as they were. What the slicing did; Smart Sections on a song too long
    // for section detection fails with its status text and changes nothing.
    Result<SliceSummary> auto_slice_as_one_step(AutoSliceMode mode);
    // The Edit menu's Auto Slice To Performance: slices in the mode and
    // reports what it did in the status.
    void auto_slice_to_performance(AutoSliceMode mode);
    // The arranger's Auto Performance button: Smart Sections, reported.
    void build_auto_performance();

    // ---- presets, General MIDI presets and the MIDI import's programs (quillsynth/, project/) ----
    // Beside the settings file, and inside the project folder (none while
    // the project has no folder); each holds one folder per instrument.
    std::filesystem::path global_presets_folder() const;
    std::optional<std::filesystem::path> project_presets_folder() const;
    // The preset's sound into the track's stored data and its live
    // instrument. Fails, changing nothing, when the track has no instrument
    // ("No instrument loaded"), the file does not read or parse, or it was
    // made for another instrument. Neither marks the project changed nor
    // records an undo entry: the caller's.
    Result<void> load_preset_file(std::size_t track_index, const std::filesystem::path& preset_path);
    // Writes the 128 General MIDI presets of the instrument into both preset
    // folders, keeping every file that exists; `program`'s folder is made
    // first. Built-in instruments and instruments without parameters fail.
    Result<void> generate_gm_presets(std::string_view instrument_path, std::uint8_t program);
    // Loads the program's General MIDI preset into the track (the project
    // folder's before the global one), generating the presets when neither exists.
    Result<void> apply_gm_preset(std::size_t track_index, std::uint8_t program);
    // The stock instruments' presets, at most once per run.
    void generate_stock_gm_presets();
    // Imported tracks from `first_new_track` on with an instrument and a
    // program get their parameters listed and the program's preset.
    void apply_imported_programs(std::size_t first_new_track);

    // ---- clip preview (live/) ----
    // The previewed clip's file playing on a stream of its own, beside the
    // engine and the transport; releasing it stops the sound and closes
    // the stream.
    std::unique_ptr<DeviceConnection> preview_player;
    std::optional<std::uint64_t> preview_clip_id;
    // Previews repeat their file until stopped.
    bool preview_loop = false;
    // Stops any preview, then plays the clip's whole file from its start at
    // its own pitch, times its gain (0 below 0), on the default output.
    // Errors: "Clip has no audio file", else the text of the file opening,
    // the device, or the decoding, in that order.
    Result<void> start_clip_preview(const Clip& clip);
    void stop_clip_preview();

    // ---- settings window and plug-in picker (shell/) ----
    // The Settings window's page; kept while the window is closed.
    SettingsTab settings_tab = SettingsTab::General;
    // The audio device names as last listed, read again at most once a
    // second (listing probes every device).
    mutable TimedCache<std::vector<std::string>> output_device_list;
    mutable TimedCache<std::vector<std::string>> input_device_list;
    // "Save Settings": the whole record to the settings file, "Settings
    // saved" or why not (the values in memory stay as they are).
    void save_settings_command();
    // "Reload": the file's settings replace the ones in memory.
    void reload_settings_command();
    // "Choose PNG": the chosen file becomes the wallpaper; a cancel changes
    // nothing, a file that does not load stays chosen with the error shown.
    void choose_wallpaper_file();
    void clear_wallpaper();
    // The slot the plug-in picker fills; none while it is closed.
    std::optional<PickerTarget> picker_target;
    // The picker's search text, kept between openings.
    std::string plugin_search;
    // Opens the picker for the track's instrument or a new effect, scanning
    // the plug-in folders when no list was scanned yet.
    void open_plugin_picker(PickerTarget::Kind kind, std::size_t track);
    // The picker's frame result, after its window: a refresh scans again; a
    // chosen entry fills the slot; a choice or a closed window (the window's
    // open flag cleared) closes the picker.
    void apply_plugin_picker_choice(const PluginPickerChoice& choice);
    // Appends the effect to the track's chain (the project changes). While
    // playing, the chain is built again at once and heard from the next
    // blocks; stopped, the live effects leave the handles and are retired,
    // and the next start builds the chain. The number of effects that did
    // not load.
    std::size_t add_picked_effect(std::size_t track, const PluginEntry& entry);
    // The target's track as it stands now: found by its handle's key when it
    // had one, else by index; none when the track is gone.
    std::optional<std::size_t> picker_target_track(const PickerTarget& target) const;

    // ---- the Export Audio window (shell/) ----
    // Where the window's renders go; none until "Choose Folder" picked one.
    std::optional<std::filesystem::path> export_folder;
    // Runs every frame, the window open or not: the running render's
    // progress, and a finished render's result taken into the status line
    // (a success also closes the window). True when a result was taken.
    bool collect_finished_render();
    // The project's end for the window's range: never below a quarter beat.
    float export_song_end_beats() const;
    // An end at or before 0 becomes the song end; a start below 0 becomes 0.
    void repair_export_range();
    // "Use Loop": the loop range when both ends are set, else no change.
    void use_loop_as_render_range();
    // "Full Song": from 0 to the song end.
    void use_song_as_render_range();
    // "Choose Folder": a cancelled picker keeps the folder.
    void choose_export_folder();
    // "Render": into export_folder, else the dialogs' start folder, else ".".
    void render_from_export_dialog();

    // ---- menu bar, view tabs and keyboard shortcuts (shell/) ----
    // The piano roll's grid step in beats; also the step of the clip nudge keys.
    float piano_grid_beats = 0.25f;
    // The frame's keys (none while a text field has the keyboard): selection,
    // the selected notes' or the focused clip's nudge and deletion, then the
    // global commands.
    void handle_shortcuts(const ShortcutKeys& keys);
    // Each true when its keys acted, which ends the frame's shortcuts.
    bool handle_selection_keys(const ShortcutKeys& keys);
    bool handle_note_keys(const ShortcutKeys& keys);
    bool handle_clip_nudge_keys(const ShortcutKeys& keys);
    void handle_command_keys(const ShortcutKeys& keys);
    // The selected notes of the focused clip removed, or moved (not before
    // beat 0, keys within 0..127), as one undo step each.
    void delete_selected_notes();
    void nudge_selected_notes(const NoteNudge& nudge);
    // The focused clip moved along its track or to the next one, its notes
    // with it, as one undo step; a move that changes nothing leaves no trace.
    void nudge_selected_clip(const ClipNudge& nudge);
    // The selected clips (else the focused one) deleted as one undo step.
    void delete_selected_clips();
    // Space: ends a recording, else plays or pauses as the Play button does.
    void press_space_key();
    // Saves and exports with a failure as "Save failed: " or "Export failed: "
    // and why in the status.
    void save_project_reporting();
    void save_project_as_reporting();
    void save_new_version_reporting();
    void export_midi_reporting();
    // Transport > Play: the song plays from beat 0; while playing, only the
    // song joins in.
    void play_song_from_start();
    // The Render items: the Export Audio dialog opens with the format chosen.
    void open_render_dialog(ExportFormat format);
};

}  // namespace velmora
