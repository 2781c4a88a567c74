#pragma once
// Finding the module file of a CLAP plug-in: a file path is used as it is; a
// folder is searched for the .clap module it holds.

#include <filesystem>
#include <string_view>

#include "app/core/result.h"

namespace velmora {

// Folder levels searched for a module, the given folder being the first. A
// bundle keeps its module a level or two down; the limit keeps a path to a
// large folder (or a whole disk) from being walked.
inline constexpr int kClapSearchDepth = 4;

// Fails with "CLAP path not found" or "CLAP binary not found" (kind Plugin).
Result<std::filesystem::path> resolve_clap_binary(std::string_view path);

}  // namespace velmora
