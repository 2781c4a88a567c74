/*
 * Opens a sound file for writing through libsndfile, lets a callback fill it and closes it; the
 * two vector writers each pass one callback that writes their whole vector.
 */
#pragma once
// Audio files written with libsndfile, as other programs write them.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <vector>

namespace velmora::testing {

// `write` gets the open handle.
template <class Write>
void write_audio(const std::filesystem::path& path, int format, int channels, int rate, Write write) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion returns from the enclosing function, so after a failed open neither the
    // callback nor sf_close runs.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    write(file);
    sf_close(file);
}

// Interleaved samples.
inline void write_shorts(const std::filesystem::path& path, int format, int channels, int rate,
                         const std::vector<short>& samples) {
    write_audio(path, format, channels, rate, [&](SNDFILE* file) {
        // The count is in single samples, not frames: two stereo frames are four. A failure leaves
        // just this lambda, so the file still gets closed.
        ASSERT_EQ(sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size())),
                  static_cast<sf_count_t>(samples.size()));
    });
}

inline void write_floats(const std::filesystem::path& path, int format, int channels, int rate,
                         const std::vector<float>& samples) {
    write_audio(path, format, channels, rate, [&](SNDFILE* file) {
        ASSERT_EQ(sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size())),
                  static_cast<sf_count_t>(samples.size()));
    });
}

}  // namespace velmora::testing
