// Waveform pictures of real WAV files written with libsndfile.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "app/media/waveform_pictures.h"
#include "support/sound_writer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::TempFolder;

// Sample c of frame f, in eighths of full scale (-7/8..7/8): exact in every
// depth, and different from frame to frame so that the bucket of every
// frame shows in the peaks.
int eighths(std::size_t f, std::size_t c) { return static_cast<int>((f * 3 + c * 5) % 15) - 7; }

// Integer files get libsndfile's left-justified 32-bit ints, which every
// depth stores without rounding; float files the values themselves.
void write_eighths(const std::filesystem::path& path, int subtype, int channels, std::size_t frames) {
    std::vector<int> samples;
    std::vector<float> floats;
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            samples.push_back(eighths(f, static_cast<std::size_t>(c)) * (1 << 28));
            floats.push_back(static_cast<float>(eighths(f, static_cast<std::size_t>(c))) / 8.0f);
        }
    }
    if (subtype == SF_FORMAT_FLOAT) {
        testing::write_floats(path, SF_FORMAT_WAV | subtype, channels, 44100, floats);
        return;
    }
    testing::write_audio(path, SF_FORMAT_WAV | subtype, channels, 44100, [&](SNDFILE* file) {
        ASSERT_EQ(sf_write_int(file, samples.data(), static_cast<sf_count_t>(samples.size())),
                  static_cast<sf_count_t>(samples.size()));
    });
}

// Frame f belongs to bucket f × buckets ÷ frames.
std::vector<float> expected_peaks(int channels, std::size_t frames, std::size_t buckets) {
    std::vector<float> peaks(buckets, 0.0f);
    for (std::size_t f = 0; f < frames; ++f) {
        float& peak = peaks[f * buckets / frames];
        for (int c = 0; c < channels; ++c) {
            peak = std::max(peak, std::abs(static_cast<float>(eighths(f, static_cast<std::size_t>(c)))) / 8.0f);
        }
    }
    return peaks;
}

struct WaveformCase {
    const char* name;
    int subtype;
    int channels;
    std::size_t frames;
    std::size_t buckets;
};

void PrintTo(const WaveformCase& c, std::ostream* out) { *out << c.name; }

class WaveformPeaksTable : public ::testing::TestWithParam<WaveformCase> {};

// Every depth reaches full scale at 1.0 as the decoder's samples do (a 24-bit
// file is not drawn at 1/256), and short files fill every bucket.
TEST_P(WaveformPeaksTable, PeaksAreTheLargestScaledSampleOfEachBucket) {
    const WaveformCase& c = GetParam();
    TempFolder temp;
    const auto path = temp.path() / "take.wav";
    write_eighths(path, c.subtype, c.channels, c.frames);

    const auto peaks = compute_waveform_peaks(path, kWaveformPictureWidth);
    ASSERT_TRUE(peaks.has_value());
    const std::vector<float> expected = expected_peaks(c.channels, c.frames, c.buckets);
    ASSERT_EQ(peaks->size(), c.buckets);
    for (std::size_t b = 0; b < c.buckets; ++b) EXPECT_FLOAT_EQ((*peaks)[b], expected[b]) << "bucket " << b;
    // The picture reaches the end of the file.
    EXPECT_GT(peaks->back(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, WaveformPeaksTable,
    ::testing::Values(WaveformCase{"Mono16Bit1000Frames", SF_FORMAT_PCM_16, 1, 1000, 768},
                      WaveformCase{"Stereo16Bit300Frames", SF_FORMAT_PCM_16, 2, 300, 300},
                      WaveformCase{"Mono8Bit", SF_FORMAT_PCM_U8, 1, 1000, 768},
                      WaveformCase{"Stereo24Bit", SF_FORMAT_PCM_24, 2, 1000, 768},
                      WaveformCase{"Mono32BitInt", SF_FORMAT_PCM_32, 1, 1000, 768},
                      WaveformCase{"StereoFloat", SF_FORMAT_FLOAT, 2, 1000, 768},
                      WaveformCase{"Stereo24BitLong", SF_FORMAT_PCM_24, 2, 20000, 768}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveformPictures, SilentFileGivesZeroPeaksAndZeroBands) {
    TempFolder temp;
    const auto path = temp.path() / "silence.wav";
    testing::write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, std::vector<short>(2 * 500, 0));

    const WaveformPictures pictures = compute_waveform_pictures(path, kWaveformPictureWidth, {});
    ASSERT_TRUE(pictures.peaks && pictures.bands);
    EXPECT_EQ(*pictures.peaks, std::vector<float>(500, 0.0f));
    EXPECT_EQ(*pictures.bands, BandList(500));
}

// A file that yields no picture: any of these gives none of either kind.
TEST(WaveformPictures, UnreadableFilesGiveNoPicture) {
    TempFolder temp;
    const auto good = temp.path() / "good.wav";
    write_eighths(good, SF_FORMAT_PCM_16, 1, 1000);

    const auto truncated = temp.path() / "truncated.wav";
    std::filesystem::copy_file(good, truncated);
    std::filesystem::resize_file(truncated, std::filesystem::file_size(good) - 100);

    const auto flac = temp.path() / "take.flac";
    testing::write_shorts(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, std::vector<short>(1000, 8000));
    // WAV data under another name is judged by its name, before any read.
    const auto renamed = temp.path() / "take.aif";
    std::filesystem::copy_file(good, renamed);

    const auto empty = temp.path() / "empty.wav";
    testing::write_shorts(empty, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, {});

    for (const auto& path : {truncated, flac, renamed, empty, temp.path() / "missing.wav"}) {
        const WaveformPictures pictures = compute_waveform_pictures(path, kWaveformPictureWidth, {});
        EXPECT_FALSE(pictures.peaks.has_value()) << path;
        EXPECT_FALSE(pictures.bands.has_value()) << path;
    }
    EXPECT_TRUE(compute_waveform_peaks(good, kWaveformPictureWidth).has_value());
}

std::vector<float> sine(float hz, std::size_t frames, float rate) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) / rate);
    }
    return out;
}

