#pragma once
// Ogg Vorbis encoding of a whole rendered mix held in memory: a pre-gain
// that keeps the peak at 0.95, 16-bit samples, and one variable-bit-rate
// Vorbis stream in Ogg pages. The bytes go to the output path through
// `write_output_file` (output_file.h).

#include <cstdint>
#include <span>
#include <vector>

#include "app/core/result.h"

namespace velmora {

// Vorbis quality (0..1) for a bit-rate setting in kbit/s. The rate itself
// never reaches the encoder: the stream is variable bit rate.
float ogg_quality(std::uint32_t kbps);

// 0.95 / peak when the mix peaks above 0.95, else 1. The peak is that of the
// finite samples.
struct OggPreGain {
    float peak = 0.0f;
    float gain = 1.0f;
};
OggPreGain ogg_pre_gain(std::span<const float> samples);

// One sample after the pre-gain: limited to -1..1, scaled by 32767 and
// rounded half away from zero. NaN gives 0.
std::int16_t ogg_sample(float x, float gain);

// Encodes interleaved stereo samples into a complete Ogg Vorbis stream. An
// empty mix gives a valid stream with no audio. The stream's serial number
// is random.
Result<std::vector<std::uint8_t>> encode_ogg(std::span<const float> samples, std::uint32_t sample_rate,
                                             std::uint32_t kbps);

}  // namespace velmora
