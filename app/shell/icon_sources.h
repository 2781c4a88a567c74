#pragma once
// The icons built into the program: their SVG text by file name ("play.svg").

#include <optional>
#include <span>
#include <string_view>

namespace velmora {

struct IconSource {
    std::string_view file_name;
    std::string_view svg;
};

std::span<const IconSource> builtin_icons();
std::optional<std::string_view> builtin_icon_svg(std::string_view file_name);

}  // namespace velmora
