/*
 * Checks how audio files turn into interleaved float samples, and which files are refused and with
 * what reason. The tests write small files into a temporary folder, through libsndfile or byte by
 * byte, and read them back. decode_audio_file gives the audio or an error text, while
 * load_audio_file gives a shared object or null and logs the reason. The file name decides the
 * path taken: WAV names go to the project's own reader and other names to the general decoder, so
 * the same bytes can pass under one name and fail under another.
 */
#include "app/media/audio_decode.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/media/audio_duration.h"
#include "app/media/wav_reader.h"
#include "support/hostile_files.h"
#include "support/sound_writer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::TempFolder;

using testing::write_audio;
using testing::write_floats;
using testing::write_shorts;

// The sizes are compared first because the loop uses the same index for both lists. A failed
// ASSERT leaves only this helper, and the calling test goes on. A tolerance of 0 asks for exact
// equality.
void expect_samples_near(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "sample " << i;
}

TEST(WavPathTest, ExtensionIsWavIgnoringAsciiCase) {
    struct Case {
        const char* path;
        bool wav;
    };
    // A name that starts with its only dot, such as ".wav", has no extension, and only the last
    // part of the path counts, so "clip.wav/inner" is not a WAV path.
    const Case cases[] = {
        {"clip.wav", true},        {"clip.WAV", true},       {"clip.WaV", true},   {"dir/a.b.wav", true},
        {".wav", false},           {"dir/.wav", false},      {"clip.wave", false}, {"wav", false},
        {"clip.wav.flac", false},  {"clip.wav/inner", false}, {"clip.", false},     {"clip.mp3", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_wav_path(c.path), c.wav) << c.path;
}

TEST(AudioDecodeTest, SixteenBitWavKeepsRateChannelsAndInterleaving) {
    TempFolder folder;
    const auto path = folder / "stereo.wav";
    // Six values over two channels are three frames, left and right in turn. All six differ, so
    // swapped channels or a lost sample would show.
    write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, {32767, -32768, 16384, 0, -1, 1});

    const auto audio = decode_audio_file(path);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_EQ(audio->sample_rate, 44100u);
    // Dividing a 16-bit value by 32768 is exact in a float, which is why no tolerance is needed.
    expect_samples_near(audio->samples,
                        {32767.0f / 32768.0f, -1.0f, 0.5f, 0.0f, -1.0f / 32768.0f, 1.0f / 32768.0f}, 0.0f);
}

// Every integer depth reaches full scale at 1.0 and the most negative value
// at -1.0; half scale is 0.5. Each row writes its extremes in libsndfile's
// left-justified 32-bit form.
TEST(AudioDecodeTest, WavOfEveryDepthDecodesAtItsTrueLevel) {
    struct Case {
        const char* name;
        int format;
        float largest;  // the top stored value, scaled
    };
    // The largest value falls one step short of 1.0, for example 127 / 128 in 8 bits. In 32 bits
    // the true ratio lies too close to 1 for a float to hold and rounds to 1.0.
    const Case cases[] = {
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 127.0f / 128.0f},
        {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32767.0f / 32768.0f},
        {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 8388607.0f / 8388608.0f},
        {"s32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1.0f},
        // The extensible header, which libsndfile writes for WAVEX.
        {"x24.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 8388607.0f / 8388608.0f},
        {"x16.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 32767.0f / 32768.0f},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Full scale in this form is 2^31, so 1 << 30 is 0.5. libsndfile keeps the top bits for
        // smaller depths: in 16 bits that value is stored as 16384.
        const std::vector<int> written{std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 1 << 30,
                                       -(1 << 30), 0};
        write_audio(folder / c.name, c.format, 1, 22050, [&](SNDFILE* file) {
            // The ASSERT returns from the lambda alone, so a short write is reported here and the
            // test still goes on to decode the file.
            ASSERT_EQ(sf_write_int(file, written.data(), 5), 5);
        });
        const auto audio = decode_audio_file(folder / c.name);
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->channels, 1);
        EXPECT_EQ(audio->sample_rate, 22050u);
        expect_samples_near(audio->samples, {c.largest, -1.0f, 0.5f, -0.5f, 0.0f}, 0.0f);
    }
}

TEST(AudioDecodeTest, FloatWavSamplesAreKeptUnchanged) {
    TempFolder folder;
    // Values beyond 1.0, such as 1.5 and -2.0, must come back as they are: float data is neither
    // clipped nor rescaled. Eight values over four channels make two frames.
    const std::vector<float> samples{1.5f, -2.0f, 0.123456f, -0.25f, 1.0f, 0.5f, -1.0f, 0.0f};
    // libsndfile adds a PEAK chunk between "fmt " and "data", which the
    // reader has to step over.
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT}) {
        SCOPED_TRACE(format);
        const auto path = folder / ("float" + std::to_string(format) + ".wav");
        write_floats(path, format, 4, 96000, samples);
        const auto audio = decode_audio_file(path);
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->channels, 4);
        EXPECT_EQ(audio->sample_rate, 96000u);
        // Compares exactly, as the file stores the same 32-bit floats.
        EXPECT_EQ(audio->samples, samples);
    }
}

