#pragma once
// The user interface's font: "./assets/font.ttf" of the runtime root when it
// is there, else the toolkit's built-in font.

struct ImGuiIO;

namespace velmora {

inline constexpr const char* kCustomFontPath = "./assets/font.ttf";
inline constexpr const char* kCustomFontName = "custom_font";
inline constexpr float kCustomFontPixels = 15.0f;

// When the file reads and holds a usable font, adds it as the first font (the
// one every text is drawn with) and merges the built-in font behind it for the
// characters it lacks. Otherwise changes nothing and says nothing. Call before
// the font atlas is built (before the first frame).
void load_custom_font(ImGuiIO& io);

}  // namespace velmora
