// The built-in start-up sound: the WAV the build synthesises has the shape
// the program promises, and it plays at its own pitch on devices that run
// at another rate or with one channel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/live/sound_player.h"
#include "app/live/startup_sound_wav.h"
#include "app/media/audio_decode.h"
#include "support/fake_audio_devices.h"
#include "support/wait_until.h"

namespace velmora {
namespace {

using testing::FakeAudioDevices;

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::string tag_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(bytes.data() + at), 4);
}

DecodedAudio startup_sound() {
    Result<DecodedAudio> sound = decode_audio_bytes(startup_sound_wav());
    EXPECT_TRUE(sound.ok()) << sound.error();
    return sound ? *sound : DecodedAudio{};
}

// The largest magnitude over both channels of frames [from, to).
float peak_between(const DecodedAudio& sound, std::size_t from, std::size_t to) {
    float peak = 0.0f;
    for (std::size_t i = 2 * from; i < 2 * to && i < sound.samples.size(); ++i) {
        peak = std::max(peak, std::fabs(sound.samples[i]));
    }
    return peak;
}

TEST(StartupSoundWav, IsAStereo48kFloatWaveOfTheRightChunks) {
    const std::span<const std::uint8_t> bytes = startup_sound_wav();
    ASSERT_GE(bytes.size(), 80u);
    EXPECT_EQ(tag_at(bytes, 0), "RIFF");
    EXPECT_EQ(u32_at(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(tag_at(bytes, 8), "WAVE");
    EXPECT_EQ(tag_at(bytes, 12), "JUNK");
    EXPECT_EQ(u32_at(bytes, 16), 28u);
    EXPECT_EQ(tag_at(bytes, 48), "fmt ");
    EXPECT_EQ(u32_at(bytes, 52), 16u);
    EXPECT_EQ(u16_at(bytes, 56), 3u);  // IEEE float
    EXPECT_EQ(u16_at(bytes, 58), 2u);
    EXPECT_EQ(u32_at(bytes, 60), 48000u);
    EXPECT_EQ(u32_at(bytes, 64), 384000u);
    EXPECT_EQ(u16_at(bytes, 68), 8u);
    EXPECT_EQ(u16_at(bytes, 70), 32u);
    EXPECT_EQ(tag_at(bytes, 72), "data");
    EXPECT_EQ(u32_at(bytes, 76), 82285u * 8u);

    const DecodedAudio sound = startup_sound();
    EXPECT_EQ(sound.channels, 2u);
    EXPECT_EQ(sound.sample_rate, 48000u);
    EXPECT_EQ(sound.samples.size(), 2u * 82285u);
}

// Its level over time, in 50 ms windows: soft for 0.2 s, louder up to the
// peak of 0.507 until about 1.25 s, then falling steadily below 0.01.
TEST(StartupSoundWav, HasTheLevelShapeOfTheSound) {
    const DecodedAudio sound = startup_sound();
    const std::size_t frames = sound.samples.size() / 2;
    ASSERT_EQ(frames, 82285u);
    constexpr std::size_t kWindow = 2400;
    EXPECT_NEAR(peak_between(sound, 0, frames), 0.507f, 1e-4f);
    float previous = 1.0f;
    for (std::size_t from = 0; from < frames; from += kWindow) {
        const float peak = peak_between(sound, from, from + kWindow);
        const double t = static_cast<double>(from) / 48000.0;
        SCOPED_TRACE("window at " + std::to_string(t) + " s");
        if (from + kWindow <= 9600) {
            EXPECT_GE(peak, 0.14f);
            EXPECT_LE(peak, 0.23f);
        } else if (from >= 9600 && from + kWindow <= 60000) {
            EXPECT_GE(peak, 0.17f);
            EXPECT_LE(peak, 0.51f);
        } else if (from >= 60000) {
            EXPECT_LE(peak, previous + 1e-3f);
        }
        previous = peak;
    }
    EXPECT_LT(previous, 0.01f);
    float largest_difference = 0.0f;
    for (std::size_t n = 0; n < frames; ++n) {
        largest_difference = std::max(largest_difference, std::fabs(sound.samples[2 * n] - sound.samples[2 * n + 1]));
    }
    EXPECT_GT(largest_difference, 0.0f);
    EXPECT_LE(largest_difference, 0.23f);
}

// Frames the stream played until the first block that was all silence.
std::vector<float> play_until_silent(testing::FakeStream& stream) {
    std::vector<float> played;
    for (int block = 0; block < 1000; ++block) {
        const std::vector<std::uint8_t> bytes = stream.pull_block();
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), bytes.size());
        if (std::ranges::all_of(samples, [](float x) { return x == 0.0f; })) break;
        played.insert(played.end(), samples.begin(), samples.end());
    }
    return played;
}

// The sound keeps its length (its pitch) on a device of another rate, and a
// one-channel device hears both channels.
TEST(SoundPlayer, PlaysAtItsOwnPitchOnTheDevicesRateAndChannels) {
    const DecodedAudio sound = startup_sound();
    struct Case {
        std::uint32_t rate;
        std::uint32_t channels;
        std::size_t frames;  // 1.714 s at the rate
    };
    for (const Case& c : {Case{48000, 2, 82285}, Case{44100, 2, 75600}, Case{48000, 1, 82285}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        FakeAudioDevices devices;
        devices.devices = {testing::fake_device("speaker", DeviceSampleFormat::Float32, c.channels, c.rate)};

        Result<std::unique_ptr<SoundPlayer>> player = SoundPlayer::play(devices, sound, kStartupClientName);

        ASSERT_TRUE(player.ok()) << player.error();
        ASSERT_EQ(devices.streams.size(), 1u);
        testing::FakeStream& stream = *devices.streams[0];
        EXPECT_EQ(stream.request.client_name, "Velmora Startup");
        EXPECT_EQ(stream.request.format, DeviceSampleFormat::Float32);
        EXPECT_EQ(stream.request.sample_rate, c.rate);
        ASSERT_EQ(stream.request.channels, c.channels);
        const std::vector<float> played = play_until_silent(stream);
        // Up to the silent tail of the last block.
        EXPECT_NEAR(static_cast<double>(played.size() / c.channels), static_cast<double>(c.frames),
                    static_cast<double>(stream.request.frames));
        if (c.channels == 1) {
            for (std::size_t n = 0; n < 4800; ++n) {
                ASSERT_FLOAT_EQ(played[n], (sound.samples[2 * n] + sound.samples[2 * n + 1]) / 2.0f);
            }
        }
        // The silent block ended it: the stream closes by itself.
        EXPECT_TRUE(testing::wait_until([&] { return (*player)->finished(); }));
        EXPECT_TRUE(stream.closed);
    }
}

TEST(SoundPlayer, FailsWithTheDeviceLayersText) {
    FakeAudioDevices devices;
    Result<std::unique_ptr<SoundPlayer>> player = SoundPlayer::play(devices, startup_sound(), kStartupClientName);
    ASSERT_FALSE(player.ok());
    EXPECT_EQ(player.error(), "No output device");
    EXPECT_TRUE(devices.streams.empty());
}

}  // namespace
}  // namespace velmora
