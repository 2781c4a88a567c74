#pragma once
// Where a clip's audio file is: its stored path when absolute, else under the
// project's folder (a fallback folder while the project has none).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/model/clip.h"

namespace velmora {

struct ClipAudioFolder {
    std::string project_folder;  // blank while the project has no folder
    // Asked only when a relative path needs it: finding it may read the
    // user's folder settings.
    std::function<std::optional<std::filesystem::path>()> fallback;
};

// Existence is not checked. Stored texts may use "\\" separators.
std::optional<std::filesystem::path> resolve_clip_audio_path(const Clip& clip, const ClipAudioFolder& folder);

}  // namespace velmora
