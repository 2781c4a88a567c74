/*
 * Takes the first place that applies and builds the path from it; a clip with no stored audio, or
 * a relative path with no folder to put it under, gives none.
 */
#include "app/media/clip_audio_path.h"

#include "app/core/text.h"
#include "app/model/stored_paths.h"

namespace velmora {

namespace fs = std::filesystem;

std::optional<fs::path> resolve_clip_audio_path(const Clip& clip, const ClipAudioFolder& folder) {
    if (!clip.audio_path) return std::nullopt;
    const fs::path stored = path_from_stored_text(*clip.audio_path);
    if (stored.is_absolute()) return stored;
    const std::string_view project_folder = trim_white(folder.project_folder);
    if (!project_folder.empty()) return fs::path(project_folder) / stored;
    // Calling an empty std::function throws, so it is tested first.
    const auto fallback = folder.fallback ? folder.fallback() : std::nullopt;
    if (!fallback) return std::nullopt;
    return *fallback / stored;
}

}  // namespace velmora
