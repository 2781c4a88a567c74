#pragma once
// The layout of a project folder: "project.json", `midi` with one MIDI file
// per MIDI clip, and the media folders; the names of those MIDI files; and
// the media copy of Save As.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/file_names.h"
#include "app/model/project.h"
#include "app/core/result.h"

namespace velmora {

inline constexpr std::string_view kProjectFileName = "project.json";

// Reads and parses the "project.json" of a folder.
Result<ProjectState> read_project_file(const std::filesystem::path& folder);

// The folder's last component with each "_" shown as a blank ("My_Song" is
// "My Song"); a trailing separator is ignored. None when there is no name.
std::optional<std::string> folder_display_name(const std::filesystem::path& folder);


// "01_Bass_Verse_clip12.mid", "01_Bass_clip12.mid" and "01_Bass.mid".
std::string midi_clip_file_name(std::size_t track_position, std::string_view track_name, std::string_view clip_name,
                                std::uint64_t clip_id);
std::string track_notes_file_name(std::size_t track_position, std::string_view track_name);

// The track index a MIDI file name starts with ("01_..." is track 0).
std::optional<std::size_t> track_index_from_midi_file_name(std::string_view file_name);
// The clip id after the last "_clip" of the name without its extension.
std::optional<std::uint64_t> clip_id_from_midi_file_name(std::string_view file_name);

// Copies a folder tree without overwriting anything already there. Links are
// copied as links, never followed, and the destination is never copied into
// itself. A file that cannot be copied fails the copy with its name.
Result<void> copy_folder_recursive(const std::filesystem::path& source, const std::filesystem::path& destination);

// The media of a project that moves to another folder: `audio`, a top-level
// `samples` folder, and the sampler folders of assets/samples.
Result<void> copy_project_media(const std::filesystem::path& old_folder, const std::filesystem::path& new_folder);

}  // namespace velmora
