#pragma once
// Whole-file reads and writes. Writes go to a temporary file beside the
// target and are renamed over it, so a crash or a full disk mid-write never
// leaves a truncated file where the old one was.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "app/core/result.h"

namespace velmora {

// Errors are the system's description of the failure. Only a regular file of
// at most `max_bytes` is read (limits in file_limits.h); anything else is
// refused before reading, with a text that names the file.
Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes);
Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text);

}  // namespace velmora
