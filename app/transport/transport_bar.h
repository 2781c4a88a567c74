#pragma once
// The transport bar's arithmetic, apart from its drawing: the song's range
// for the Loop button and the master meter's level and colour.

#include <optional>
#include <span>
#include <utility>

#include "app/model/track.h"
#include "app/shell/track_colors.h"

namespace velmora {

// From the earliest clip start (not before 0) to the latest clip end, at
// least a quarter beat long; none without clips.
std::optional<std::pair<float, float>> song_clip_range(std::span<const Track> tracks);

// The meter follows a peak at once and falls by 0.92 a frame after it.
inline constexpr float kMeterFallPerFrame = 0.92f;
float smoothed_meter_level(float previous, float peak);
// The bar's length as a share of the meter (0..1).
float meter_fill(float level);
// Red above 0.9, amber above 0.7, green otherwise.
Rgba8 meter_color(float level);

}  // namespace velmora
