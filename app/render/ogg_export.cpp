/*
 * Converts float stereo samples to 16-bit and encodes them as Vorbis at one fixed gain. The
 * samples are passed over twice: first to find the peak that sets the gain, then to scale, round
 * and encode. `encode_ogg` runs both passes over a mix in memory; a caller with a mix in parts
 * carries the peak along through `ogg_peak` and calls `encode_ogg_samples` per part.
 */
#include "app/render/ogg_export.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "app/core/logging.h"

namespace velmora {

namespace {

constexpr int kChannels = 2;
constexpr float kPeakLimit = 0.95f;

}  // namespace

// The bounds are inclusive and a rate between two of them takes the higher step: 128 gives 0.35,
// 160 gives 0.5, and anything above 256 gives 0.8.
float ogg_quality(std::uint32_t kbps) {
    if (kbps <= 96) return 0.25f;
    if (kbps <= 128) return 0.35f;
    if (kbps <= 192) return 0.5f;
    if (kbps <= 256) return 0.65f;
    return 0.8f;
}

float ogg_peak(std::span<const float> samples, float peak) {
    for (const float x : samples) {
        // One NaN or infinite sample from a faulty plug-in would otherwise
        // set the gain to 0 or NaN and silence the whole export; such a
        // sample is limited (infinity) or zeroed (NaN) when converted.
        if (std::isfinite(x)) peak = std::max(peak, std::fabs(x));
    }
    return peak;
}

OggPreGain ogg_pre_gain_for_peak(float peak) {
    OggPreGain result;
    result.peak = peak;
    // A peak of 1.9 gives a gain of 0.5, which brings that sample to 0.95. Up to the limit,
    // silence included, the gain stays 1, so a quiet mix is not raised and a peak of 0 is not
    // divided by.
    if (peak > kPeakLimit) result.gain = kPeakLimit / peak;
    return result;
}

OggPreGain ogg_pre_gain(std::span<const float> samples) { return ogg_pre_gain_for_peak(ogg_peak(samples)); }

std::int16_t ogg_sample(float x, float gain) {
    const float v = std::clamp(x * gain, -1.0f, 1.0f);
    // Clamping turns an infinity into -1 or 1 but lets NaN through, since its comparisons are
    // false. NaN has to be caught before the cast, as converting it to an integer is undefined.
    if (std::isnan(v)) return 0;
    const float s = std::round(v * 32767.0f);
    return static_cast<std::int16_t>(std::clamp(s, -32768.0f, 32767.0f));
}

// Two streams made in the same second must not share a serial number (a
// chained or multiplexed file would confuse them), so it comes from the
// kernel's random source rather than the clock.
Result<int> random_ogg_serial() {
    int serial = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&serial);
    std::size_t filled = 0;
    while (filled < sizeof serial) {
        // The call may return fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from `filled`.
        const ssize_t got = ::getrandom(bytes + filled, sizeof serial - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("Vorbis serial number unavailable: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return serial;
}

Result<VorbisEncoder> open_ogg_encoder(std::uint32_t sample_rate, std::uint32_t kbps, int serial) {
    return VorbisEncoder::open(kChannels, sample_rate, ogg_quality(kbps), serial);
}

void log_ogg_pre_gain(const OggPreGain& pre_gain) {
    if (pre_gain.gain < 1.0f) {
        log_target(kLogRender)->info("OGG pre-gain applied: peak={:.4f} gain={:.4f}", pre_gain.peak, pre_gain.gain);
    }
}

Result<void> encode_ogg_samples(VorbisEncoder& encoder, std::span<const float> samples, float gain,
                                std::vector<std::int16_t>& pcm) {
    // 10000 values are cut into 4096, 4096 and 1808. The piece size is even, so samples that start
    // on a frame never have a stereo frame split between two pieces.
    for (std::size_t at = 0; at < samples.size(); at += kOggPieceValues) {
        const std::span<const float> piece = samples.subspan(at, std::min(kOggPieceValues, samples.size() - at));
        pcm.clear();
        for (const float x : piece) pcm.push_back(ogg_sample(x, gain));
        if (auto encoded = encoder.encode(pcm); !encoded) return encoded;
    }
    return {};
}

Result<std::vector<std::uint8_t>> encode_ogg(std::span<const float> samples, std::uint32_t sample_rate,
                                             std::uint32_t kbps, int serial) {
    auto encoder = open_ogg_encoder(sample_rate, kbps, serial);
    if (!encoder) return fail(encoder.error());
    const OggPreGain pre_gain = ogg_pre_gain(samples);
    log_ogg_pre_gain(pre_gain);
    std::vector<std::int16_t> pcm;
    pcm.reserve(std::min(kOggPieceValues, samples.size()));
    if (auto encoded = encode_ogg_samples(*encoder, samples, pre_gain.gain, pcm); !encoded) {
        return fail(encoded.error());
    }
    // The stream has to be ended before the bytes are taken, or the result would lack its end.
    if (auto finished = encoder->finish(); !finished) return fail(finished.error());
    return encoder->take_bytes();
}

Result<std::vector<std::uint8_t>> encode_ogg(std::span<const float> samples, std::uint32_t sample_rate,
                                             std::uint32_t kbps) {
    auto serial = random_ogg_serial();
    if (!serial) return fail(serial.error());
    return encode_ogg(samples, sample_rate, kbps, *serial);
}

}  // namespace velmora
