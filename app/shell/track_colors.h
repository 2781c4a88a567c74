#pragma once
// Colours shared by every view: the track palette, the logo's palette and a
// brightness scale. A colour is four bytes, red, green, blue and alpha, with
// the colour already multiplied by alpha (an opaque colour has alpha 255);
// views turn it into the toolkit's packed form with `to_im_color`.

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora {

struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    bool operator==(const Rgba8&) const = default;
};

constexpr Rgba8 opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }

// The toolkit's packed 32-bit colour (red in the lowest byte).
constexpr std::uint32_t to_im_color(Rgba8 c) {
    return std::uint32_t{c.r} | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.b} << 16) | (std::uint32_t{c.a} << 24);
}

inline constexpr std::array<Rgba8, 7> kTrackPalette = {
    opaque(237, 74, 55),  opaque(247, 148, 30), opaque(247, 216, 70), opaque(69, 200, 112),
    opaque(59, 170, 235), opaque(74, 100, 216), opaque(154, 83, 214),
};

inline constexpr std::array<Rgba8, 7> kLogoPalette = {
    opaque(255, 48, 48),  opaque(255, 144, 48), opaque(255, 224, 64), opaque(72, 220, 120),
    opaque(72, 200, 255), opaque(88, 120, 255), opaque(176, 96, 255),
};

// The colour that identifies a track in every view; it repeats every seven.
Rgba8 track_color(std::size_t track_index);
// The logo's colour for a step that counts on without end.
Rgba8 logo_palette(std::size_t step);
// Red, green and blue times the factor, each clamped to 0..255 and truncated;
// the result is opaque.
Rgba8 scale_color_rgb(Rgba8 color, float factor);

}  // namespace velmora
