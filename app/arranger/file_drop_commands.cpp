// Files dropped on the arranger, from outside the program or from the file
// sidebar: audio files are decoded, measured and copied into the project on
// the import thread and become clips when they are in; a MIDI file is
// offered for import where it was dropped.

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "app/media/audio_duration.h"
#include "app/media/audio_import.h"
#include "app/media/audio_path_key.h"
#include "app/model/file_names.h"
#include "app/model/media_file_kind.h"
#include "app/model/utf8.h"
#include "app/shell/daw_app.h"
#include "app/arranger/clip_analysis_commands.h"
#include "app/arranger/file_drop_commands.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/project_commands/midi_import_commands.h"
#include "app/shell/edit_project.h"
#include "app/engine_sync/clip_schedule_commands.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Entries dropped together land this many beats apart.
constexpr float kDropSpacingBeats = 0.5f;
// A file shorter than this still gets a clip of a quarter beat, so that it keeps a visible width
// on the timeline.
constexpr float kShortestDroppedClip = 0.25f;

// The extension is held without its dot: "Kick 1.wav" gives the stem "Kick 1", which then goes
// through sanitize_file_name, and "wav".
struct DroppedName {
    std::string base;
    std::string extension;
};

// The copy's name parts: the stem made safe as a file name ("Audio" when
// there is none) and the extension ("wav" when there is none).
Result<DroppedName> dropped_name_of(const fs::path& path) {
    // A path that ends in a separator has an empty filename and is refused here, before any stem
    // or extension is taken from it.
    const std::string name = path.filename().string();
    if (name.empty() || !is_valid_utf8(name)) return fail("Invalid file name");
    const std::string stem = path.stem().string();
    std::string extension = path.extension().string();
    // std::filesystem keeps the leading dot in extension(), while the import request wants the
    // bare letters. A name such as ".wav" counts as all stem with no extension, so it takes the
    // "wav" fallback.
    if (!extension.empty()) extension.erase(0, 1);
    return DroppedName{sanitize_file_name(stem.empty() ? std::string("Audio") : stem),
                       extension.empty() ? std::string("wav") : extension};
}

// Builds the clip without touching the project. The start is held at beat 0 or later, and the
// audio path is relative to the project folder, so it must match the "audio" folder that
// prepare_file_drop imports into.
Clip dropped_audio_clip(std::uint64_t id, std::size_t track, float beat, std::string name,
                        const std::string& file_name, float file_beats) {
    Clip clip;
    clip.id = id;
    clip.track = track;
    clip.start_beats = std::max(beat, 0.0f);
    // Only the clip's length is raised to the minimum; audio_source_beats keeps the measured
    // value. A file of 0.1 beats gives a clip of 0.25 beats with a source of 0.1.
    clip.length_beats = std::max(file_beats, kShortestDroppedClip);
    clip.is_midi = false;
    clip.name = std::move(name);
    clip.audio_path = "audio/" + file_name;
    clip.audio_source_beats = file_beats;
    return clip;
}

// A copy that no clip came to use.
void remove_unused_copy(const fs::path& folder, const std::string& file_name) {
    // The error_code overload does not throw, so a copy that is already gone or cannot be deleted
    // never interrupts the drop.
    std::error_code ignored;
    fs::remove(folder / file_name, ignored);
}

std::string import_progress_text(const DroppedAudioFile& file, const AudioImportProgress& progress) {
    if (progress.stage == ImportStage::Decoding) return "Importing " + file.dropped_path + ": decoding...";
    // Clamping first keeps the text within 0 to 100 whatever the worker reports; 0.456 shows as
    // 46%.
    const int percent = static_cast<int>(std::lround(std::clamp(progress.done, 0.0f, 1.0f) * 100.0f));
    return "Importing " + file.dropped_path + ": copying " + std::to_string(percent) + "%";
}

}  // namespace

// Runs before any decoding and fills in everything the import needs, leaving job at 0 and outcome
// empty. The track is checked first, so a bad index creates no folder on disk.
Result<DroppedAudioFile> prepare_file_drop(DawApp& app, std::size_t track, float beat, const fs::path& path) {
    if (track >= app.project.tracks.size()) return fail("Invalid track for dropped clip");
    Result<fs::path> folder = ensure_project_folder(app);
    if (!folder) return fail(folder.error());
    const fs::path audio_folder = *folder / "audio";
    std::error_code error;
    fs::create_directories(audio_folder, error);
    if (error) return fail(error.message());
    Result<DroppedName> name = dropped_name_of(path);
    if (!name) return fail(name.error());

    DroppedAudioFile file;
    file.track = track;
    file.beat = beat;
    // The clip name is copied here because the same string is moved into the request a few lines
    // below; swapping the two would leave the clip without its name.
    file.clip_name = name->base;
    file.dropped_path = path.string();
    file.request.source = path;
    file.request.folder = audio_folder;
    file.request.base = std::move(name->base);
    file.request.extension = std::move(name->extension);
    // The limit is fixed per request at this point, so a later change to memory_limit_bytes
    // affects only files dropped after it.
    file.request.max_decoded_bytes = app.arranger_input.file_drops.memory_limit_bytes != 0
                                         ? app.arranger_input.file_drops.memory_limit_bytes
                                         : default_import_memory_limit(app.engine->audio_cache.lock()->max_bytes());
    return file;
}

