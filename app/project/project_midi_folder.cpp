#include "app/project/project_midi_folder.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "app/model/clip_ids.h"
#include "app/model/note_flattening.h"
#include "app/core/text.h"
#include "app/project/project_folder.h"
#include "app/project/project_repairs.h"
#include "app/model/midi_file.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

bool is_midi_extension(const fs::path& path) {
    const std::string extension = ascii_lower(path.extension().string());
    return extension == ".mid" || extension == ".midi";
}

// "01_Bass.mid" is shown as "01 Bass".
std::string display_name(const fs::path& file) {
    std::string name = file.stem().string();
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

struct MidiFolderTables {
    std::map<std::pair<std::size_t, std::uint64_t>, std::vector<PianoRollNote>> clip_notes;
    std::map<std::pair<std::size_t, std::string>, std::vector<PianoRollNote>> named_notes;
    std::map<std::size_t, std::vector<PianoRollNote>> track_notes;
};

Result<MidiFolderTables> read_midi_folder(const fs::path& midi_folder, std::size_t track_count) {
    std::error_code error;
    fs::directory_iterator entries(midi_folder, error);
    if (error) return fail(error.message());
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : entries) {
        if (is_midi_extension(entry.path())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });

    MidiFolderTables tables;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const auto index = track_index_from_midi_file_name(name);
        if (!index || *index >= track_count) continue;
        auto channels = import_midi_channels(file);
        if (!channels) return fail(channels.error());
        if (channels->empty() || channels->front().notes.empty()) continue;
        std::vector<PianoRollNote> notes = std::move(channels->front().notes);
        if (const auto clip_id = clip_id_from_midi_file_name(name)) {
            tables.clip_notes[{*index, *clip_id}] = std::move(notes);
        } else {
            tables.named_notes[{*index, display_name(file)}] = notes;
            tables.track_notes.try_emplace(*index, std::move(notes));
        }
    }
    return tables;
}

void give_notes(Clip& clip, std::vector<PianoRollNote> notes) {
    clip.midi_notes = std::move(notes);
    if (!clip.midi_source_beats) clip.midi_source_beats = std::max(clip.length_beats, 0.25f);
}

}  // namespace

Result<void> load_project_midi_folder(const fs::path& folder, std::vector<Track>& tracks, std::uint64_t next_id) {
    const fs::path midi_folder = folder / "midi";
    std::error_code error;
    if (!fs::exists(midi_folder, error)) return {};
    auto tables = read_midi_folder(midi_folder, tracks.size());
    if (!tables) return fail(tables.error());

    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Track& track = tracks[i];
        bool served = false;
        if (track.clips.empty()) {
            if (auto found = tables->track_notes.extract(i)) {
                track.clips.push_back(new_loaded_midi_clip(take_clip_id(next_id), i, std::move(found.mapped())));
                served = true;
            }
        }
        for (Clip& clip : track.clips) {
            if (!clip.is_midi) continue;
            auto from_clip_file = tables->clip_notes.extract({i, clip.id});
            if (!clip.midi_notes.empty()) {
                served = true;
                continue;
            }
            if (from_clip_file) {
                std::vector<PianoRollNote> notes = std::move(from_clip_file.mapped());
                for (PianoRollNote& note : notes) note.start_beats = std::max(note.start_beats + clip.start_beats, 0.0f);
                give_notes(clip, std::move(notes));
                served = true;
                continue;
            }
            // Files without a clip id hold project beats, as the save writes
            // them; they land where they were.
            if (is_blank(clip.name)) continue;
            const auto named = tables->named_notes.find({i, clip.name});
            if (named == tables->named_notes.end()) continue;
            give_notes(clip, named->second);
            served = true;
        }
        if (served) continue;
        auto from_track_file = tables->track_notes.extract(i);
        if (!from_track_file) continue;
        const bool has_midi_clip =
            std::any_of(track.clips.begin(), track.clips.end(), [](const Clip& clip) { return clip.is_midi; });
        if (has_midi_clip) {
            for (Clip& clip : track.clips) {
                if (clip.is_midi) give_notes(clip, from_track_file.mapped());
            }
        } else {
            track.clips.push_back(new_loaded_midi_clip(take_clip_id(next_id), i, std::move(from_track_file.mapped())));
        }
    }
    for (Track& track : tracks) track.midi_notes = flatten_track_notes(track);
    return {};
}

}  // namespace velmora
