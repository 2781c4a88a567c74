/*
 * Formats a float in two stages: the standard library supplies the shortest digits that read back
 * exactly, and lay_out then places the point or the exponent. The sign travels apart from the
 * digits, which are those of the absolute value. The two exported functions differ only in type
 * and in the limits where plain notation stops.
 */
#include "app/model/json_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace velmora::json {

namespace {

// Lays out the shortest digits d1 d2 ... dn with value 0.d1..dn x 10^point.
// `plain_limit` is how many integer digits are still written without exponent.
std::string lay_out(bool negative, std::string_view digits, int point, int plain_limit, int small_limit) {
    std::string out = negative ? "-" : "";
    const int length = static_cast<int>(digits.size());
    // 120 arrives as digits 12 with point 3: one zero fills the gap, giving 120.0.
    if (length <= point && point <= plain_limit) {
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (0 < point && point <= plain_limit) {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (small_limit < point && point <= 0) {
        out += "0.";
        // 0.001 has digit 1 and point -2, so two zeros go before the digit.
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(point - 1);
    }
    return out;
}

template <class Float>
std::string format_shortest(Float value, int plain_limit, int small_limit) {
    if (!std::isfinite(value)) return value != value ? "NaN" : (value < 0 ? "-inf" : "inf");
    const bool negative = std::signbit(value);
    if (value == 0) return negative ? "-0.0" : "0.0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // text is "d.ddde±xx" or "de±xx"
    const std::size_t e = text.find('e');
    std::string digits(1, text[0]);
    if (e > 1) digits += text.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // 1.5e-07 leaves -07 here, which atoi reads as -7; adding one gives the point lay_out expects.
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    return lay_out(negative, digits, exponent + 1, plain_limit, small_limit);
}

}  // namespace

// With these limits 1e12 is written out in full and 1e13 is not; 1e-6 stays plain and 1e-7 does
// not.
std::string format_f32(float value) { return format_shortest(value, 13, -6); }

std::string format_f64(double value) { return format_shortest(value, 16, -5); }

}  // namespace velmora::json
