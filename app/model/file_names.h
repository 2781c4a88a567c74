#pragma once
// File names made from names the user typed (projects, tracks, renders).

#include <string>
#include <string_view>

namespace velmora {

inline constexpr std::string_view kDefaultFileName = "VelmoraProject";

// The replacement and trimming of file names, without a fallback.
std::string file_name_part(std::string_view name);

// A file name from a user's name: characters no file name may hold become
// "_", white space is trimmed, and nothing (or only dots) gives
// "VelmoraProject".
std::string sanitize_file_name(std::string_view name);

}  // namespace velmora
