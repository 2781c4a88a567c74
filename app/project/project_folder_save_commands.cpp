// Writing the open project into a project folder.

#include <algorithm>
#include <cmath>
#include <set>
#include <system_error>

#include "app/model/json_codec.h"
#include "app/core/text.h"
#include "app/model/path_texts.h"
#include "app/project/project_folder.h"
#include "app/model/plugin_path_kinds.h"
#include "app/shell/daw_app.h"
#include "app/core/file_io.h"
#include "app/model/midi_file.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kTicksPerQuarter = 480;

// NaN needs its own test: it compares false with everything, so `beats < 0.0f` alone would let it
// through. repair_project_links applies the same rule on load.
float saved_quantize(float beats) { return (std::isnan(beats) || beats < 0.0f) ? 0.0f : beats; }

// The notes of a clip as its file holds them: those touching its range,
// relative to its start (a note that began earlier starts at 0).
std::vector<PianoRollNote> clip_file_notes(const Clip& clip) {
    const float start = clip.start_beats;
    const float end = start + clip.length_beats;
    std::vector<PianoRollNote> taken;
    for (PianoRollNote note : clip.midi_notes) {
        // Both ends are inclusive, so a note that only touches the clip's edge is written too. The
        // negated form also drops a note whose position is NaN.
        if (!(note.start_beats <= end && note.start_beats + note.length_beats >= start)) continue;
        // For a clip starting at beat 4, a note at 5 is written at 1 and a note at 3 is written at
        // 0. fill_clip adds the clip's start back when it reads the file.
        note.start_beats = std::max(note.start_beats - start, 0.0f);
        taken.push_back(note);
    }
    return taken;
}

// Writes the MIDI files of every track; returns the names written.
Result<std::set<std::string>> write_midi_files(const fs::path& midi_folder, const std::vector<Track>& tracks) {
    std::set<std::string> written;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& track = tracks[i];
        bool wrote_clip_file = false;
        for (const Clip& clip : track.clips) {
            if (!clip.is_midi) continue;
            const std::vector<PianoRollNote> notes = clip_file_notes(clip);
            // A clip without notes gets no file and no entry in `written`, so a file left from
            // when it had notes counts as stale.
            if (notes.empty()) continue;
            const std::string name = midi_clip_file_name(i, track.name, clip.name, clip.id);
            if (auto result = export_midi_file(midi_folder / name, notes, kTicksPerQuarter); !result) {
                return fail(result.error());
            }
            written.insert(name);
            wrote_clip_file = true;
        }
        // The track's own list is written only when none of its clips produced a file. It stays in
        // project beats, which is how the loader reads files without a clip id.
        if (!wrote_clip_file && !track.midi_notes.empty()) {
            const std::string name = track_notes_file_name(i, track.name);
            if (auto result = export_midi_file(midi_folder / name, track.midi_notes, kTicksPerQuarter); !result) {
                return fail(result.error());
            }
            written.insert(name);
        }
    }
    return written;
}

// MIDI files of an earlier save that this save did not write again would give
// the loader notes from the past (renamed tracks or clips, removed clips,
// reordered tracks); only files the loader would read are removed.
void remove_stale_midi_files(const fs::path& midi_folder, const std::set<std::string>& written) {
    std::error_code error;
    // If the folder cannot be opened, the error overload yields the end iterator and the loop does
    // nothing. Failing to clean up does not fail the save.
    for (const fs::directory_entry& entry : fs::directory_iterator(midi_folder, error)) {
        const std::string name = entry.path().filename().string();
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension != ".mid" && extension != ".midi") continue;
        // A MIDI file whose name gives no track index is left alone, as the loader skips it as
        // well.
        if (!track_index_from_midi_file_name(name) || written.contains(name)) continue;
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
    }
}

}  // namespace

// Works on a copy, so the path and quantisation adjustments reach the file but not the open
// project.
ProjectState DawApp::project_state_for_save() {
    ProjectState state = project;
    for (Track& track : state.tracks) {
        if (track.quillsynth) track.instrument_path = std::string(kQuillSynthPath);
    }
    state.performance_launch_quantize_beats = saved_quantize(project.performance_launch_quantize_beats);
    state.master_settings = snapshot_master_settings();
    return state;
}

std::optional<std::string> DawApp::project_name_from_folder() const { return folder_display_name(project_path); }

Result<void> DawApp::save_project_to_folder(std::string_view folder_text) {
    // Taken now because `project_path` is replaced further down, and the media copy needs the
    // folder the project came from.
    const std::string previous_folder(trim_white(project_path));
    // Must come before the state is built, so that the copy being saved includes what was
    // captured.
    capture_plugin_states();
    const ProjectState state = project_state_for_save();
    const std::string folder_string = strip_verbatim_prefix(fs::path(folder_text));
    const fs::path folder(folder_string);

    std::error_code error;
    for (const fs::path& created : {folder, folder / "midi", folder / "assets" / "samples", folder / "audio",
                                    folder / "renders"}) {
        fs::create_directories(created, error);
        // Folders that already exist are not an error, so saving again into the same folder
        // passes.
        if (error) return fail(error.message());
    }
    if (!previous_folder.empty()) {
        // Copied before the project file is written: a failed copy returns while the target's
        // existing project file is still untouched.
        if (auto copied = copy_project_media(previous_folder, folder); !copied) return copied;
    }
    if (auto written = write_file_atomically(folder / kProjectFileName, json::to_json(state)); !written) {
        return written;
    }
    auto midi_files = write_midi_files(folder / "midi", state.tracks);
    if (!midi_files) return fail(midi_files.error());
    // Runs only once every MIDI file has been written. An earlier failure returns first, so the
    // previous save's files are not removed.
    remove_stale_midi_files(folder / "midi", *midi_files);

    // The open project moves to the new folder only after all writes succeeded; a failed save
    // leaves its path as it was and does not mark it clean.
    project_path = folder_string;
    // Needs the new `project_path`, from which the name is derived. The state written above still
    // has the blank name, and read_project_folder fills it from the folder in the same way.
    if (is_blank(project.name)) {
        if (auto name = project_name_from_folder()) project.name = *name;
    }
    add_recent_project(folder_string);
    mark_clean();
    status_text = "Saved " + project_path;
    return {};
}

}  // namespace velmora
