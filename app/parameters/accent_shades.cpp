/*
 * Scales a colour by decoding its sRGB channels to linear light, multiplying there and encoding
 * again, while alpha is multiplied directly. The slider shades are this one scaling at three
 * factors.
 */
#include "app/parameters/accent_shades.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

float to_linear(float encoded) {
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

float to_encoded(float linear) {
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

// Clamped before the cast, as a factor above 1 could otherwise leave the range of a byte.
std::uint8_t byte_of(float unit) { return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f)); }

std::uint8_t scale_channel(std::uint8_t channel, float factor) {
    return byte_of(to_encoded(to_linear(static_cast<float>(channel) / 255.0f) * factor));
}

}  // namespace

// At factor 0.5 a channel of 255 becomes 188, but an alpha of 255 becomes 128.
Rgba8 scale_accent(Rgba8 colour, float factor) {
    return {scale_channel(colour.r, factor), scale_channel(colour.g, factor), scale_channel(colour.b, factor),
            byte_of(static_cast<float>(colour.a) / 255.0f * factor)};
}

SliderShades slider_shades(Rgba8 accent) {
    return {scale_accent(accent, 0.35f), scale_accent(accent, 0.5f), scale_accent(accent, 0.8f)};
}

}  // namespace velmora
