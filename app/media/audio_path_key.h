#pragma once
// The text every per-file cache keys a resolved clip or sample file by.

#include <filesystem>
#include <string>

namespace velmora {

// The key of a resolved path in every per-file cache: its bytes as they
// stand. A Linux file name need not be UTF-8; repairing it would let two
// files share one key and one play the other's audio.
std::string audio_path_key(const std::filesystem::path& path);

}  // namespace velmora
