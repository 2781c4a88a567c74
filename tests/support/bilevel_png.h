#pragma once
// A black PNG of one bit per pixel: its file stays small however large its
// picture (16384 x 16384 takes about 150 KB), while a decoder that expands it
// to 8-bit RGBA needs a gigabyte. Without its pixels it is the signature and
// the header alone, which is all a size check reads.
//
//     write_bytes(path, black_bilevel_png(16384, 16384));

#include <zlib.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora::testing {

namespace bilevel_png_detail {

inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t type_at = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + type_at, static_cast<uInt>(out.size() - type_at));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace bilevel_png_detail

inline std::vector<std::uint8_t> black_bilevel_png(std::uint32_t width, std::uint32_t height, bool with_pixels = true) {
    using namespace bilevel_png_detail;
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, width);
    put_u32(header, height);
    // Bit depth 1, greyscale, deflate, no filter method, not interlaced.
    header.insert(header.end(), {1, 0, 0, 0, 0});
    put_chunk(out, "IHDR", header);
    if (!with_pixels) return out;
    // Every row: filter type 0, then its bits, all zero.
    const std::vector<std::uint8_t> rows(std::size_t(height) * (1 + (std::size_t(width) + 7) / 8), 0);
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), Z_BEST_SPEED) != Z_OK) {
        return {};
    }
    packed.resize(packed_size);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

}  // namespace velmora::testing
