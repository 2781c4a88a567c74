#pragma once
// The characters of the program's Japanese texts, merged into the window's
// font from a system font: only those characters, so the atlas stays small.

#include <filesystem>

struct ImGuiIO;

namespace velmora {

// IPA Gothic, from Debian's fonts-ipafont-gothic.
inline constexpr const char* kJapaneseFontPath = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Merges the glyphs of kJapaneseTexts from `font` into the first font of the
// atlas (the built-in font is added first when the atlas has none). A font
// that is missing or unusable is logged and skipped: the window opens
// without those glyphs. Call after the user interface's font is added and
// before the atlas is built. False when nothing was merged.
bool merge_japanese_glyphs(ImGuiIO& io, const std::filesystem::path& font = kJapaneseFontPath);

}  // namespace velmora
