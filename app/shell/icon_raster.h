#pragma once
// Turns an icon's SVG text into a square picture.

#include <string_view>

#include "app/core/result.h"
#include "app/shell/texture_store.h"

namespace velmora {

// The drawing scaled to fill size_px × size_px pixels (premultiplied);
// fails with the SVG reader's text, or for a size outside 1..1024.
Result<RgbaPicture> rasterise_svg(std::string_view svg, int size_px);

}  // namespace velmora