TEST(AudioDecodeTest, FlacDecodesWithFullScaleAtOne) {
    TempFolder folder;
    // The same extremes as for WAV, with 1 << 29 added for 0.25, so that six values fill three
    // stereo frames.
    const std::vector<int> written{std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 1 << 30,
                                   -(1 << 30), 0, 1 << 29};
    struct Case {
        const char* name;
        int subtype;
        float largest;
    };
    for (const Case c : {Case{"s16.flac", SF_FORMAT_PCM_16, 32767.0f / 32768.0f},
                         Case{"s24.flac", SF_FORMAT_PCM_24, 8388607.0f / 8388608.0f}}) {
        SCOPED_TRACE(c.name);
        write_audio(folder / c.name, SF_FORMAT_FLAC | c.subtype, 2, 48000, [&](SNDFILE* file) {
            // sf_write_int counts single values, not frames, so three stereo frames are 6.
            ASSERT_EQ(sf_write_int(file, written.data(), 6), 6);
        });
        const auto audio = load_audio_file(folder / c.name);
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->channels, 2);
        EXPECT_EQ(audio->sample_rate, 48000u);
        expect_samples_near(audio->samples, {c.largest, -1.0f, 0.5f, -0.5f, 0.0f, 0.25f}, 1e-7f);
    }
}

// A sine of the given peak, interleaved over two channels.
std::vector<float> stereo_sine(float peak, std::size_t frames, int rate) {
    std::vector<float> samples(2 * frames);
    for (std::size_t f = 0; f < frames; ++f) {
        // Both channels get the same value, so the peak does not depend on which channel a codec
        // treats better.
        samples[2 * f] = samples[2 * f + 1] =
            peak * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 440.0 * static_cast<double>(f) / rate));
    }
    return samples;
}

// Takes absolute values, so a negative peak counts as well. An empty list gives 0.
float peak_of(const std::vector<float>& samples) {
    float largest = 0.0f;
    for (float x : samples) largest = std::max(largest, std::fabs(x));
    return largest;
}

