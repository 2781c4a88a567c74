#pragma once
// Small text helpers. A text setting or name is blank when nothing but white
// space remains after trimming both ends.

#include <string>
#include <string_view>

namespace velmora {

inline constexpr std::string_view kAsciiWhiteSpace = " \t\n\r\f\v";

inline std::string_view trim_white(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kAsciiWhiteSpace);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kAsciiWhiteSpace);
    return text.substr(first, last - first + 1);
}

inline bool is_blank(std::string_view text) { return trim_white(text).empty(); }

// Only A-Z change: file names and ids are compared without the locale.
inline std::string ascii_lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lowered;
}

}  // namespace velmora
