#pragma once
// The command line's render: `Velmora render <project_folder> <output_folder>
// [wav|ogg|flac]` renders a project folder without opening a window.

#include <string>
#include <vector>

#include "app/core/result.h"

namespace velmora {

inline constexpr const char* kCliRenderUsage =
    "Usage: Velmora render <project_folder> <output_folder> [wav|ogg|flac]";

// Takes the arguments after "render": loads the project, renders the mix
// from beat 0 to the song's end (plus the release tail) and waits for it.
// Success only when the render's own result says so. An exception (memory
// running out) ends it as a failure with its text.
Result<void> run_cli_render(const std::vector<std::string>& args);

}  // namespace velmora