// Takes the imported audio by value because its decoded samples are moved on into the cache. It
// fails only on the track index, and before changing anything, so a caller that gets an error has
// just the copied file to clean up.
Result<void> add_dropped_clip(DawApp& app, const DroppedAudioFile& file, ImportedAudio imported) {
    // Checked again although prepare_file_drop did so: a background import finishes frames later,
    // and tracks may have been removed meanwhile.
    if (file.track >= app.project.tracks.size()) return fail("Invalid track for dropped clip");
    // The length in beats follows the tempo at the moment the clip is added, not the tempo when
    // the file was dropped.
    const float beats = seconds_to_beats(static_cast<float>(imported.seconds), app.project.tempo_bpm);
    // The id is taken before the clip is appended, then reused below for the analysis and the
    // selection.
    const std::uint64_t id = next_clip_id(app);
    std::vector<Clip>& clips = app.project.tracks[file.track].clips;
    clips.push_back(dropped_audio_clip(id, file.track, file.beat, file.clip_name, imported.file_name, beats));
    // The audio decoded for the import is what the engine plays: the copy
    // is never decoded a second time for playback.
    if (const auto resolved = resolve_clip_audio_path(app, clips.back())) {
        app.engine->audio_cache.lock()->insert(audio_path_key(*resolved), std::move(imported.audio));
    }
    request_clip_analysis(app, id, file.request.folder / imported.file_name);
    app.selected_clip = id;
    app.selected_track = file.track;
    return {};
}

// The synchronous route: the same checks and the same clip step as a background drop, with the
// import run in between on the calling thread.
Result<void> drop_file_on_track(DawApp& app, std::size_t track, float beat, const fs::path& path) {
    Result<DroppedAudioFile> file = prepare_file_drop(app, track, beat, path);
    if (!file) return fail(file.error());
    Result<ImportedAudio> imported = import_audio_file(file->request);
    if (!imported) return fail(imported.error());
    // The name is saved before the move below empties the result; without it the copy could not be
    // found again if adding the clip fails.
    const std::string copy = imported->file_name;
    Result<void> added = add_dropped_clip(app, *file, std::move(*imported));
    if (!added) remove_unused_copy(file->request.folder, copy);
    return added;
}

std::pair<std::size_t, float> arranger_drop_target(const DawApp& app, const ArrangerFrame& frame,
                                                   const ArrangerRows& rows, std::optional<CanvasPoint> pointer) {
    // With no tracks this yields index 0, which prepare_file_drop then refuses. Otherwise it caps
    // a selection that points past the end of the list at the last track.
    const std::size_t last = app.project.tracks.empty() ? 0 : app.project.tracks.size() - 1;
    std::size_t track = std::min(app.selected_track.value_or(0), last);
    float beat = std::max(app.cursor_beat, 0.0f);
    if (pointer && frame.canvas.contains(*pointer)) {
        // Below the last row there is no track under the pointer: the selected track stays, yet
        // the beat still comes from the pointer.
        if (const auto under = track_index_at_y(pointer->y, frame, rows)) track = *under;
        beat = pixel_to_beat(pointer->x, frame.origin_x, frame.pixels_per_beat);
    }
    return {track, beat};
}

void drop_files_on_track(DawApp& app, std::span<const std::optional<std::string>> entries, std::size_t track,
                         float beat) {
    PendingFileDrop drop;
    bool midi_offered = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        const std::string& path = *entries[i];
        // The offset uses the position in the list, not the number of files accepted. Dropped at
        // beat 8, the third entry lands at beat 9 even when the first two are skipped.
        const float at = beat + static_cast<float>(i) * kDropSpacingBeats;
        switch (classify_media_file(path)) {
            case MediaFileKind::Unsupported: break;
            case MediaFileKind::Midi:
                // This break leaves only the switch, so audio files after a second MIDI file are
                // still taken.
                if (midi_offered) break;
                midi_offered = true;
                // The import dialog reports what it finds; a file it cannot
                // read simply offers nothing.
                (void)prepare_midi_import(app, path, at);
                break;
            case MediaFileKind::Audio:
                if (Result<DroppedAudioFile> file = prepare_file_drop(app, track, at, path); file) {
                    // The number ties the worker's outcome and progress back to this file. Numbers
                    // are handed out once and only to files that passed the checks.
                    file->job = app.arranger_input.file_drops.next_job++;
                    drop.files.push_back(std::move(*file));
                } else {
                    app.status_text = "Drop import failed: " + file.error();
                }
                break;
        }
    }
    // Without audio files there is nothing to wait for, so no worker is started and no empty drop
    // enters the queue.
    if (drop.files.empty()) return;
    if (!app.arranger_input.file_drops.worker)
        app.arranger_input.file_drops.worker = std::make_unique<AudioImportWorker>();
    // Each job carries a copy of its request; the drop keeps its own, whose folder is needed later
    // for the analysis and for removing an unused copy.
    for (const DroppedAudioFile& file : drop.files)
        app.arranger_input.file_drops.worker->submit(AudioImportJob{file.job, file.request});
    app.status_text = "Importing " + drop.files.front().dropped_path + "...";
    // Queued last, since the move empties the drop that the loop and the status text above still
    // read.
    app.arranger_input.file_drops.drops.push_back(std::move(drop));
}

