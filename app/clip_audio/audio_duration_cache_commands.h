#pragma once
// The application's cache of file durations, and forgetting a deleted file.

#include "app/shell/daw_app.h"

namespace velmora {

std::optional<float> cached_audio_duration_secs(const DawApp& app, const Clip& clip);

// Drops a deleted file from every per-path cache.
void forget_path_caches(DawApp& app, std::string_view path);

}  // namespace velmora
