#pragma once
// Ogg Vorbis encoding of a rendered mix: a pre-gain that keeps the peak at
// 0.95, 16-bit samples, and one variable-bit-rate Vorbis stream in Ogg
// pages. The render's OGG sink (ogg_sink.h) encodes from a spool file;
// `encode_ogg` does the same for a mix held in memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/render/vorbis_encoder.h"
#include "app/core/result.h"

namespace velmora {

// Vorbis quality (0..1) for a bit-rate setting in kbit/s. The rate itself
// never reaches the encoder: the stream is variable bit rate.
float ogg_quality(std::uint32_t kbps);

// The largest absolute value among the finite samples, or `peak` when that
// is larger, so a mix can be measured piece by piece.
float ogg_peak(std::span<const float> samples, float peak = 0.0f);

// 0.95 / peak when the mix peaks above 0.95, else 1. The peak is that of the
// finite samples.
struct OggPreGain {
    float peak = 0.0f;
    float gain = 1.0f;
};
OggPreGain ogg_pre_gain_for_peak(float peak);
OggPreGain ogg_pre_gain(std::span<const float> samples);

// One sample after the pre-gain: limited to -1..1, scaled by 32767 and
// rounded half away from zero. NaN gives 0.
std::int16_t ogg_sample(float x, float gain);

// A serial number for a new stream, from the kernel's random source.
Result<int> random_ogg_serial();

// The encoder at the quality for `kbps`, its header pages already made.
Result<VorbisEncoder> open_ogg_encoder(std::uint32_t sample_rate, std::uint32_t kbps, int serial);

// Logs the pre-gain when it lowers the mix.
void log_ogg_pre_gain(const OggPreGain& pre_gain);

// Converts samples after the gain and encodes them, in pieces of at most
// kOggPieceValues; `pcm` is the reused 16-bit buffer. A mix handed over in
// parts whose sizes are multiples of kOggPieceValues is cut into the same
// pieces as the whole, so it gives the same bytes.
inline constexpr std::size_t kOggPieceValues = 4096;
Result<void> encode_ogg_samples(VorbisEncoder& encoder, std::span<const float> samples, float gain,
                                std::vector<std::int16_t>& pcm);

// Encodes interleaved stereo samples into a complete Ogg Vorbis stream. An
// empty mix gives a valid stream with no audio. Without a serial number the
// stream gets a random one.
Result<std::vector<std::uint8_t>> encode_ogg(std::span<const float> samples, std::uint32_t sample_rate,
                                             std::uint32_t kbps, int serial);
Result<std::vector<std::uint8_t>> encode_ogg(std::span<const float> samples, std::uint32_t sample_rate,
                                             std::uint32_t kbps);

}  // namespace velmora
