#pragma once
// Clip file paths and the project folder that media is copied into.

#include "app/shell/daw_app.h"

namespace velmora {

// The clip's file: absolute, or under the project folder (the default
// one while the project has none). Existence is not checked.
std::optional<std::filesystem::path> resolve_clip_audio_path(const DawApp& app, const Clip& clip);

// The project's folder for relative clip paths, the default one while it has none.
ClipAudioFolder clip_audio_folder(const DawApp& app);

// The project folder, created; a project without one gets a new one.
Result<std::filesystem::path> ensure_project_folder(DawApp& app);

}  // namespace velmora
