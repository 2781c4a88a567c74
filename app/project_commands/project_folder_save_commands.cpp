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
#include "app/core/unfinished_writes.h"
#include "app/model/midi_file.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/live_plugins/plugin_state_commands.h"
#include "app/project_commands/project_folder_save_commands.h"
#include "app/project_commands/recent_project_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kTicksPerQuarter = 480;

float saved_quantize(float beats) { return (std::isnan(beats) || beats < 0.0f) ? 0.0f : beats; }

// The notes of a clip as its file holds them: those touching its range,
// relative to its start (a note that began earlier starts at 0).
std::vector<PianoRollNote> clip_file_notes(const Clip& clip) {
    const float start = clip.start_beats;
    const float end = start + clip.length_beats;
    std::vector<PianoRollNote> taken;
    for (PianoRollNote note : clip.midi_notes) {
        if (!(note.start_beats <= end && note.start_beats + note.length_beats >= start)) continue;
        note.start_beats = std::max(note.start_beats - start, 0.0f);
        taken.push_back(note);
    }
    return taken;
}

struct MidiFileToWrite {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// The MIDI files of every track, encoded before anything is written, so a
// note list that cannot be encoded ends the save before "project.json" is
// replaced.
Result<std::vector<MidiFileToWrite>> encode_midi_files(const std::vector<Track>& tracks) {
    std::vector<MidiFileToWrite> files;
    auto add = [&](std::string name, const std::vector<PianoRollNote>& notes) -> Result<void> {
        auto bytes = midi_file_bytes(notes, kTicksPerQuarter);
        if (!bytes) return fail(bytes.error());
        files.push_back({std::move(name), std::move(*bytes)});
        return {};
    };
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& track = tracks[i];
        bool has_clip_file = false;
        for (const Clip& clip : track.clips) {
            if (!clip.is_midi) continue;
            const std::vector<PianoRollNote> notes = clip_file_notes(clip);
            if (notes.empty()) continue;
            const std::string name = midi_clip_file_name(i, track.name, clip.name, clip.id);
            if (auto added = add(name, notes); !added) return fail(added.error());
            has_clip_file = true;
        }
        if (!has_clip_file && !track.midi_notes.empty()) {
            const std::string name = track_notes_file_name(i, track.name);
            if (auto added = add(name, track.midi_notes); !added) return fail(added.error());
        }
    }
    return files;
}

// MIDI files of an earlier save that this save does not write again would
// give the loader notes from the past (renamed tracks or clips, removed or
// emptied clips, reordered tracks); every file the loader would read is
// removed unless this save writes its name. Other files and folders stay.
Result<void> remove_midi_files_not_written(const fs::path& midi_folder, const std::vector<MidiFileToWrite>& files) {
    std::set<std::string> written;
    for (const MidiFileToWrite& file : files) written.insert(file.name);
    std::error_code error;
    fs::directory_iterator entries(midi_folder, error);
    if (error) return fail(error.message());
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string extension = ascii_lower(entry.path().extension().string());
        if (extension != ".mid" && extension != ".midi") continue;
        if (!track_index_from_midi_file_name(name) || written.contains(name)) continue;
        if (entry.is_directory(error)) continue;
        if (!fs::remove(entry.path(), error) && error) {
            return fail("Could not remove " + entry.path().string() + ": " + error.message());
        }
    }
    return sync_folder(midi_folder);
}

}  // namespace

ProjectState project_state_for_save(DawApp& app) {
    ProjectState state = app.project;
    for (Track& track : state.tracks) {
        if (track.quillsynth) track.instrument_path = std::string(kQuillSynthPath);
    }
    state.performance_launch_quantize_beats = saved_quantize(app.project.performance_launch_quantize_beats);
    state.master_settings = snapshot_master_settings(app);
    return state;
}

std::optional<std::string> project_name_from_folder(const DawApp& app) { return folder_display_name(app.project_path); }

// "project.json" is the one commit point of a save: killed at any moment, the
// folder loads as the project before the save or the project after it.
// - Everything the new "project.json" needs (folders, media) is in place and
//   on the disk before it replaces the old one.
// - MIDI files it must not meet (an emptied clip's old file would give the
//   clip its old notes back) are gone before: the old "project.json" holds
//   every clip's notes itself, so it loads the same without them.
// - The new MIDI files come after: a file for a clip that the old
//   "project.json" holds empty would give that clip notes, while the new one
//   holds the notes of every clip that has a file.
// Temporary files that killed writers left where a save writes (the folder
// and its "midi" folder) are removed first; those of running writers stay.
Result<void> save_project_to_folder(DawApp& app, std::string_view folder_text) {
    const std::string previous_folder(trim_white(app.project_path));
    capture_plugin_states(app);
    const ProjectState state = project_state_for_save(app);
    const std::string folder_string = strip_verbatim_prefix(fs::path(folder_text));
    const fs::path folder(folder_string);
    const fs::path midi_folder = folder / "midi";

    std::error_code error;
    for (const fs::path& created :
         {folder, midi_folder, folder / "assets" / "samples", folder / "audio", folder / "renders"}) {
        fs::create_directories(created, error);
        if (error) return fail(error.message());
    }
    remove_all_abandoned_temporaries(folder, {"midi"});
    if (!previous_folder.empty()) {
        if (auto copied = copy_project_media(previous_folder, folder); !copied) return copied;
    }
    auto midi_files = encode_midi_files(state.tracks);
    if (!midi_files) return fail(midi_files.error());
    if (auto removed = remove_midi_files_not_written(midi_folder, *midi_files); !removed) return removed;
    if (auto written = write_file_atomically(folder / kProjectFileName, json::to_json(state)); !written) {
        return written;
    }
    for (const MidiFileToWrite& file : *midi_files) {
        if (auto written = write_file_atomically(midi_folder / file.name, file.bytes); !written) return written;
    }

    app.project_path = folder_string;
    if (is_blank(app.project.name)) {
        if (auto name = project_name_from_folder(app)) app.project.name = *name;
    }
    add_recent_project(app, folder_string);
    mark_clean(app);
    app.status_text = "Saved " + app.project_path;
    return {};
}

}  // namespace velmora
