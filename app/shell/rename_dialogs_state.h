#pragma once
// The Rename Track, Rename Clip and Rename Project dialogs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace velmora {

// The clip the Rename Clip dialog renames, its track held by the track's
// handle key: a track moved meanwhile keeps its clip, a removed one
// closes the dialog.
struct RenameClipTarget {
    std::uint64_t track_key = 0;
    std::uint64_t clip_id = 0;
    bool operator==(const RenameClipTarget&) const = default;
};

// A rename window whose Apply was clicked.
enum class RenameApply : std::uint8_t { Track, Clip, Project };

struct RenameDialogsState {
    bool show_rename_track = false;
    bool show_rename_clip = false;
    bool show_rename_project = false;
    std::string rename_project_text;
    std::optional<RenameClipTarget> rename_clip_target;
    // Filled when the Rename Clip dialog opens; the dialog edits it.
    std::string rename_clip_text;
    std::string rename_track_text;
};

}  // namespace velmora
