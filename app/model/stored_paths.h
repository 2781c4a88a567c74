#pragma once
// Paths stored in project files may have been written with "\" separators;
// they are read back with either separator.

#include <filesystem>
#include <string_view>

namespace velmora {

std::filesystem::path path_from_stored_text(std::string_view text);

}  // namespace velmora
