/*
 * Turns a path into its key without normalising it, so "a/b" and "a/./b" differ.
 */
#include "app/media/audio_path_key.h"

namespace velmora {

std::string audio_path_key(const std::filesystem::path& path) { return path.string(); }

}  // namespace velmora