BandLevels average(const BandList& bands) {
    BandLevels sum;
    for (const BandLevels& b : bands) {
        sum.low += b.low;
        sum.mid += b.mid;
        sum.high += b.high;
    }
    const float n = static_cast<float>(bands.size());
    return {sum.low / n, sum.mid / n, sum.high / n};
}

TEST(WaveformPictures, BandsShowWhereTheEnergyLies) {
    TempFolder temp;
    struct Tone {
        float hz;
        float BandLevels::*strongest;
    };
    for (const Tone tone : {Tone{40.0f, &BandLevels::low}, Tone{700.0f, &BandLevels::mid}, Tone{12000.0f, &BandLevels::high}}) {
        const auto path = temp.path() / ("tone" + std::to_string(static_cast<int>(tone.hz)) + ".wav");
        testing::write_floats(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, sine(tone.hz, 48000, 48000.0f));
        const auto bands = analyze_waveform_bands(path, kWaveformPictureWidth);
        ASSERT_TRUE(bands.has_value());
        ASSERT_EQ(bands->size(), kWaveformPictureWidth);
        const BandLevels mean = average(*bands);
        for (float BandLevels::*other : {&BandLevels::low, &BandLevels::mid, &BandLevels::high}) {
            if (other != tone.strongest) {
                EXPECT_GT(mean.*tone.strongest, 2.0f * (mean.*other)) << tone.hz << " Hz";
            }
        }
        // Normalised: the strongest level of the file is 1.
        float largest = 0.0f;
        for (const BandLevels& b : *bands) largest = std::max({largest, b.low, b.mid, b.high});
        EXPECT_FLOAT_EQ(largest, 1.0f);
    }
}

// The bands hear the channels' average: opposite channels cancel.
TEST(WaveformPictures, BandsAverageTheChannels) {
    TempFolder temp;
    const auto path = temp.path() / "opposed.wav";
    std::vector<float> interleaved;
    for (const float s : sine(440.0f, 4000, 44100.0f)) {
        interleaved.push_back(s);
        interleaved.push_back(-s);
    }
    testing::write_floats(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, interleaved);

    const WaveformPictures pictures = compute_waveform_pictures(path, kWaveformPictureWidth, {});
    ASSERT_TRUE(pictures.peaks && pictures.bands);
    EXPECT_EQ(*pictures.bands, BandList(kWaveformPictureWidth));
    EXPECT_GT(*std::max_element(pictures.peaks->begin(), pictures.peaks->end()), 0.49f);
}

// One read gives what two separate reads give, whichever way the depth is read.
TEST(WaveformPictures, OneReadMatchesSeparateReads) {
    TempFolder temp;
    std::vector<float> samples = sine(300.0f, 30000, 44100.0f);
    const std::vector<float> high = sine(5000.0f, 30000, 44100.0f);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = samples[i] * (i < 15000 ? 1.0f : 0.2f) + high[i] * 0.3f;
    for (const int subtype : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24}) {
        const auto path = temp.path() / ("mix" + std::to_string(subtype) + ".wav");
        testing::write_floats(path, SF_FORMAT_WAV | subtype, 1, 44100, samples);

        const WaveformPictures both = compute_waveform_pictures(path, kWaveformPictureWidth, {});
        EXPECT_EQ(both.peaks, compute_waveform_peaks(path, kWaveformPictureWidth));
        EXPECT_EQ(both.bands, analyze_waveform_bands(path, kWaveformPictureWidth));
        ASSERT_TRUE(both.peaks.has_value());
        // The louder first half shows in the picture.
        EXPECT_GT((*both.peaks)[100], (*both.peaks)[700] * 1.5f);
        // Full scale at 1.0: the 0.5 and 0.15 tones reach about 0.65 together.
        EXPECT_NEAR(*std::max_element(both.peaks->begin(), both.peaks->end()), 0.65f, 0.02f);
    }
}

}  // namespace
}  // namespace velmora
