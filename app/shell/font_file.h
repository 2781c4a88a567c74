#pragma once
// Reading a TrueType font file for the font atlas. The toolkit's font reader
// trusts its input (a font it cannot read aborts the program at the first
// frame), so a file is checked before the toolkit sees it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace velmora {

// The file's bytes when it reads and holds a font whose table directory lies
// within it; none otherwise.
std::optional<std::vector<std::uint8_t>> read_usable_font(const std::filesystem::path& path);

}  // namespace velmora
