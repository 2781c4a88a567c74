// Normalising a clip's gain: its file's peak, however stored, lands at -1 dB
// (at most twice the level); files that cannot give a peak leave the gain.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/arranger/clip_gain_normalize.h"
#include "app/core/file_io.h"
#include "support/sound_writer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class NormalizeClipGain : public ::testing::Test {
protected:
    testing::TempFolder temp;

    // A stereo file of a few quiet samples and one at `peak` on the right.
    fs::path file_peaking_at(const std::string& name, int format, float peak) {
        const fs::path path = temp / name;
        std::vector<float> samples(2000, 0.01f);
        samples[1001] = peak;
        testing::write_floats(path, format, 2, 44100, samples);
        return path;
    }
};

TEST_F(NormalizeClipGain, PeakGoesToMinusOneDecibelUpToTwiceTheLevel) {
    const float minus_six_db = std::pow(10.0f, -6.0f / 20.0f);
    struct Case {
        const char* name;
        int format;
        float peak;
        float gain;
    };
    const std::vector<Case> cases = {
        // 16-bit samples hold the peak to 1/32768.
        {"minus6.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, minus_six_db, 0.8912509f / minus_six_db},
        {"half.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.5f, 1.7825018f},
        {"negative.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, -0.5f, 1.7825018f},
        {"quarter.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.25f, 2.0f},
        // Float files may go past full scale: the gain then lowers the level.
        {"loud.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1.5f, 0.8912509f / 1.5f},
        {"tiny.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.02f, 2.0f},
        {"half.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.5f, 1.7825018f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clip clip;
        clip.audio_gain = 0.3f;
        clip.start_beats = 2.0f;

        const Result<void> normalized = normalize_clip_gain(clip, file_peaking_at(c.name, c.format, c.peak));

        ASSERT_TRUE(normalized.ok()) << normalized.error();
        EXPECT_NEAR(clip.audio_gain, c.gain, 1e-3f);
        EXPECT_FLOAT_EQ(clip.start_beats, 2.0f);
    }
}

TEST_F(NormalizeClipGain, FilesWithoutAPeakFailAndKeepTheGain) {
    const fs::path silent = temp / "silent.wav";
    testing::write_shorts(silent, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, std::vector<short>(4800, 0));
    const fs::path empty = temp / "empty.wav";
    testing::write_shorts(empty, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, {});
    const fs::path text = temp / "notes.wav";
    ASSERT_TRUE(write_file_atomically(text, std::string_view("not audio")).ok());
    struct Case {
        fs::path path;
        const char* error;
    };
    const std::vector<Case> cases = {
        {silent, "Clip is silent"},
        {empty, "Clip is silent"},
        {text, "Unsupported audio format"},
        {temp / "missing.wav", "Unsupported audio format"},
        {temp.path(), "Unsupported audio format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        Clip clip;
        clip.audio_gain = 0.7f;

        const Result<void> normalized = normalize_clip_gain(clip, c.path);

        ASSERT_FALSE(normalized.ok());
        EXPECT_EQ(normalized.error(), c.error);
        EXPECT_FLOAT_EQ(clip.audio_gain, 0.7f);
    }
}

}  // namespace
}  // namespace velmora
