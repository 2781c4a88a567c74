#include "app/arranger/clip_gain_normalize.h"

#include <algorithm>
#include <cmath>

#include "app/media/audio_decode.h"

namespace velmora {

Result<void> normalize_clip_gain(Clip& clip, const std::filesystem::path& path) {
    const Result<DecodedAudio> audio = decode_audio_file(path);
    if (!audio) return fail("Unsupported audio format");
    float peak = 0.0f;
    // A sample that is not a number never becomes the peak.
    for (const float sample : audio->samples) peak = std::max(peak, std::fabs(sample));
    if (peak <= 0.0f) return fail("Clip is silent");
    clip.audio_gain = std::clamp(kNormalizedPeak / peak, 0.0f, kMostNormalizedGain);
    return {};
}

}  // namespace velmora