// Lossy formats: the level survives within the codec's precision, the
// length within its padding.
TEST(AudioDecodeTest, OggVorbisAndMp3DecodeByContentAtTheirLevel) {
    struct Case {
        const char* name;
        int format;
    };
    const Case cases[] = {{"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                          {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}};
    TempFolder folder;
    for (const Case& c : cases) {
        for (const float level : {0.5f, 0.95f}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(level));
            // Asks libsndfile whether it can write the format before trying, so a build without
            // the encoder fails with a clear message and not as a decoding error.
            SF_INFO probe{0, 44100, 2, c.format, 0, 0};
            ASSERT_TRUE(sf_format_check(&probe)) << "this libsndfile cannot write " << c.name;
            const auto written = stereo_sine(level, 44100, 44100);
            const auto path = folder / (std::to_string(level) + c.name);
            write_floats(path, c.format, 2, 44100, written);

            const auto audio = load_audio_file(path);
            ASSERT_NE(audio, nullptr);
            EXPECT_EQ(audio->channels, 2);
            EXPECT_EQ(audio->sample_rate, 44100u);
            // Allows 8192 values, which is 4096 frames over two channels, for the padding that
            // codecs add at the start and end.
            EXPECT_NEAR(static_cast<double>(audio->samples.size()), written.size(), 2.0 * 2 * 2048);
            EXPECT_NEAR(peak_of(audio->samples), level, 0.05f);
        }
    }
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
    // A file without samples is still valid audio: it loads with its channel count, unlike a
    // broken file, which gives null.
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->samples.empty());
    EXPECT_EQ(audio->channels, 2);
}

