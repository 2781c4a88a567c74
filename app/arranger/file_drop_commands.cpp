// Files dropped on the arranger, from outside the program or from the file
// sidebar: audio files are copied into the project and become clips, a MIDI
// file is offered for import where it was dropped.

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "app/core/numbered_copy.h"
#include "app/media/audio_duration.h"
#include "app/model/file_names.h"
#include "app/model/media_file_kind.h"
#include "app/model/utf8.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Entries dropped together land this many beats apart.
constexpr float kDropSpacingBeats = 0.5f;
// The length of a dropped file that cannot be measured.
constexpr float kUnmeasuredDropBeats = 4.0f;
constexpr float kShortestDroppedClip = 0.25f;

struct DroppedName {
    std::string base;
    std::string extension;
};

// The copy's name parts: the stem made safe as a file name ("Audio" when
// there is none) and the extension ("wav" when there is none).
Result<DroppedName> dropped_name_of(const fs::path& path) {
    const std::string name = path.filename().string();
    if (name.empty() || !is_valid_utf8(name)) return fail("Invalid file name");
    const std::string stem = path.stem().string();
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return DroppedName{sanitize_file_name(stem.empty() ? std::string("Audio") : stem),
                       extension.empty() ? std::string("wav") : extension};
}

Clip dropped_audio_clip(std::uint64_t id, std::size_t track, float beat, std::string name,
                        const std::string& file_name, std::optional<float> file_beats) {
    Clip clip;
    clip.id = id;
    clip.track = track;
    clip.start_beats = std::max(beat, 0.0f);
    clip.length_beats = std::max(file_beats.value_or(kUnmeasuredDropBeats), kShortestDroppedClip);
    clip.is_midi = false;
    clip.name = std::move(name);
    clip.audio_path = "audio/" + file_name;
    clip.audio_source_beats = file_beats;
    return clip;
}

}  // namespace

Result<void> DawApp::drop_file_on_track(std::size_t track, float beat, const fs::path& path) {
    if (track >= project.tracks.size()) return fail("Invalid track for dropped clip");
    Result<fs::path> folder = ensure_project_folder();
    if (!folder) return fail(folder.error());
    const fs::path audio_folder = *folder / "audio";
    std::error_code error;
    fs::create_directories(audio_folder, error);
    if (error) return fail(error.message());
    Result<DroppedName> name = dropped_name_of(path);
    if (!name) return fail(name.error());

    Result<std::string> copied = copy_to_numbered_file(path, audio_folder, name->base, name->extension);
    if (!copied) return fail(copied.error());
    const std::optional<float> file_beats = audio_file_beats(audio_folder / *copied, project.tempo_bpm);

    const std::uint64_t id = next_clip_id();
    project.tracks[track].clips.push_back(dropped_audio_clip(id, track, beat, name->base, *copied, file_beats));
    request_clip_analysis(id, audio_folder / *copied);
    selected_clip = id;
    selected_track = track;
    return {};
}

std::pair<std::size_t, float> DawApp::arranger_drop_target(const ArrangerFrame& frame, const ArrangerRows& rows,
                                                           std::optional<CanvasPoint> pointer) const {
    const std::size_t last = project.tracks.empty() ? 0 : project.tracks.size() - 1;
    std::size_t track = std::min(selected_track.value_or(0), last);
    float beat = std::max(cursor_beat, 0.0f);
    if (pointer && frame.canvas.contains(*pointer)) {
        if (const auto under = track_index_at_y(pointer->y, frame, rows)) track = *under;
        beat = pixel_to_beat(pointer->x, frame.origin_x, frame.pixels_per_beat);
    }
    return {track, beat};
}

void DawApp::drop_files_on_track(std::span<const std::optional<std::string>> entries, std::size_t track, float beat) {
    if (entries.empty()) return;
    // One undo entry for the whole drop, kept only when a clip was added.
    UndoSnapshot before = capture_undo_snapshot();
    bool added = false;
    bool midi_offered = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        const std::string& path = *entries[i];
        const float at = beat + static_cast<float>(i) * kDropSpacingBeats;
        switch (classify_media_file(path)) {
            case MediaFileKind::Unsupported: break;
            case MediaFileKind::Midi:
                if (midi_offered) break;
                midi_offered = true;
                // The import dialog reports what it finds; a file it cannot
                // read simply offers nothing.
                (void)prepare_midi_import(path, at);
                break;
            case MediaFileKind::Audio:
                if (Result<void> dropped = drop_file_on_track(track, at, path); dropped) {
                    added = true;
                    status_text = "Added clip: " + path;
                } else {
                    status_text = "Drop import failed: " + dropped.error();
                }
                break;
        }
    }
    if (!added) return;
    push_undo_snapshot(std::move(before));
    mark_dirty();
    play_new_audio_clips();
}

void DawApp::handle_arranger_file_drops(const ArrangerFrame& frame, const ArrangerRows& rows,
                                        std::optional<CanvasPoint> pointer, bool pointer_released) {
    if (!pending_file_drops.empty()) {
        const std::vector<std::optional<std::string>> entries = std::exchange(pending_file_drops, {});
        const auto [track, beat] = arranger_drop_target(frame, rows, pointer);
        drop_files_on_track(entries, track, beat);
    }
    if (!pointer_released || !browser_drag_payload) return;
    const BrowserDragPayload payload = *std::exchange(browser_drag_payload, std::nullopt);
    // A drag released anywhere but over the timeline drops nothing.
    if (!pointer || !frame.canvas.contains(*pointer)) return;
    const auto [track, beat] = arranger_drop_target(frame, rows, pointer);
    if (payload.is_midi) {
        (void)prepare_midi_import(payload.path, beat);
        return;
    }
    drop_files_on_track(std::vector<std::optional<std::string>>{payload.path}, track, beat);
}

}  // namespace velmora
