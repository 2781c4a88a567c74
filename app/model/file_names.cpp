/*
 * Turns typed text into a file name by replacing forbidden bytes, then trimming white space by
 * whole UTF-8 characters, and adds the default name only in the outermost function.
 */
#include "app/model/file_names.h"

#include "app/model/utf8.h"

namespace velmora {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    // The text's size means that no visible character was found yet, so blank text returns empty
    // below.
    std::size_t first = text.size();
    std::size_t last_end = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        if (!is_white_space(decode_utf8_at(text, at, length))) {
            if (first == text.size()) first = at;
            last_end = at + length;
        }
        at += length;
    }
    if (first == text.size()) return {};
    return text.substr(first, last_end - first);
}

}  // namespace

std::string file_name_part(std::string_view name) {
    std::string replaced(name);
    // Replacing single bytes cannot split a character, since these ASCII values never occur inside
    // a longer UTF-8 sequence.
    for (char& c : replaced) {
        switch (c) {
            case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|': c = '_'; break;
            default: break;
        }
    }
    return std::string(trim_white_space(replaced));
}

std::string sanitize_file_name(std::string_view name) {
    // An empty part also has no character other than a dot, so it gets the default.
    std::string part = file_name_part(name);
    // "." and ".." would name the folder itself or its parent.
    if (part.find_first_not_of('.') == std::string::npos) return std::string(kDefaultFileName);
    return part;
}

}  // namespace velmora
