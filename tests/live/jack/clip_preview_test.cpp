// A clip's preview on the test JACK server (48000 Hz): the file is heard
// sample for sample times the clip's gain under the preview's own client,
// repeats while looping, and its client goes when the preview stops, when
// another preview replaces it and when the project's run-time state is torn
// down.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/live/sound_player.h"
#include "app/shell/daw_app.h"
#include "support/jack_test_client.h"
#include "support/sound_writer.h"
#include "support/temp_folder.h"
#include "app/project_commands/project_teardown_commands.h"
#include "app/transport/clip_preview_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr float kStep = 1.0f / 131072.0f;

// Frame n of the test file: (n + 1) steps on the left, the negative on the
// right; exact in a float, also times 0.5 or 1.5.
float file_sample(std::size_t frame, std::size_t channel) {
    const float value = static_cast<float>(frame + 1) * kStep;
    return channel == 0 ? value : -value;
}

struct Heard {
    std::vector<std::vector<float>> captured;
    std::size_t xruns = 0;
    bool client_was_there = false;
};

// The first captured frame with sound on both channels (they connect one
// after the other).
std::optional<std::size_t> first_heard(const std::vector<std::vector<float>>& captured) {
    for (std::size_t i = 0; i < captured[0].size(); ++i) {
        if (captured[0][i] != 0.0f && captured[1][i] != 0.0f) return i;
    }
    return std::nullopt;
}

class PreviewOnJack : public ::testing::Test {
protected:
    Clip clip_of(std::uint64_t id, std::size_t frames, float gain) {
        const fs::path path = temp / ("preview-" + std::to_string(frames) + ".wav");
        if (!fs::exists(path)) {
            std::vector<float> samples(frames * 2);
            for (std::size_t n = 0; n < frames; ++n) {
                samples[2 * n] = file_sample(n, 0);
                samples[2 * n + 1] = file_sample(n, 1);
            }
            testing::write_floats(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, samples);
        }
        Clip clip;
        clip.id = id;
        clip.is_midi = false;
        clip.audio_path = path.string();
        clip.audio_gain = gain;
        return clip;
    }

    // Starts the clip's preview with a listener connected to it as soon as
    // its client appears, and captures until `frames` frames came in.
    Heard hear_preview(const Clip& clip, std::size_t frames) {
        Heard heard;
        auto listener = testing::open_test_client("velmora-test-listener", {.audio_inputs = 2});
        if (!listener) return heard;
        auto connected = std::async(std::launch::async, [&] { return listener->connect_from(kPreviewClientName); });
        const Result<void> started = start_clip_preview(app, clip);
        EXPECT_TRUE(started.ok()) << started.error();
        const Result<void> listening = connected.get();
        EXPECT_TRUE(listening.ok()) << listening.error();
        heard.client_was_there = listener->client_exists(kPreviewClientName);
        EXPECT_TRUE(listener->wait_for_captured_frames(frames, std::chrono::seconds(10)));
        heard.captured = listener->captured();
        heard.xruns = listener->xruns();
        stop_clip_preview(app);
        return heard;
    }

    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", temp.path().string()};
    testing::ScopedEnv home{"HOME", temp.path().string()};
    DawApp app;
};

// Where each heard frame lies in the file: the captured values must be a
// frame of the file times the gain, exactly, on both channels. An overrun
// may lose or repeat blocks between clients, but never changes a value.
std::vector<std::size_t> heard_file_frames(const Heard& heard, float gain, std::size_t file_frames) {
    std::vector<std::size_t> frames;
    for (std::size_t i = 0; i < heard.captured[0].size(); ++i) {
        const float left = heard.captured[0][i];
        const float right = heard.captured[1][i];
        if (left == 0.0f && right == 0.0f) continue;
        const long index = std::lround(left / gain / kStep) - 1;
        // A channel may connect a block before the other.
        const bool one_channel = left == 0.0f || right == 0.0f;
        if (one_channel) continue;
        EXPECT_TRUE(index >= 0 && static_cast<std::size_t>(index) < file_frames) << "captured frame " << i;
        if (index < 0 || static_cast<std::size_t>(index) >= file_frames) return frames;
        const auto frame = static_cast<std::size_t>(index);
        EXPECT_EQ(left, file_sample(frame, 0) * gain) << "captured frame " << i;
        EXPECT_EQ(right, file_sample(frame, 1) * gain) << "captured frame " << i;
        frames.push_back(frame);
    }
    return frames;
}

