/*
 * Checks, repairs, decodes and encodes UTF-8. One scanner, utf8_sequence_length, decides what is
 * well formed, and the checker, the repairer and the decoder go by what it reports: the full
 * length of a good sequence, or the consumed bytes of a bad one. So they agree on where the next
 * character begins. The encoder stands apart and does no checking.
 */
#include "app/model/utf8.h"

#include <cstdint>

namespace velmora {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `at`, or 0 when it is
// ill-formed; `consumed` is then the length of its longest valid beginning
// (at least 1), which is replaced as one unit.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at, std::size_t& consumed) {
    // Plain char may be signed, so bytes from 0x80 up must become unsigned before the range tests
    // below.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    consumed = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // Only the second byte's range depends on the lead; later bytes take 0x80..0xBF.
    std::uint8_t second_low = 0x80;
    std::uint8_t second_high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second_low = 0xA0;   // no overlong forms
        if (lead == 0xED) second_high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second_low = 0x90;   // no overlong forms
        if (lead == 0xF4) second_high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Text cut off at its end: a final E2 82 returns 0 with consumed 2.
        if (at + i >= text.size()) return 0;
        const std::uint8_t next = byte(at + i);
        const std::uint8_t low = i == 1 ? second_low : 0x80;
        const std::uint8_t high = i == 1 ? second_high : 0xBF;
        if (next < low || next > high) return 0;
        // Counts only accepted bytes. In E2 82 41 the 41 fails, consumed stays 2, and 41 is then
        // read as a character of its own.
        consumed = i + 1;
    }
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t consumed = 0;
        const std::size_t length = utf8_sequence_length(text, at, consumed);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string valid_utf8_text(std::string_view text) {
    std::string out;
    // Only a first guess: one bad byte grows to three, so the string may still have to grow.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t consumed = 0;
        const std::size_t length = utf8_sequence_length(text, at, consumed);
        if (length == 0) {
            out += kReplacementCharacter;
            at += consumed;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

// `at` must lie inside the text, since the lead byte is read without a bounds check.
char32_t decode_utf8_at(std::string_view text, std::size_t at, std::size_t& length) {
    std::size_t consumed = 0;
    const std::size_t sequence = utf8_sequence_length(text, at, consumed);
    if (sequence == 0) {
        length = consumed;
        return 0xFFFD;
    }
    length = sequence;
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (sequence == 1) return lead;
    // Keeps the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC
    // starts as 2, becomes 0x82, then 0x20AC.
    char32_t value = lead & (0x7F >> sequence);
    for (std::size_t i = 1; i < sequence; ++i) value = (value << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3F);
    return value;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        // U+00E9 gives C3 A9.
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

}  // namespace velmora
