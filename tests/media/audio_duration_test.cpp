// File lengths in seconds and beats, for every format we read.

#include "app/media/audio_duration.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/sound_writer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::TempFolder;

// `frames` frames of a quiet tone, written with libsndfile.
void write_tone(const std::filesystem::path& path, int format, int channels, int rate, std::size_t frames) {
    // One value for each channel of each frame. The sine runs on through the interleaved list, so
    // neighbouring channels differ slightly, which does not matter for measuring length.
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.25f * std::sin(0.05f * static_cast<float>(i));
    testing::write_floats(path, format, channels, rate, samples);
}

// A PCM WAV header with no data of its own but a data chunk that claims
// `data_bytes`.
std::string wav_header(std::uint32_t rate, std::uint16_t channels, std::uint32_t data_bytes) {
    std::string bytes;
    // Appends the lowest n bytes of v, lowest first: n is 4 for sizes and rates and 2 for the
    // short fields.
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    bytes += "RIFF";
    // The RIFF size counts the claimed data too, so the header agrees with itself and just the
    // data is missing from the file.
    put(36 + data_bytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    bytes += "data";
    put(data_bytes, 4);
    return bytes;
}

TEST(AudioDurationTest, EveryFormatHasItsLengthInSecondsAndBeats) {
    struct Case {
        const char* name;
        int format;
        int channels;
        int rate;
        std::size_t frames;
        float seconds;
        float tolerance;  // lossy codecs pad their last block
    };
    // The seconds are frames divided by rate and do not depend on the channel count: 96000 stereo
    // frames at 48000 are 2 seconds. The FLAC, Ogg and MP3 rows cover files that do not have a WAV
    // name.
    const Case cases[] = {
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 96000, 2.0f, 0.0f},
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, 4000, 0.5f, 0.0f},
        {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, 44100, 1.0f, 0.0f},
        {"s32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 22050, 11025, 0.5f, 0.0f},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3, 96000, 48000, 0.5f, 0.0f},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 72000, 1.5f, 0.0f},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 44100, 1.0f, 0.05f},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, 44100, 1.0f, 0.1f},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_tone(folder / c.name, c.format, c.channels, c.rate, c.frames);
        const auto seconds = audio_file_duration_secs(folder / c.name);
        ASSERT_TRUE(seconds);
        // The small extra margin covers float rounding in the rows whose tolerance is 0.
        EXPECT_NEAR(*seconds, c.seconds, c.tolerance + 1e-6f);
        const auto beats = audio_file_beats(folder / c.name, 120.0f);
        ASSERT_TRUE(beats);
        // At 120 beats per minute a second holds two beats, so both the expected value and the
        // tolerance double.
        EXPECT_NEAR(*beats, c.seconds * 2.0f, 2.0f * c.tolerance + 1e-5f);
    }
}

TEST(AudioDurationTest, BeatsTakeATempoBelowOneAsOne) {
    TempFolder folder;
    write_tone(folder / "two.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 96000);
    // The file lasts 2 seconds, and a tempo of 0 is taken as 1 beat per minute, which gives 2 / 60
    // of a beat. A negative tempo ends at the same limit, so the result is never zero or negative
    // here.
    EXPECT_NEAR(*audio_file_beats(folder / "two.wav", 0.0f), 2.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(*audio_file_beats(folder / "two.wav", -50.0f), 2.0f / 60.0f, 1e-6f);
    // A file that cannot be measured has no length in beats either, rather than a length of 0.
    EXPECT_FALSE(audio_file_beats(folder / "missing.wav", 120.0f));
}

TEST(AudioDurationTest, WavDurationComesFromTheHeaderAlone) {
    TempFolder folder;
    // The data chunk claims one second of stereo audio that is not there.
    testing::write_text(folder / "claims.wav", wav_header(44100, 2, 44100 * 4));
    // Four bytes a frame at 44100 frames per second make 176400 bytes, exactly 1 second. Decoding
    // would find no samples, so this value can only come from the sizes in the header.
    EXPECT_EQ(wav_duration_secs(folder / "claims.wav"), std::optional<float>(1.0f));
    EXPECT_EQ(audio_file_duration_secs(folder / "claims.wav"), std::optional<float>(1.0f));
    // Upper-case extensions are WAV paths too.
    std::filesystem::copy_file(folder / "claims.wav", folder / "take.WAV");
    EXPECT_EQ(wav_duration_secs(folder / "take.WAV"), std::optional<float>(1.0f));
}

TEST(AudioDurationTest, UnmeasurableFilesHaveNoDuration) {
    TempFolder folder;
    // With a rate of 0 there is no length to work out, so the result must be empty and not a
    // division by zero.
    testing::write_text(folder / "zero-rate.wav", wav_header(0, 1, 0));
    testing::write_text(folder / "noise.wav", "not a wav file at all");
    testing::write_text(folder / "noise.flac", "not a flac file at all");
    write_tone(folder / "real.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 800);
    // WAV data under another name is measured by decoding, never by the
    // header reader.
    std::filesystem::copy_file(folder / "real.wav", folder / "real.take");

    // Both functions have to agree on each of these. For the two names that are not WAV names,
    // wav_duration_secs already stops at the name.
    for (const char* name : {"zero-rate.wav", "noise.wav", "noise.flac", "missing.wav", "missing.ogg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(wav_duration_secs(folder / name));
        EXPECT_FALSE(audio_file_duration_secs(folder / name));
    }
    EXPECT_FALSE(wav_duration_secs(folder / "real.take"));
    // The copy holds 800 frames at 8000 per second, 0.1 seconds, the same length that its WAV name
    // would give.
    EXPECT_NEAR(*audio_file_duration_secs(folder / "real.take"), 0.1f, 1e-6f);
}

}  // namespace
}  // namespace velmora
