#include "app/shell/custom_font_view.h"

#include <imgui.h>
#include <stb_truetype.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/core/file_io.h"
#include "app/core/file_limits.h"

namespace velmora {
namespace {

std::uint32_t read_big_endian(const std::vector<unsigned char>& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// The toolkit's font reader trusts its input: its table directory must lie in
// the file, and a font it cannot read aborts the program at the first frame.
// So a file is checked here before the toolkit sees it.
bool is_usable_font(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < 16 || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0) return false;
    const std::size_t directory = static_cast<std::size_t>(offset);
    if (directory + 12 > bytes.size()) return false;
    const std::size_t table_count = read_big_endian(bytes, directory + 4, 2);
    if (directory + 12 + 16 * table_count > bytes.size()) return false;
    for (std::size_t i = 0; i < table_count; ++i) {
        const std::size_t record = directory + 12 + 16 * i;
        const std::uint64_t start = read_big_endian(bytes, record + 8, 4);
        const std::uint64_t length = read_big_endian(bytes, record + 12, 4);
        if (start + length > bytes.size()) return false;
    }
    stbtt_fontinfo info{};
    return stbtt_InitFont(&info, bytes.data(), offset) != 0;
}

}  // namespace

void load_custom_font(ImGuiIO& io) {
    // A file that cannot be read means no custom font, like an unusable one.
    const auto bytes = read_whole_file(kCustomFontPath, kMaxFontFileBytes);
    if (!bytes || !is_usable_font(*bytes)) return;

    // The atlas owns and frees the data with the toolkit's allocator.
    void* data = ImGui::MemAlloc(bytes->size());
    std::memcpy(data, bytes->data(), bytes->size());
    ImFontConfig custom;
    std::strncpy(custom.Name, kCustomFontName, sizeof(custom.Name) - 1);
    io.Fonts->AddFontFromMemoryTTF(data, static_cast<int>(bytes->size()), kCustomFontPixels, &custom);

    // The toolkit has one font list, no families: the built-in font merged
    // into the custom one fills in only the characters the custom font lacks.
    ImFontConfig fallback;
    fallback.MergeMode = true;
    fallback.SizePixels = kCustomFontPixels;
    io.Fonts->AddFontDefault(&fallback);
}

}  // namespace velmora
