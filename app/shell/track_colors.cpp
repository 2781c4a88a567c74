/*
 * Picks palette colours by wrapping an index and scales a colour's brightness without leaving the
 * byte range.
 */
#include "app/shell/track_colors.h"

#include <algorithm>
#include <cmath>

namespace velmora {

// Track 9 takes entry 9 % 7 = 2.
Rgba8 track_color(std::size_t track_index) { return kTrackPalette[track_index % kTrackPalette.size()]; }

Rgba8 logo_palette(std::size_t step) { return kLogoPalette[step % kLogoPalette.size()]; }

namespace {

std::uint8_t scale_channel(std::uint8_t channel, float factor) {
    const float scaled = static_cast<float>(channel) * factor;
    // A NaN factor gives black rather than an undefined conversion.
    if (!(scaled > 0.0f)) return 0;
    // Limited before the conversion, which is undefined for a float beyond the byte's range: 200 ×
    // 1.5 gives 255, and 237 × 0.5 gives 118.
    return static_cast<std::uint8_t>(std::min(scaled, 255.0f));
}

}  // namespace

Rgba8 scale_color_rgb(Rgba8 color, float factor) {
    return opaque(scale_channel(color.r, factor), scale_channel(color.g, factor), scale_channel(color.b, factor));
}

}  // namespace velmora
