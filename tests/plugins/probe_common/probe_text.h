#pragma once
// The interfaces carry names as UTF-16 and state as raw bytes; the probe only
// ever needs ASCII and "<tag>:<number>" blobs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::probe {

// Copies ASCII text into a zero-terminated UTF-16 array of `capacity` units.
void copy_utf16(int16_t* destination, std::size_t capacity, std::string_view ascii);

// Copies ASCII text into a zero-terminated char array of `capacity` bytes.
void copy_ascii(char* destination, std::size_t capacity, std::string_view ascii);

// Narrows zero-terminated UTF-16 to ASCII (other characters become '?').
std::string narrow_utf16(const int16_t* text, std::size_t max_units);

// "<tag>:<value>", the value written so that reading it back is exact.
std::string tagged_value(std::string_view tag, double value);

// The value of a "<tag>:<value>" blob; none for any other bytes.
std::optional<double> parse_tagged_value(std::string_view blob, std::string_view tag);

// A number as text, independent of the locale.
std::optional<double> parse_number(std::string_view text);

}  // namespace velmora::probe
