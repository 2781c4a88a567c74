#pragma once
// Setting an audio clip's gain so that its file peaks at -1 dB.

#include <filesystem>

#include "app/core/result.h"
#include "app/model/clip.h"

namespace velmora {

// 10^(-1/20): -1 dB below full scale.
inline constexpr float kNormalizedPeak = 0.8912509f;
inline constexpr float kMostNormalizedGain = 2.0f;

// Measures the whole file as playback decodes it (not the clip's region)
// and sets audio_gain to kNormalizedPeak over its peak, at most
// kMostNormalizedGain. Errors, the gain left as it was: "Unsupported audio
// format" when the file cannot be decoded, "Clip is silent" when its peak
// is 0. Nothing else of the clip changes.
Result<void> normalize_clip_gain(Clip& clip, const std::filesystem::path& path);

}  // namespace velmora
