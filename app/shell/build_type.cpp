/*
 * Maps a CMake build type to display text by comparing its lowercased copy with four known names.
 */
#include "app/shell/build_type.h"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

std::string lowercase(std::string_view text) {
    std::string lower(text);
    // Taking unsigned char matters: std::tolower is undefined for negative values, which a plain
    // char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

}  // namespace

std::string build_type_label(std::string_view cmake_build_type) {
    const std::string type = lowercase(cmake_build_type);
    if (type == "debug") return "debug";
    if (type == "release") return "release";
    if (type == "relwithdebinfo") return "release with debug info";
    if (type == "minsizerel") return "release, optimised for size";
    return std::string(cmake_build_type);
}

std::string_view this_build_type_label() {
    // The build system passes its build type to this file alone.
    static const std::string label = build_type_label(VELMORA_BUILD_TYPE);
    // The returned view stays valid because the string is static.
    return label;
}

}  // namespace velmora
