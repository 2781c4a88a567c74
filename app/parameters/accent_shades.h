#pragma once
// The shades a tinted parameter slider takes from its track's colour.

#include "app/shell/track_colors.h"

namespace velmora {

// All four channels times `factor`, in linear light (the colour channels
// are decoded from sRGB first and encoded again after), alpha linearly;
// each rounded and limited to 0..255.
Rgba8 scale_accent(Rgba8 colour, float factor);

struct SliderShades {
    Rgba8 resting;   // c x 0.35
    Rgba8 hovered;   // c x 0.5
    Rgba8 dragged;   // c x 0.8
};

SliderShades slider_shades(Rgba8 accent);

}  // namespace velmora
