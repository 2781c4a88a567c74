#include "app/shell/custom_font_view.h"

#include <imgui.h>

#include <cstring>

#include "app/shell/font_file.h"

namespace velmora {

void load_custom_font(ImGuiIO& io) {
    // A file that cannot be read means no custom font, like an unusable one.
    const auto bytes = read_usable_font(kCustomFontPath);
    if (!bytes) return;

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
