/*
 * Copies short ASCII text into fixed-size buffers and converts numbers to text and back. The
 * conversions ignore the locale, and tagged_value writes the shortest digits that
 * parse_tagged_value reads back as the same double.
 */
#include "probe_text.h"

#include <charconv>

namespace velmora::probe {

void copy_utf16(int16_t* destination, std::size_t capacity, std::string_view ascii) {
    if (capacity == 0) return;
    std::size_t i = 0;
    for (; i + 1 < capacity && i < ascii.size(); ++i) destination[i] = static_cast<int16_t>(ascii[i]);
    destination[i] = 0;
}

void copy_ascii(char* destination, std::size_t capacity, std::string_view ascii) {
    if (capacity == 0) return;
    std::size_t i = 0;
    // Stops one short to keep room for the terminator: capacity 4 turns "Volume" into "Vol".
    for (; i + 1 < capacity && i < ascii.size(); ++i) destination[i] = ascii[i];
    destination[i] = '\0';
}

std::string narrow_utf16(const int16_t* text, std::size_t max_units) {
    std::string out;
    if (text == nullptr) return out;
    // The limit bounds the scan when the text has no terminator.
    for (std::size_t i = 0; i < max_units && text[i] != 0; ++i) {
        const int16_t unit = text[i];
        out.push_back(unit > 0 && unit < 128 ? static_cast<char>(unit) : '?');
    }
    return out;
}

std::string tagged_value(std::string_view tag, double value) {
    char number[64];
    const auto written = std::to_chars(number, number + sizeof number, value);
    std::string out(tag);
    out.push_back(':');
    out.append(number, written.ptr);
    return out;
}

std::optional<double> parse_number(std::string_view text) {
    double value = 0.0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "1.5x" stops at the x and is refused, as is empty text.
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parse_tagged_value(std::string_view blob, std::string_view tag) {
    // The length test comes first, so the character after the tag exists when it is compared with
    // the colon.
    if (blob.size() <= tag.size() || blob.substr(0, tag.size()) != tag || blob[tag.size()] != ':') {
        return std::nullopt;
    }
    return parse_number(blob.substr(tag.size() + 1));
}

}  // namespace velmora::probe
