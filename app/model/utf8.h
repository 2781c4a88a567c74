#pragma once
// UTF-8 checks and repairs: every text the system writes into its files must
// be UTF-8, while names from the file system are bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

bool is_valid_utf8(std::string_view text);

// The text with each ill-formed UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8_text(std::string_view text);

// The character starting at `at` and its length in bytes; an ill-formed
// sequence gives U+FFFD and the length of its valid beginning (at least 1).
char32_t decode_utf8_at(std::string_view text, std::size_t at, std::size_t& length);

// Appends one code point (a scalar value) encoded as UTF-8.
void append_utf8(std::string& out, std::uint32_t code_point);

}  // namespace velmora
