// A clip's preview on a device layer whose blocks the test pulls: the sound
// is ready when the stream starts, fits the device's rate and channels, and
// a failed start leaves no preview running, in the order of its steps.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/file_io.h"
#include "app/live/sound_player.h"
#include "app/shell/daw_app.h"
#include "support/fake_audio_devices.h"
#include "support/sound_writer.h"
#include "support/temp_folder.h"
#include "app/transport/clip_preview_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::FakeAudioDevices;
using testing::FakeStream;

std::vector<float> pull_floats(FakeStream& stream) {
    const std::vector<std::uint8_t> bytes = stream.pull_block();
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

Clip audio_clip(std::uint64_t id, const fs::path& path, float gain = 1.0f) {
    Clip clip;
    clip.id = id;
    clip.is_midi = false;
    clip.audio_path = path.string();
    clip.audio_gain = gain;
    return clip;
}

class ClipPreviewTest : public ::testing::Test {
protected:
    ClipPreviewTest() {
        devices->devices = {testing::fake_device("speaker", DeviceSampleFormat::Float32, 2, 48000)};
    }

    // A mono float file whose frame n holds (n + 1) / 1024.
    fs::path counting_file(const std::string& name, int rate, int frames) {
        std::vector<float> samples(static_cast<std::size_t>(frames));
        for (int n = 0; n < frames; ++n) samples[static_cast<std::size_t>(n)] = static_cast<float>(n + 1) / 1024.0f;
        const fs::path path = temp / name;
        testing::write_floats(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, rate, samples);
        return path;
    }

    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", temp.path().string()};
    testing::ScopedEnv home{"HOME", temp.path().string()};
    std::shared_ptr<FakeAudioDevices> devices = std::make_shared<FakeAudioDevices>();
    DawApp app{DawAppOptions{.audio_devices = devices}};
};

TEST_F(ClipPreviewTest, MonoFileOfAnotherRateSoundsOnBothChannelsAtItsOwnPitchFromTheFirstBlock) {
    ASSERT_TRUE(start_clip_preview(app, audio_clip(7, counting_file("mono.wav", 24000, 2000))).ok());

    EXPECT_EQ(app.live.preview_clip_id, std::optional<std::uint64_t>(7));
    ASSERT_EQ(devices->streams.size(), 1u);
    FakeStream& stream = *devices->streams[0];
    EXPECT_EQ(stream.request.client_name, kPreviewClientName);
    EXPECT_TRUE(stream.started);
    // The first block already carries the sound: nothing is decoded on the
    // device's thread. Each file frame lasts two stream frames, the one
    // between them halfway.
    const std::vector<float> block = pull_floats(stream);
    ASSERT_EQ(block.size(), 2u * stream.request.frames);
    for (std::size_t n = 0; n < stream.request.frames; ++n) {
        const float expected = (static_cast<float>(n) / 2.0f + 1.0f) / 1024.0f;
        ASSERT_FLOAT_EQ(block[2 * n], expected) << "frame " << n;
        ASSERT_FLOAT_EQ(block[2 * n + 1], expected) << "frame " << n;
    }
}

TEST_F(ClipPreviewTest, RepeatedShortFileWrapsWithinABlockUntilStopped) {
    const fs::path short_file = counting_file("short.wav", 48000, 300);
    app.live.preview_loop = true;
    ASSERT_TRUE(start_clip_preview(app, audio_clip(3, short_file, -2.0f)).ok());
    FakeStream& stream = *devices->streams.at(0);
    // A negative gain previews silently, yet keeps the stream going.
    const std::vector<float> silent = pull_floats(stream);
    EXPECT_TRUE(std::ranges::all_of(silent, [](float x) { return x == 0.0f; }));

    ASSERT_TRUE(start_clip_preview(app, audio_clip(4, short_file)).ok());
    EXPECT_TRUE(stream.closed);
    FakeStream& looping = *devices->streams.at(1);
    std::vector<float> played;
    for (int block = 0; block < 3; ++block) {
        const std::vector<float> samples = pull_floats(looping);
        played.insert(played.end(), samples.begin(), samples.end());
    }
    for (std::size_t n = 0; n < played.size() / 2; ++n) {
        ASSERT_EQ(played[2 * n], static_cast<float>(n % 300 + 1) / 1024.0f) << "frame " << n;
    }

    stop_clip_preview(app);
    EXPECT_TRUE(looping.closed);
    EXPECT_EQ(app.live.preview_player, nullptr);
    EXPECT_FALSE(app.live.preview_clip_id.has_value());
    // Stopping with nothing running changes nothing.
    stop_clip_preview(app);
    EXPECT_FALSE(app.live.preview_clip_id.has_value());
}

TEST_F(ClipPreviewTest, FailuresReportTheFirstFailingStepAndLeaveNoPreview) {
    const fs::path good = counting_file("good.wav", 48000, 4800);
    const fs::path text = temp / "notes.flac";
    ASSERT_TRUE(write_file_atomically(text, std::string_view("not audio")).ok());
    Clip midi = audio_clip(2, good);
    midi.is_midi = true;
    midi.audio_path.reset();
    struct Case {
        const char* name;
        Clip clip;
        bool device;
        std::string error;  // empty: any text
        std::size_t streams_opened;
    };
    const std::vector<Case> cases = {
        {"no file", midi, true, "Clip has no audio file", 0},
        // The file is opened before the device, so without either the file speaks.
        {"missing file", audio_clip(2, temp / "gone.wav"), false, "", 0},
        {"folder", audio_clip(2, temp.path()), true, "", 0},
        {"no device", audio_clip(2, good), false, "No output device", 0},
        {"not audio", audio_clip(2, text), true, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devices->streams.clear();
        devices->devices = {testing::fake_device("speaker", DeviceSampleFormat::Float32, 2, 48000)};
        ASSERT_TRUE(start_clip_preview(app, audio_clip(1, good)).ok());
        const std::shared_ptr<FakeStream> running = devices->streams.at(0);
        if (!c.device) devices->devices.clear();

        const Result<void> started = start_clip_preview(app, c.clip);

        ASSERT_FALSE(started.ok());
        if (!c.error.empty()) {
            EXPECT_EQ(started.error(), c.error);
        }
        EXPECT_TRUE(running->closed);
        EXPECT_EQ(app.live.preview_player, nullptr);
        EXPECT_FALSE(app.live.preview_clip_id.has_value());
        ASSERT_EQ(devices->streams.size(), 1u + c.streams_opened);
        // A stream opened for a file that would not decode never started.
        for (std::size_t s = 1; s < devices->streams.size(); ++s) {
            EXPECT_FALSE(devices->streams[s]->started);
            EXPECT_TRUE(devices->streams[s]->closed);
        }
    }
}

}  // namespace
}  // namespace velmora
