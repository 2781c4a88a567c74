/*
 * Reads the file under a size cap, then walks the font's table directory by hand before
 * stb_truetype parses it. That library is given no buffer length, so the bounds are checked here
 * first. The bytes are returned only when both steps pass.
 */
#include "app/shell/font_file.h"

#include <stb_truetype.h>

#include <climits>

#include "app/core/file_io.h"
#include "app/core/file_limits.h"

namespace velmora {
namespace {

std::uint32_t read_big_endian(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

bool is_usable_font(const std::vector<std::uint8_t>& bytes) {
    // Sixteen bytes cover what the offset lookup reads for font 0 of a collection.
    if (bytes.size() < 16 || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0) return false;
    const std::size_t directory = static_cast<std::size_t>(offset);
    if (directory + 12 > bytes.size()) return false;
    const std::size_t table_count = read_big_endian(bytes, directory + 4, 2);
    // Twelve header bytes, then 16 per table: 10 tables at offset 0 need 172 bytes.
    if (directory + 12 + 16 * table_count > bytes.size()) return false;
    for (std::size_t i = 0; i < table_count; ++i) {
        const std::size_t record = directory + 12 + 16 * i;
        // Held in 64 bits so that the sum of two 32-bit values cannot wrap past the check.
        const std::uint64_t start = read_big_endian(bytes, record + 8, 4);
        const std::uint64_t length = read_big_endian(bytes, record + 12, 4);
        if (start + length > bytes.size()) return false;
    }
    stbtt_fontinfo info{};
    return stbtt_InitFont(&info, bytes.data(), offset) != 0;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_usable_font(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path, kMaxFontFileBytes);
    if (!bytes || !is_usable_font(*bytes)) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace velmora
