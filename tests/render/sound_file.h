#pragma once
// Reading rendered files back the way other programs do: through
// libsndfile, and raw bytes for header checks. Also a test signal.

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace velmora::testing {

struct SoundFile {
    int channels = 0;
    int sample_rate = 0;
    std::int64_t frames = 0;     // frames actually decoded
    int format = 0;
    std::vector<float> samples;  // interleaved, as libsndfile scales them
};

// Reads to the end rather than trusting the header's length: a FLAC stream
// with no samples states its length as 0, which means "unknown".
inline std::optional<SoundFile> read_sound_file(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return std::nullopt;
    SoundFile sound{info.channels, info.samplerate, 0, info.format, {}};
    std::vector<float> chunk(4096 * static_cast<std::size_t>(info.channels));
    sf_count_t read = 0;
    while ((read = sf_readf_float(file, chunk.data(), 4096)) > 0) {
        sound.samples.insert(sound.samples.end(), chunk.begin(), chunk.begin() + read * info.channels);
        sound.frames += read;
    }
    sf_close(file);
    return sound;
}

inline float peak_of(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float x : samples) peak = std::max(peak, std::fabs(x));
    return peak;
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Interleaved stereo sine of the given peak: left at `hz`, right at 1.5 × hz.
inline std::vector<float> stereo_sine(std::size_t frames, std::uint32_t rate, float peak, float hz = 440.0f) {
    std::vector<float> out(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        out[2 * f] = peak * static_cast<float>(std::sin(2.0 * M_PI * hz * t));
        out[2 * f + 1] = peak * static_cast<float>(std::sin(2.0 * M_PI * 1.5 * hz * t));
    }
    return out;
}

}  // namespace velmora::testing
