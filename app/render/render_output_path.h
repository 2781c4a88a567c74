#pragma once
// Keeps every output file of a render inside the render folder.

#include <filesystem>
#include <string_view>

#include "app/core/result.h"

namespace velmora {

// The base folder joined with the file name, or why it may not be written:
// "Base path is empty", "Candidate path is empty", or "Output path escapes
// render base directory" when the name leads out of the base, by its text
// (".." past the base) or through the file system (a symbolic link inside
// the base, or the file itself, pointing elsewhere). The joined path is
// returned as built, not normalised.
Result<std::filesystem::path> check_render_output_path(const std::filesystem::path& base,
                                                       std::string_view file_name);

}  // namespace velmora