TEST_F(PreviewOnJack, TheFileIsHeardOnceTimesTheClipsGain) {
    constexpr std::size_t kFrames = 24000;
    struct Case {
        float gain;
        float heard_gain;
    };
    for (const Case& c : {Case{0.5f, 0.5f}, Case{1.5f, 1.5f}, Case{-1.0f, 0.0f}}) {
        SCOPED_TRACE("gain " + std::to_string(c.gain));
        const Clip clip = clip_of(9, kFrames, c.gain);

        const Heard heard = testing::repeat_while_overrun([&] { return hear_preview(clip, 3 * kFrames); });

        EXPECT_TRUE(heard.client_was_there);
        ASSERT_EQ(heard.captured.size(), 2u);
        const std::optional<std::size_t> first = first_heard(heard.captured);
        if (c.heard_gain == 0.0f) {
            EXPECT_FALSE(first.has_value()) << "a clip of negative gain was heard";
            continue;
        }
        const std::vector<std::size_t> frames = heard_file_frames(heard, c.heard_gain, kFrames);
        ASSERT_FALSE(frames.empty()) << "nothing was heard";
        // Listening may begin a little into the sound; it plays to its end, once.
        EXPECT_LT(frames.front(), 9600u) << "the sound began late or elsewhere";
        EXPECT_EQ(frames.back(), kFrames - 1) << "the sound was cut short";
        EXPECT_TRUE(std::ranges::is_sorted(frames)) << "the sound started again";
        if (heard.xruns > 0) {
            std::cerr << "The server overran on every try (" << heard.xruns
                      << " times on the last); the frames were not compared in order.\n";
            continue;
        }
        ASSERT_EQ(frames.size(), kFrames - frames.front());
        for (std::size_t k = 0; k < frames.size(); ++k) ASSERT_EQ(frames[k], frames.front() + k);
    }
}

TEST_F(PreviewOnJack, ALoopingPreviewRepeatsItsFileUntilStopped) {
    constexpr std::size_t kFrames = 4800;
    app.live.preview_loop = true;
    const Clip clip = clip_of(5, kFrames, 1.0f);

    const Heard heard = testing::repeat_while_overrun([&] { return hear_preview(clip, 48000); });

    ASSERT_EQ(heard.captured.size(), 2u);
    const std::vector<std::size_t> frames = heard_file_frames(heard, 1.0f, kFrames);
    ASSERT_GE(frames.size(), 4 * kFrames) << "too little was heard";
    // Each time the file ends it begins again.
    std::size_t restarts = 0;
    for (std::size_t k = 1; k < frames.size(); ++k) restarts += frames[k] < frames[k - 1] ? 1 : 0;
    EXPECT_GE(restarts, 3u);
    if (heard.xruns > 0) {
        std::cerr << "The server overran on every try (" << heard.xruns
                  << " times on the last); the frames were not compared in order.\n";
        return;
    }
    for (std::size_t k = 1; k < frames.size(); ++k) {
        ASSERT_EQ(frames[k], (frames[k - 1] + 1) % kFrames) << "heard frame " << k;
    }
}

TEST_F(PreviewOnJack, StoppingOrReplacingThePreviewClosesItsClient) {
    auto listener = testing::open_test_client("velmora-test-listener", {});
    ASSERT_TRUE(listener);
    app.live.preview_loop = true;
    const std::string second_name = std::string(kPreviewClientName) + "-01";
    struct Case {
        const char* name;
        std::function<void(DawApp&)> stop;
    };
    const std::vector<Case> cases = {
        {"stop", [](DawApp& a) { stop_clip_preview(a); }},
        {"project torn down", [](DawApp& a) { reset_project_runtime(a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start_clip_preview(app, clip_of(1, 4800, 1.0f)).ok());
        ASSERT_TRUE(listener->client_exists(kPreviewClientName));

        // The first preview stops before the second opens, so the second
        // gets the same client name.
        ASSERT_TRUE(start_clip_preview(app, clip_of(2, 9600, 1.0f)).ok());
        EXPECT_EQ(app.live.preview_clip_id, std::optional<std::uint64_t>(2));
        EXPECT_TRUE(listener->client_exists(kPreviewClientName));
        EXPECT_FALSE(listener->client_exists(second_name));

        c.stop(app);
        EXPECT_FALSE(listener->client_exists(kPreviewClientName));
        EXPECT_EQ(app.live.preview_player, nullptr);
        EXPECT_FALSE(app.live.preview_clip_id.has_value());
    }
}

}  // namespace
}  // namespace velmora
