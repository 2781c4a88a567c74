/*
 * Packs bytes three at a time into 24-bit groups written as four symbols, and turns such text back
 * into bytes while refusing spellings the encoder would not produce. Both directions rest on one
 * alphabet string: the decode table is built from it at compile time, so the two cannot drift
 * apart. Decoding works block by block and returns at the first bad symbol with its character code
 * and offset, dropping the bytes gathered so far.
 */
#include "app/model/base64.h"

#include <array>

namespace velmora {

namespace {
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Entries outside the alphabet hold -1. That includes '=', so the decoder has to deal with padding
// before it looks a symbol up. The index goes through unsigned char because a plain char may be
// negative.
constexpr std::array<int, 256> make_decode_table() {
    std::array<int, 256> table{};
    for (int& entry : table) entry = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return table;
}
constexpr std::array<int, 256> kDecode = make_decode_table();

std::string symbol_error(std::string_view what, char symbol, std::size_t offset) {
    return std::string(what) + " " + std::to_string(static_cast<unsigned char>(symbol)) + ", offset " +
           std::to_string(offset) + ".";
}
}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 symbols.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes remain, and the missing ones count as zero bits. The single byte 0x4D
        // gives the group 0x4D0000, whose top two sextets are 19 and 16, so the text is "TQ==".
        const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return fail("Invalid input length.");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t block = 0; block < text.size(); block += 4) {
        const bool last_block = block + 4 == text.size();
        int values[4] = {};
        std::size_t padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char symbol = text[block + k];
            // Padding may only close the last block, at most two symbols, and
            // nothing but padding may follow it.
            if (symbol == '=') {
                if (!last_block || k < 2) return fail(symbol_error("Invalid symbol", symbol, block + k));
                ++padding;
                continue;
            }
            if (padding > 0) return fail(symbol_error("Invalid symbol", symbol, block + k));
            values[k] = kDecode[static_cast<unsigned char>(symbol)];
            if (values[k] < 0) return fail(symbol_error("Invalid symbol", symbol, block + k));
        }
        const std::uint32_t group = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        // Each padding symbol stands for one byte fewer: "TQ==" yields one byte, a block with a
        // single '=' yields two.
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
        // The bits below the last byte must be zero, or two texts would mean
        // the same bytes.
        const std::uint32_t unused = padding == 2 ? (group & 0xFFFF) : padding == 1 ? (group & 0xFF) : 0;
        // "TR==" would give the same byte as "TQ==", but its group is 0x4D1000 and the low 16 bits
        // are not zero. The error points at the last symbol before the padding, here the R at
        // offset 1.
        if (unused != 0) {
            const std::size_t last = block + 3 - padding;
            return fail(symbol_error("Invalid last symbol", text[last], last));
        }
    }
    return bytes;
}

}  // namespace velmora
