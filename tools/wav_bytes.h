#pragma once
// Little-endian pieces of a RIFF WAVE file, for the programs that write the
// sounds the build makes.

#include <cstdint>
#include <vector>

namespace velmora::tools {

inline void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    for (int shift = 0; shift < 16; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void put_tag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A "fmt " chunk: the format tag (1 integer PCM, 3 IEEE float), channels,
// rate and bits per sample.
inline void put_format_chunk(std::vector<std::uint8_t>& out, std::uint16_t format_tag, std::uint16_t channels,
                             std::uint32_t rate, std::uint16_t bits) {
    const auto block_align = static_cast<std::uint16_t>(channels * (bits / 8));
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, format_tag);
    put_u16(out, channels);
    put_u32(out, rate);
    put_u32(out, rate * block_align);
    put_u16(out, block_align);
    put_u16(out, bits);
}

}  // namespace velmora::tools
