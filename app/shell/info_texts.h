#pragma once
// Numbers as the information windows show them.

#include <cstdint>
#include <string>

namespace velmora {

// The shortest decimal text that reads back as the value, without a
// trailing ".0": 120 for 120.0, 98.5 for 98.5.
std::string shortest_decimal_text(float value);

// A sample rate in kilohertz: "48 kHz", "44.1 kHz", "88.2 kHz".
std::string sample_rate_khz_text(std::uint32_t sample_rate);

}  // namespace velmora
