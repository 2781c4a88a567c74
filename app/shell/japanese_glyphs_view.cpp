#include "app/shell/japanese_glyphs_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

#include "app/core/logging.h"
#include "app/shell/font_file.h"
#include "app/shell/japanese_texts.h"

namespace velmora {

namespace {

// The non-ASCII characters of the Japanese texts (ASCII comes from the
// font they merge into). The atlas reads the ranges whenever it builds, so
// they live as long as the program.
const ImWchar* japanese_glyph_ranges() {
    static const ImVector<ImWchar> ranges = [] {
        ImFontGlyphRangesBuilder builder;
        for (const std::string_view text : kJapaneseTexts) {
            const char* at = text.data();
            const char* end = text.data() + text.size();
            while (at < end) {
                unsigned int code = 0;
                at += ImTextCharFromUtf8(&code, at, end);
                if (code >= 0x80) builder.AddChar(static_cast<ImWchar>(code));
            }
        }
        ImVector<ImWchar> built;
        builder.BuildRanges(&built);
        return built;
    }();
    return ranges.Data;
}

}  // namespace

bool merge_japanese_glyphs(ImGuiIO& io, const std::filesystem::path& font) {
    const auto bytes = read_usable_font(font);
    if (!bytes) {
        log_target(kLogEntry)->warn("Japanese glyphs not loaded: no usable font at {}", font.string());
        return false;
    }
    if (io.Fonts->Fonts.empty()) io.Fonts->AddFontDefault();

    // The atlas owns and frees the data with the toolkit's allocator.
    void* data = ImGui::MemAlloc(bytes->size());
    std::memcpy(data, bytes->data(), bytes->size());
    ImFontConfig merged;
    merged.MergeMode = true;
    merged.GlyphRanges = japanese_glyph_ranges();
    std::strncpy(merged.Name, "japanese_glyphs", sizeof(merged.Name) - 1);
    const float size = io.Fonts->ConfigData[0].SizePixels;
    io.Fonts->AddFontFromMemoryTTF(data, static_cast<int>(bytes->size()), size, &merged);
    return true;
}

}  // namespace velmora
