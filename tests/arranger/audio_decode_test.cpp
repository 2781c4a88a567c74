/*
 * Checks how audio files become interleaved float samples with a channel count and a sample rate.
 * The decoding tests write their input into a temporary folder, mostly through libsndfile and
 * otherwise as raw bytes, then decode it and compare. Two entry points are exercised:
 * decode_audio_file, whose result is tested for presence, and load_audio_file, which gives a null
 * pointer on failure. The expected scale depends on the route: 16-bit data in a .wav file is
 * divided by 32767, while FLAC, or WAV data under another extension, is divided by 32768.
 */
#include "app/arranger/audio_decode.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::TempFolder;

// Writes an audio file with libsndfile; `write` gets the open handle.
template <class Write>
void write_audio(const std::filesystem::path& path, int format, int channels, int rate, Write write) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed ASSERT returns from this helper only, so the calling test carries on with no file
    // written.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    write(file);
    // Closing completes the file, so it has to happen before a test decodes it. A failed ASSERT
    // inside the callback leaves only the callback, and the handle is still closed.
    sf_close(file);
}

void write_shorts(const std::filesystem::path& path, int format, int channels, int rate, std::vector<short> samples) {
    write_audio(path, format, channels, rate, [&](SNDFILE* file) {
        // sf_write_short counts single items, not frames, so the vector size must be a multiple of
        // the channel count: six shorts in stereo are three frames.
        ASSERT_EQ(sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size())),
                  static_cast<sf_count_t>(samples.size()));
    });
}

// For integer formats libsndfile scales floats so that 1.0 is full scale; for float formats the
// values are stored as given.
void write_floats(const std::filesystem::path& path, int format, int channels, int rate, std::vector<float> samples) {
    write_audio(path, format, channels, rate, [&](SNDFILE* file) {
        ASSERT_EQ(sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size())),
                  static_cast<sf_count_t>(samples.size()));
    });
}

void expect_samples_near(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance) {
    // Stops here on a size mismatch, since the loop indexes both vectors by the size of the first.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "sample " << i;
}

TEST(WavPathTest, ExtensionIsWavIgnoringAsciiCase) {
    struct Case {
        const char* path;
        bool wav;
    };
    // Only the last dot of the last path component counts, so clip.wav.flac and clip.wav/inner are
    // not WAV paths. A name that is nothing but .wav has no extension.
    const Case cases[] = {
        {"clip.wav", true},        {"clip.WAV", true},       {"clip.WaV", true},   {"dir/a.b.wav", true},
        {".wav", false},           {"dir/.wav", false},      {"clip.wave", false}, {"wav", false},
        {"clip.wav.flac", false},  {"clip.wav/inner", false}, {"clip.", false},     {"clip.mp3", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_wav_path(c.path), c.wav) << c.path;
}

TEST(AudioDecodeTest, SixteenBitWavKeepsRateChannelsAndScalesBy32767) {
    TempFolder folder;
    const auto path = folder / "stereo.wav";
    // The tolerance of 1e-7 tells the two scales apart: 16384 / 32767 is about 0.500015, while a
    // divisor of 32768 would give exactly 0.5.
    write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, {32767, -32768, 16384, 0, -1, 1});

    const auto audio = decode_audio_file(path);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_EQ(audio->sample_rate, 44100u);
    // Interleaved, not clamped: -32768 lands just below -1.
    expect_samples_near(audio->samples,
                        {1.0f, -32768.0f / 32767.0f, 16384.0f / 32767.0f, 0.0f, -1.0f / 32767.0f, 1.0f / 32767.0f},
                        1e-7f);
}

TEST(AudioDecodeTest, EightAndTwentyFourBitWavsReachFullScale) {
    TempFolder folder;
    struct Case {
        const char* name;
        int subtype;
    };
    for (const Case c : {Case{"u8.wav", SF_FORMAT_PCM_U8}, Case{"s24.wav", SF_FORMAT_PCM_24},
                         Case{"s32.wav", SF_FORMAT_PCM_32}}) {
        SCOPED_TRACE(c.name);
        write_floats(folder / c.name, SF_FORMAT_WAV | c.subtype, 1, 22050, {0.5f, -0.5f, 0.0f});
        const auto audio = decode_audio_file(folder / c.name);
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->channels, 1);
        EXPECT_EQ(audio->sample_rate, 22050u);
        // One 8-bit step is 1/128, about 0.008, so 0.01 allows for the coarsest format. Eight-bit
        // WAV samples are unsigned with silence at 128, so the 0.0 also checks that this offset is
        // removed.
        expect_samples_near(audio->samples, {0.5f, -0.5f, 0.0f}, 0.01f);
    }
}

TEST(AudioDecodeTest, FloatWavSamplesAreKeptUnchanged) {
    TempFolder folder;
    const auto path = folder / "float.wav";
    // Four samples in four channels make one frame. 1.5 and -2.0 lie outside the range -1 to 1, so
    // any clamping would show.
    const std::vector<float> samples{1.5f, -2.0f, 0.123456f, -0.25f};
    write_floats(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, 96000, samples);
    const auto audio = decode_audio_file(path);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->channels, 4);
    EXPECT_EQ(audio->sample_rate, 96000u);
    EXPECT_EQ(audio->samples, samples);
}