// Each failure says why, and loading the file logs that reason with the
// file's name: whatever plays it stays silent, and a render that comes out
// incomplete must say so.
TEST(AudioDecodeTest, FilesThatCannotBeDecodedGiveTheirReasonAndAWarning) {
    TempFolder folder;
    testing::write_text(folder / "notes.txt", "just some text, no audio here\n");
    // The RIFF and WAVE marks are in place, so the reader gets as far as the "fmt " chunk. There
    // "garb" is taken as the chunk size and just three bytes follow, hence the reason that the
    // header ends early.
    testing::write_text(folder / "fake.wav", "RIFF....WAVEfmt garbage");
    // libsndfile writes the format it is told to, whatever the name says. This puts FLAC data
    // under a WAV name, which the WAV reader turns down by its first bytes.
    write_shorts(folder / "flac-inside.wav", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, {1, 2, 3});
    write_shorts(folder / "mulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000, {1, 2, 3});
    write_shorts(folder / "alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 1, 8000, {1, 2, 3});
    write_shorts(folder / "ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 8000, std::vector<short>(2000, 7));
    write_shorts(folder / "double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 8000, {1, 2, 3});
    write_shorts(folder / "sound.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 44100, {1, 2, 3});
    // Folders with audio names: the name alone would send them to a decoder, and both decoders
    // have to report that they are folders.
    std::filesystem::create_directories(folder / "folder.wav");
    std::filesystem::create_directories(folder / "folder.flac");

    struct Case {
        const char* name;
        std::string reason;  // empty: libsndfile's own text
    };
    const std::string unread_format = "a WAV sample format we do not read";
    const Case cases[] = {
        {"missing.wav", "No such file or directory"},
        {"missing.flac", "No such file or directory"},
        {"notes.txt", ""},
        {"fake.wav", "the WAV header ends early"},
        {"flac-inside.wav", "not a RIFF WAVE file"},
        {"mulaw.wav", unread_format},
        {"alaw.wav", unread_format},
        {"ima.wav", unread_format},
        {"double.wav", unread_format},
        {"sound.aiff", "an audio format we do not read"},
        {"folder.wav", "Is a directory"},
        {"folder.flac", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Decoding directly gives the reason, which the log line of load_audio_file has to repeat
        // word for word below.
        const auto decoded = decode_audio_file(folder / c.name);
        ASSERT_FALSE(decoded);
        if (c.reason.empty()) {
            EXPECT_FALSE(decoded.error().empty());
        } else {
            EXPECT_EQ(decoded.error(), c.reason);
        }
        ::testing::internal::CaptureStderr();
        // The capture starts after the direct decode, so the log holds what loading writes.
        EXPECT_EQ(load_audio_file(folder / c.name), nullptr);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("[warning] Audio file " + (folder / c.name).string() +
                           " could not be decoded and stays silent: " + decoded.error() + "\n"),
                  std::string::npos)
            << log;
    }
}

// A FIFO would block the open until some writer came, and a device never
// ends; neither is opened as audio, and nothing waits.
TEST(AudioDecodeTest, AFifoOrADeviceIsRefusedWithoutWaiting) {
    TempFolder folder;
    testing::make_fifo(folder / "fifo.wav");
    testing::make_fifo(folder / "fifo.flac");
    // Links to a device that delivers zeros without end, so reading to the end of the file would
    // never finish.
    testing::link_to_dev_zero(folder / "zero.wav");
    testing::link_to_dev_zero(folder / "zero.ogg");
    // Runs in a child process with a time limit. A blocked open then shows up as a missing
    // outcome, and the test run itself does not hang.
    const auto outcome = testing::run_in_child_within(folder.path(), [&] {
        for (const char* name : {"fifo.wav", "fifo.flac", "zero.wav", "zero.ogg"}) {
            const std::filesystem::path path = folder / name;
            const auto decoded = decode_audio_file(path);
            // Three entrances are checked for each name: decoding, measuring the duration and
            // opening the WAV reader directly. Any of them could block by itself.
            const bool refused = !decoded && decoded.error() == "not a regular file" &&
                                 !audio_file_duration_secs(path) && !WavReader::open(path);
            if (!refused) {
                // The child reports through its exit status and its error output, so the name and
                // the result are printed for the parent to show.
                std::fprintf(stderr, "%s: %s\n", name, decoded ? "decoded" : decoded.error().c_str());
                return false;
            }
        }
        return true;
    });
    ASSERT_TRUE(outcome.has_value()) << "opening a FIFO blocked";
    EXPECT_TRUE(outcome->exited_with(0)) << outcome->stderr_text;
}

// The name, not the content, picks the WAV reader: FLAC data under a WAV
// name is refused, under any other name it decodes.
TEST(AudioDecodeTest, OnlyWavNamesGoThroughTheWavReader) {
    TempFolder folder;
    write_shorts(folder / "source.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, {16384, -16384});
    // Covers an upper-case WAV name, a name that claims another format and a name without an
    // extension. Only the first is refused.
    for (const char* name : {"take.WAV", "take.mp3", "take"}) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(folder / "source.flac", folder / name);
        const auto audio = decode_audio_file(folder / name);
        EXPECT_EQ(audio.ok(), std::string(name) != "take.WAV");
        if (audio) expect_samples_near(audio->samples, {0.5f, -0.5f}, 0.0f);
    }
}

TEST(AudioDecodeTest, AWavWhoseDataEndsEarlyIsNotDecoded) {
    TempFolder folder;
    const auto path = folder / "cut.wav";
    write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, std::vector<short>(1000, 16384));
    // Drop half of the data while the header still promises all of it.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1000);
    // The WAV reader treats missing data as a failure and does not return the 500 samples that are
    // left.
    EXPECT_FALSE(decode_audio_file(path));

    // Under a name that is not a WAV name the general decoder keeps what is there.
    std::filesystem::copy_file(path, folder / "cut.take");
    const auto general = decode_audio_file(folder / "cut.take");
    ASSERT_TRUE(general);
    EXPECT_EQ(general->samples.size(), 500u);
}

// A PCM WAV header with the given rate and no data.
std::string wav_header(std::uint32_t rate, std::uint16_t channels) {
    // Builds the 44-byte header by hand, so a test can set values that a sound library might
    // refuse to write, such as a rate of 0. Numbers are stored lowest byte first, as RIFF
    // requires.
    std::string bytes;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    bytes += "RIFF";
    // The RIFF size leaves out the first 8 bytes, so a file of 44 bytes with no data stores 36.
    u32(36);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    // Bytes per second, then bytes per frame, at 2 bytes a sample: 44100 mono gives 88200 and 2.
    // They must agree with the rate and channels, so that a refusal can only come from the field
    // under test.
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