void poll_file_drops(DawApp& app) {
    if (!app.arranger_input.file_drops.worker) return;
    for (AudioImportOutcome& outcome : app.arranger_input.file_drops.worker->take_results()) {
        // The pointer into a drop's files stays valid through this loop because outcomes are only
        // stored here; drops leave the queue afterwards.
        DroppedAudioFile* waiting = nullptr;
        for (PendingFileDrop& drop : app.arranger_input.file_drops.drops) {
            for (DroppedAudioFile& file : drop.files) {
                if (file.job == outcome.id) waiting = &file;
            }
        }
        if (waiting) {
            waiting->outcome = std::move(outcome.imported);
        } else if (outcome.imported) {
            // Its drop went with the project it was made for.
            remove_unused_copy(outcome.folder, outcome.imported->file_name);
        }
    }
    // Only the front is tested, so drops finish in the order they were made: a small second drop
    // that is ready early waits until the first one is complete.
    while (!app.arranger_input.file_drops.drops.empty() && app.arranger_input.file_drops.drops.front().done()) {
        // The drop leaves the queue before its clips are added, so it cannot be finished twice.
        PendingFileDrop drop = std::move(app.arranger_input.file_drops.drops.front());
        app.arranger_input.file_drops.drops.pop_front();
        finish_file_drop(app, std::move(drop));
    }
    // Progress comes after the finished drops, so an import still running has the last word in the
    // status line. A job whose drop is no longer queued changes nothing.
    if (const std::optional<AudioImportProgress> progress = app.arranger_input.file_drops.worker->progress()) {
        for (const PendingFileDrop& drop : app.arranger_input.file_drops.drops) {
            for (const DroppedAudioFile& file : drop.files) {
                if (file.job == progress->id) app.status_text = import_progress_text(file, *progress);
            }
        }
    }
}

void finish_file_drop(DawApp& app, PendingFileDrop drop) {
    // One undo entry for the whole drop, kept only when a clip was added.
    edit_project(app, UndoStep::Snapshot, EngineChange::new_audio(), [&](ProjectState&) {
        bool any = false;
        for (DroppedAudioFile& file : drop.files) {
            // Requires a drop that is done(): reading an empty outcome would be undefined
            // behaviour.
            Result<ImportedAudio>& imported = *file.outcome;
            if (!imported) {
                app.status_text = "Drop import failed: " + imported.error();
                // A refused file does not stop the others; the rest of the drop is still added
                // under the same undo entry.
                continue;
            }
            const std::string copy = imported->file_name;
            if (Result<void> clip = add_dropped_clip(app, file, std::move(*imported)); clip) {
                any = true;
                app.status_text = "Added clip: " + file.dropped_path;
            } else {
                remove_unused_copy(file.request.folder, copy);
                app.status_text = "Drop import failed: " + clip.error();
            }
        }
        return any;
    });
}

void handle_arranger_file_drops(DawApp& app, const ArrangerFrame& frame, const ArrangerRows& rows,
                                std::optional<CanvasPoint> pointer, bool pointer_released) {
    // Taking the list out leaves it empty for the next frame, so each outside drop is handled
    // once.
    if (!app.arranger_input.pending_file_drops.empty()) {
        const std::vector<std::optional<std::string>> entries =
            std::exchange(app.arranger_input.pending_file_drops, {});
        const auto [track, beat] = arranger_drop_target(app, frame, rows, pointer);
        drop_files_on_track(app, entries, track, beat);
    }
    if (!pointer_released || !app.browser.browser_drag_payload) return;
    // The payload is cleared before the position is checked, so a drag released elsewhere ends
    // here instead of dropping at some later release.
    const BrowserDragPayload payload = *std::exchange(app.browser.browser_drag_payload, std::nullopt);
    // A drag released anywhere but over the timeline drops nothing.
    if (!pointer || !frame.canvas.contains(*pointer)) return;
    const auto [track, beat] = arranger_drop_target(app, frame, rows, pointer);
    if (payload.is_midi) {
        (void)prepare_midi_import(app, payload.path, beat);
        return;
    }
    // A single entry has position 0, so the file lands exactly at the pointer's beat.
    drop_files_on_track(app, std::vector<std::optional<std::string>>{payload.path}, track, beat);
}

}  // namespace velmora
