/*
 * Both functions go through one template over std::to_chars, which ignores the locale, so the
 * decimal mark is a point everywhere.
 */
#include "app/shell/info_texts.h"

#include <array>
#include <charconv>

namespace velmora {

namespace {

// Formats in the caller's own type: 0.1f widened to double would print as 0.10000000149011612.
template <class Number>
std::string shortest_text(Number value) {
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), written.ptr);
}

}  // namespace

std::string shortest_decimal_text(float value) { return shortest_text(value); }

std::string sample_rate_khz_text(std::uint32_t sample_rate) {
    return shortest_text(static_cast<double>(sample_rate) / 1000.0) + " kHz";
}

}  // namespace velmora
