#include "app/project/project_midi_folder.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "app/core/text.h"
#include "app/model/clip_ids.h"
#include "app/model/midi_file.h"
#include "app/model/note_flattening.h"
#include "app/project/project_folder.h"
#include "app/project/project_repairs.h"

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

using Notes = std::vector<PianoRollNote>;

// The MIDI files of a project's `midi` folder, found by their names and read
// only when a clip asks for them: a damaged file that no clip needs does not
// stop the project from loading. Where two files answer the same question,
// the one the sorted order puts first or last wins (as below), passing over
// files without notes.
class MidiFolderFiles {
public:
    static Result<MidiFolderFiles> list(const fs::path& midi_folder, std::size_t track_count) {
        std::error_code error;
        fs::directory_iterator entries(midi_folder, error);
        if (error) return fail(error.message());
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : entries) {
            if (is_midi_extension(entry.path())) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end(),
                  [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });

        MidiFolderFiles found;
        for (fs::path& file : files) {
            const std::string name = file.filename().string();
            const auto index = track_index_from_midi_file_name(name);
            if (!index || *index >= track_count) continue;
            if (const auto clip_id = clip_id_from_midi_file_name(name)) {
                found.clip_files_[{*index, *clip_id}].push_back(std::move(file));
            } else {
                found.track_files_[*index].push_back(std::move(file));
            }
        }
        return found;
    }

    // The notes of the clip's own file, the last that has notes, in clip
    // beats. The files are taken: a second clip with the same id gets none.
    Result<std::optional<Notes>> take_clip_notes(std::size_t track, std::uint64_t clip_id) {
        auto files = clip_files_.extract({track, clip_id});
        if (!files) return std::optional<Notes>();
        const std::vector<fs::path>& paths = files.mapped();
        return first_with_notes(paths.rbegin(), paths.rend(), [](const fs::path&) { return true; });
    }
    // A clip that keeps its notes from the project file takes its file unread.
    void drop_clip_notes(std::size_t track, std::uint64_t clip_id) { clip_files_.erase({track, clip_id}); }

    // The notes of the track's last file without a clip id whose display
    // name is `clip_name`.
    Result<std::optional<Notes>> named_notes(std::size_t track, const std::string& clip_name) {
        const std::vector<fs::path>& paths = track_files(track);
        return first_with_notes(paths.rbegin(), paths.rend(),
                               [&](const fs::path& path) { return display_name(path) == clip_name; });
    }

    // The notes of the track's first file without a clip id.
    Result<std::optional<Notes>> track_notes(std::size_t track) {
        const std::vector<fs::path>& paths = track_files(track);
        return first_with_notes(paths.begin(), paths.end(), [](const fs::path&) { return true; });
    }

private:
    const std::vector<fs::path>& track_files(std::size_t track) const {
        static const std::vector<fs::path> kNone;
        const auto found = track_files_.find(track);
        return found == track_files_.end() ? kNone : found->second;
    }

    // The notes of the first file in [first, last) that `wanted` picks and
    // that has notes; a file that cannot be read or parsed fails the load.
    template <class It, class Wanted>
    Result<std::optional<Notes>> first_with_notes(It first, It last, Wanted wanted) {
        for (It it = first; it != last; ++it) {
            if (!wanted(*it)) continue;
            auto notes = notes_of(*it);
            if (!notes) return fail(notes.error());
            if (!(*notes)->empty()) return std::optional<Notes>(**notes);
        }
        return std::optional<Notes>();
    }

    // The notes of the file's first channel with notes, read once.
    Result<const Notes*> notes_of(const fs::path& path) {
        if (const auto known = read_.find(path); known != read_.end()) return &known->second;
        auto channels = import_midi_channels(path);
        if (!channels) return fail(channels.error());
        Notes notes;
        if (!channels->empty()) notes = std::move(channels->front().notes);
        return &read_.emplace(path, std::move(notes)).first->second;
    }

    std::map<std::pair<std::size_t, std::uint64_t>, std::vector<fs::path>> clip_files_;
    std::map<std::size_t, std::vector<fs::path>> track_files_;  // files without a clip id
    std::map<fs::path, Notes> read_;
};

void give_notes(Clip& clip, Notes notes) {
    clip.midi_notes = std::move(notes);
    if (!clip.midi_source_beats) clip.midi_source_beats = std::max(clip.length_beats, 0.25f);
}

// The clip's notes from its own file, else from the file named like it;
// true when the clip has notes.
Result<bool> fill_clip(MidiFolderFiles& files, std::size_t track, Clip& clip) {
    if (!clip.midi_notes.empty()) {
        files.drop_clip_notes(track, clip.id);
        return true;
    }
    auto from_clip_file = files.take_clip_notes(track, clip.id);
    if (!from_clip_file) return fail(from_clip_file.error());
    if (*from_clip_file) {
        Notes notes = std::move(**from_clip_file);
        for (PianoRollNote& note : notes) note.start_beats = std::max(note.start_beats + clip.start_beats, 0.0f);
        give_notes(clip, std::move(notes));
        return true;
    }
    // Files without a clip id hold project beats, as the save writes them;
    // they land where they were.
    if (is_blank(clip.name)) return false;
    auto named = files.named_notes(track, clip.name);
    if (!named) return fail(named.error());
    if (!*named) return false;
    give_notes(clip, std::move(**named));
    return true;
}

Result<void> fill_track(MidiFolderFiles& files, std::size_t index, Track& track, std::uint64_t& next_id) {
    bool served = false;
    if (track.clips.empty()) {
        auto notes = files.track_notes(index);
        if (!notes) return fail(notes.error());
        if (*notes) {
            track.clips.push_back(new_loaded_midi_clip(take_clip_id(next_id), index, std::move(**notes)));
            served = true;
        }
    }
    for (Clip& clip : track.clips) {
        if (!clip.is_midi) continue;
        auto filled = fill_clip(files, index, clip);
        if (!filled) return fail(filled.error());
        served = served || *filled;
    }
    if (served) return {};
    auto notes = files.track_notes(index);
    if (!notes) return fail(notes.error());
    if (!*notes) return {};
    const bool has_midi_clip =
        std::any_of(track.clips.begin(), track.clips.end(), [](const Clip& clip) { return clip.is_midi; });
    if (has_midi_clip) {
        for (Clip& clip : track.clips) {
            if (clip.is_midi) give_notes(clip, **notes);
        }
    } else {
        track.clips.push_back(new_loaded_midi_clip(take_clip_id(next_id), index, std::move(**notes)));
    }
    return {};
}

}  // namespace

Result<void> load_project_midi_folder(const fs::path& folder, std::vector<Track>& tracks, std::uint64_t next_id) {
    const fs::path midi_folder = folder / "midi";
    std::error_code error;
    const bool folder_read = fs::exists(midi_folder, error);
    if (folder_read) {
        auto files = MidiFolderFiles::list(midi_folder, tracks.size());
        if (!files) return fail(files.error());
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (auto filled = fill_track(*files, i, tracks[i], next_id); !filled) return filled;
        }
    }
    if (auto fits = check_flattened_note_limits(tracks); !fits) return fits;
    // Without a `midi` folder the clips keep the notes of "project.json",
    // and the tracks' lists, which the engine plays, are rebuilt from them
    // all the same: a hand-written or generated file need not hold those
    // lists. A track whose clips hold no notes keeps its stored list for
    // migrate_track_notes_to_clips.
    for (Track& track : tracks) {
        if (folder_read || any_midi_clip_has_notes(track)) track.midi_notes = flatten_track_notes(track);
    }
    return {};
}

}  // namespace velmora