TEST(AudioDecodeTest, FlacDecodesWithFullScaleAtOne) {
    TempFolder folder;
    const auto path = folder / "tone.flac";
    write_shorts(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, {16384, -16384, 32767, -32768, 0, 8192});
    const auto audio = load_audio_file(path);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_EQ(audio->sample_rate, 48000u);
    // Here -32768 becomes exactly -1 and 32767 stays just below 1; in a 16-bit .wav file 32767 is
    // the value that lands exactly on 1.
    expect_samples_near(audio->samples, {0.5f, -0.5f, 32767.0f / 32768.0f, -1.0f, 0.0f, 0.25f}, 1e-7f);
}

TEST(AudioDecodeTest, OggVorbisDecodesByContent) {
    TempFolder folder;
    const auto path = folder / "tone.ogg";
    std::vector<float> samples(2 * 4800);
    // 4800 frames at 48000 Hz are a tenth of a second, or 44 full cycles of 440 Hz, so the peak of
    // 0.5 is reached many times.
    for (std::size_t f = 0; f < 4800; ++f) {
        samples[2 * f] = samples[2 * f + 1] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * f / 48000.0f);
    }
    write_floats(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, samples);
    const auto audio = load_audio_file(path);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_EQ(audio->sample_rate, 48000u);
    // The size counts both channels, so this allows 1024 frames more or less than the 4800
    // written.
    EXPECT_NEAR(static_cast<double>(audio->samples.size()), samples.size(), 2.0 * 1024);
    float largest = 0.0f;
    for (float x : audio->samples) largest = std::max(largest, std::fabs(x));
    // Vorbis is lossy, so the peak is compared instead of single samples.
    EXPECT_NEAR(largest, 0.5f, 0.05f);
}

TEST(AudioDecodeTest, WavDataUnderAnotherExtensionGoesThroughTheGeneralDecoder) {
    TempFolder folder;
    const auto path = folder / "clip.audio";
    write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, {16384, -32768});
    const auto audio = decode_audio_file(path);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->sample_rate, 8000u);
    expect_samples_near(audio->samples, {0.5f, -1.0f}, 1e-7f);
}

TEST(AudioDecodeTest, AnEmptyWavDecodesToNoSamples) {
    TempFolder folder;
    const auto path = folder / "empty.wav";
    write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, {});
    const auto audio = load_audio_file(path);
    ASSERT_NE(audio, nullptr);
    // No samples is a success with an empty vector, distinct from the null result of a failed
    // load.
    EXPECT_TRUE(audio->samples.empty());
    EXPECT_EQ(audio->channels, 2);
}

TEST(AudioDecodeTest, FilesThatCannotBeDecodedGiveNone) {
    TempFolder folder;
    testing::write_text(folder / "notes.txt", "just some text, no audio here\n");
    testing::write_text(folder / "fake.wav", "RIFF....WAVEfmt garbage");
    // The container follows the format argument, not the file name, so this is a valid FLAC stream
    // under a .wav name. It is refused: a .wav name does not fall back to decoding by content.
    write_shorts(folder / "flac-inside.wav", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, {1, 2, 3});
    // A proper WAV container, but with mu-law samples instead of PCM or float.
    write_shorts(folder / "mulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000, {1, 2, 3});
    write_shorts(folder / "sound.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 44100, {1, 2, 3});
    // A directory whose name passes the extension check.
    std::filesystem::create_directories(folder / "folder.wav");

    for (const char* name :
         {"missing.wav", "missing.flac", "notes.txt", "fake.wav", "flac-inside.wav", "mulaw.wav", "sound.aiff",
          "folder.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decode_audio_file(folder / name));
        EXPECT_EQ(load_audio_file(folder / name), nullptr);
    }
}

TEST(AudioDecodeTest, ATruncatedWavKeepsTheFramesThatArePresent) {
    TempFolder folder;
    const auto path = folder / "cut.wav";
    // 1000 mono 16-bit samples take 2000 bytes, so cutting 1000 bytes leaves 500 samples.
    write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, std::vector<short>(1000, 16384));
    // Drop half of the data while the header still promises all of it.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1000);
    const auto audio = decode_audio_file(path);
    ASSERT_TRUE(audio);
    ASSERT_EQ(audio->samples.size(), 500u);
    EXPECT_NEAR(audio->samples.back(), 16384.0f / 32767.0f, 1e-7f);
}

// A PCM WAV header with the given rate and no data.
std::string wav_header(std::uint32_t rate, std::uint16_t channels) {
    std::string bytes;
    auto u32 = [&](std::uint32_t v) {
        // Lowest byte first, as WAV requires: 44100 is 0xAC44 and is written as 44 AC 00 00.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    bytes += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data chunk header make 36. Adding sample data would mean raising both this and the data
    // size.
    u32(36);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    // Bytes per second at two bytes a sample: 44100 Hz mono gives 88200.
    u32(rate * channels * 2);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    bytes += "data";
    u32(0);
    return bytes;
}

TEST(AudioDecodeTest, LoadRefusesASampleRateOfZero) {
    TempFolder folder;
    testing::write_text(folder / "zero-rate.wav", wav_header(0, 1));
    EXPECT_EQ(load_audio_file(folder / "zero-rate.wav"), nullptr);

    // The same header with a real rate loads, so the rate is what was refused.
    testing::write_text(folder / "good.wav", wav_header(44100, 1));
    const auto good = load_audio_file(folder / "good.wav");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->sample_rate, 44100u);
}

}  // namespace
}  // namespace velmora
