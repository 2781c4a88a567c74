// The start-up sound and the device lists of the settings page, on the test
// JACK server: the window's application plays the built-in sound on the
// default device under its own client, sample for sample, and closes that
// stream when done; a headless application or the setting off plays nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "app/live/sound_player.h"
#include "app/live/startup_sound_wav.h"
#include "app/live/system_audio_devices.h"
#include "app/media/audio_decode.h"
#include "app/model/json_codec.h"
#include "app/project/settings_file.h"
#include "app/shell/daw_app.h"
#include "support/jack_test_client.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"
#include "app/transport/device_list_commands.h"
#include "app/transport/startup_sound_commands.h"

namespace velmora {
namespace {

using testing::JackTestClient;
using testing::JackTestPorts;

struct Heard {
    std::size_t first = 0;   // the first captured frame with sound on both channels
    std::ptrdiff_t shift = 0;  // captured[i] = sound[i - shift]
};

// Where the sound begins in what was captured. The two channels connect one
// after the other, so a block may carry only the first; the shift is found
// from the first frame heard on both.
std::optional<Heard> find_sound(const std::vector<std::vector<float>>& captured, const DecodedAudio& sound) {
    const std::size_t frames = sound.samples.size() / 2;
    for (std::size_t i = 0; i < captured[0].size(); ++i) {
        if (captured[0][i] == 0.0f || captured[1][i] == 0.0f) continue;
        for (std::size_t j = 0; j < frames; ++j) {
            if (sound.samples[2 * j] == captured[0][i] && sound.samples[2 * j + 1] == captured[1][i]) {
                return Heard{i, static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(j)};
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The first frames that are not silent, for a failure's message.
std::vector<std::pair<float, float>> first_heard(const std::vector<std::vector<float>>& captured) {
    std::vector<std::pair<float, float>> frames;
    for (std::size_t i = 0; i < captured[0].size() && frames.size() < 8; ++i) {
        if (!frames.empty() || captured[0][i] != 0.0f || captured[1][i] != 0.0f) {
            frames.emplace_back(captured[0][i], captured[1][i]);
        }
    }
    return frames;
}

class StartupSoundOnJack : public ::testing::Test {
protected:
    void write_settings(bool play_startup_sound) {
        SettingsState settings;
        settings.play_startup_sound = play_startup_sound;
        testing::write_text(temp / kSettingsFolderName / kSettingsFileName, json::to_json(settings));
    }

    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", temp.path().string()};
    testing::ScopedEnv home{"HOME", temp.path().string()};
};

// What a listener heard of one start-up sound of the window's application.
struct StartupRun {
    std::vector<std::vector<float>> captured;
    std::size_t xruns = 0;
    std::string status;
    std::vector<std::string> left_connections;   // of the sound's first port
    std::vector<std::string> right_connections;  // and of its second
    bool closed_when_done = false;               // the stream closed itself, and its client went
};

StartupRun hear_startup_sound() {
    StartupRun run;
    auto listener = testing::open_test_client("velmora-test-listener", {.audio_inputs = 2});
    if (!listener) return run;
    // Listening in from the moment the sound's client appears.
    auto connected = std::async(std::launch::async, [&] { return listener->connect_from(kStartupClientName); });
    DawApp app(DawAppOptions{.with_window = true});
    run.status = app.status_text;
    const Result<void> listening = connected.get();
    EXPECT_TRUE(listening.ok()) << listening.error();
    const std::string startup(kStartupClientName);
    run.left_connections = listener->connections_of(startup + ":outport 0");
    run.right_connections = listener->connections_of(startup + ":outport 1");
    const auto* player = dynamic_cast<const SoundPlayer*>(app.live.startup_sound.get());
    run.closed_when_done = player != nullptr &&
                           testing::wait_until([&] { return player->finished(); }, std::chrono::seconds(6)) &&
                           !listener->client_exists(kStartupClientName);
    run.captured = listener->captured();
    run.xruns = listener->xruns();
    return run;
}

TEST_F(StartupSoundOnJack, TheWindowsApplicationPlaysTheWholeSoundOnTheDefaultDeviceThenClosesItsStream) {
    write_settings(true);
    const Result<DecodedAudio> sound = decode_audio_bytes(startup_sound_wav());
    ASSERT_TRUE(sound.ok());

    const StartupRun run = testing::repeat_while_overrun(hear_startup_sound);

    EXPECT_EQ(run.status, "Ready");
    // JACK's default device is the server's own playback.
    EXPECT_THAT(run.left_connections, ::testing::Contains("system:playback_1"));
    EXPECT_THAT(run.right_connections, ::testing::Contains("system:playback_2"));
    EXPECT_TRUE(run.closed_when_done);
    ASSERT_EQ(run.captured.size(), 2u);
    const std::vector<std::vector<float>>& captured = run.captured;
    const std::optional<Heard> heard = find_sound(captured, *sound);
    ASSERT_TRUE(heard.has_value()) << "the sound was not heard in " << captured[0].size() << " frames: "
                                   << ::testing::PrintToString(first_heard(captured));
    if (run.xruns > 0) {
        std::cerr << "The server overran on every try; the sound was heard but not compared.\n";
        return;
    }
    const std::ptrdiff_t shift = heard->shift;
    const auto frames = static_cast<std::ptrdiff_t>(sound->samples.size() / 2);
    // Listening may begin a few blocks into the sound.
    const auto first = static_cast<std::ptrdiff_t>(heard->first);
    EXPECT_LT(first - shift, 9600) << "the first heard frame came late";
    ASSERT_GE(static_cast<std::ptrdiff_t>(captured[0].size()), shift + frames) << "the sound was cut short";
    for (std::ptrdiff_t i = first; i < shift + frames; ++i) {
        for (std::size_t c = 0; c < 2; ++c) {
            ASSERT_EQ(captured[c][i], sound->samples[2 * (i - shift) + c]) << "frame " << i - shift;
        }
    }
    // Only silence followed it.
    for (auto i = static_cast<std::size_t>(shift + frames); i < captured[0].size(); ++i) {
        ASSERT_EQ(captured[0][i], 0.0f);
        ASSERT_EQ(captured[1][i], 0.0f);
    }
}

TEST_F(StartupSoundOnJack, NothingPlaysWithTheSettingOffOrWithoutAWindow) {
    auto listener = testing::open_test_client("velmora-test-listener", {});
    ASSERT_TRUE(listener);
    struct Case {
        const char* name;
        bool setting;
        bool with_window;
    };
    for (const Case& c : {Case{"setting off", false, true}, Case{"headless", true, false}}) {
        SCOPED_TRACE(c.name);
        write_settings(c.setting);
        DawApp app(DawAppOptions{.with_window = c.with_window});
        EXPECT_EQ(app.live.startup_sound, nullptr);
        EXPECT_EQ(app.status_text, "Ready");
        EXPECT_FALSE(listener->client_exists(kStartupClientName));
    }
}

TEST_F(StartupSoundOnJack, ANewStartupSoundReplacesTheOneStillPlaying) {
    write_settings(false);
    auto listener = testing::open_test_client("velmora-test-listener", {});
    ASSERT_TRUE(listener);
    DawApp app(DawAppOptions{.with_window = true});
    ASSERT_TRUE(play_startup_sound(app).ok());
    ASSERT_TRUE(listener->client_exists(kStartupClientName));

    ASSERT_TRUE(play_startup_sound(app).ok());

    // The second opened while the first still held the name, so it got the
    // server's next one; the first is gone.
    const std::string second = std::string(kStartupClientName) + "-01";
    EXPECT_FALSE(listener->client_exists(kStartupClientName));
    EXPECT_TRUE(listener->client_exists(second));
    app.live.startup_sound.reset();
    EXPECT_FALSE(listener->client_exists(second));
}

TEST_F(StartupSoundOnJack, WithoutAnOutputDeviceTheStatusTellsWhy) {
    write_settings(true);
    const testing::ScopedEnv elsewhere("JACK_DEFAULT_SERVER", "velmora-no-such-server");

    DawApp app(DawAppOptions{.with_window = true, .audio_devices = make_system_audio_devices({.api = AudioHostApi::Jack})});

    EXPECT_EQ(app.status_text, "Startup sound failed: No output device");
    EXPECT_EQ(app.live.startup_sound, nullptr);
    EXPECT_EQ(output_device_names(app), std::vector<std::string>{"Default"});
    EXPECT_EQ(input_device_names(app), std::vector<std::string>{"Default"});
}

TEST_F(StartupSoundOnJack, TheSettingsPageListsTheDevicesByName) {
    write_settings(false);
    auto speaker = testing::open_test_client("velmora-test-speaker", {.audio_inputs = 2});
    auto microphone = testing::open_test_client("velmora-test-microphone", {.audio_outputs = 2});
    ASSERT_TRUE(speaker && microphone);
    DawApp app;

    EXPECT_EQ(output_device_names(app), (std::vector<std::string>{"system", speaker->name()}));
    EXPECT_EQ(input_device_names(app), (std::vector<std::string>{"system", microphone->name()}));
}

}  // namespace
}  // namespace velmora
