/*
 * Turns every backslash into a slash before building the path, so its components split on any
 * platform.
 */
#include "app/model/stored_paths.h"

#include <string>

namespace velmora {

std::filesystem::path path_from_stored_text(std::string_view text) {
    std::string converted(text);
    for (char& c : converted) {
        if (c == '\\') c = '/';
    }
    return std::filesystem::path(converted);
}

}  // namespace velmora
