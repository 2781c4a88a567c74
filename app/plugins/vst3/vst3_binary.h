#pragma once
// Finding the module file of a VST3 plug-in: a file path is used as it is; a
// bundle folder holds its module in Contents/x86_64-linux.

#include <filesystem>
#include <string_view>

#include "app/core/result.h"

namespace velmora {

// Fails with "VST3 binary not found at {path}".
Result<std::filesystem::path> resolve_vst3_binary(std::string_view path);

}  // namespace velmora
