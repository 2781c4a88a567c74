// Recording audio on the test JACK server: the input stream opens on the
// named device at the server's rate (whatever the settings ask), and the
// take file it streams into holds the device's signal without a gap.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/live/system_audio_devices.h"
#include "app/shell/daw_app.h"
#include "render/sound_file.h"
#include "support/jack_test_client.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"
#include "app/transport/audio_take_commands.h"
#include "app/transport/recording_capture_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using testing::TestSignal;

constexpr std::uint64_t kRecordedFrames = 24000;

struct RecordingRun {
    Result<void> opened = fail("not opened");
    Result<std::string> finished = fail("not finished");
    std::optional<Clip> clip;
    std::optional<testing::SoundFile> sound;
    std::size_t xruns = 0;
};

// One second of the counting signal, recorded from a test client.
RecordingRun record_counting_signal() {
    RecordingRun run;
    testing::TempFolder temp;
    testing::ScopedEnv appdata("APPDATA", temp.path().string());
    testing::ScopedEnv home("HOME", temp.path().string());
    auto microphone = testing::open_test_client("velmora-test-microphone", {.audio_outputs = 2});
    if (!microphone) return run;
    microphone->play(TestSignal::counting());
    DawApp app(DawAppOptions{.audio_devices = make_system_audio_devices({.api = AudioHostApi::Jack})});
    app.project_path = (temp / "song").string();
    app.settings.input_device = microphone->name();
    app.settings.sample_rate = 44100;  // the server runs at 48000
    app.live.record_audio = true;
    arm_recording_capture(app, 0, 2.0f);

    run.opened = open_input_stream(app);
    if (!run.opened) {
        // A server too busy to answer the listing in time fails it the way
        // an overrun spoils a comparison: worth another try.
        run.xruns = std::max<std::size_t>(microphone->xruns(), 1);
        return run;
    }
    EXPECT_TRUE(testing::wait_until([&] { return app.live.audio_take->frames_written() >= kRecordedFrames; }));
    const RecordedMaterial material = take_recorded_material(app);
    app.live.input_stream.reset();
    run.finished = finish_audio_recording(app, material.recording.track, material.recording.start_beat);
    if (!app.project.tracks.empty() && !app.project.tracks[0].clips.empty()) run.clip = app.project.tracks[0].clips.back();
    if (run.clip && run.clip->audio_path) run.sound = testing::read_sound_file(temp / "song" / *run.clip->audio_path);
    run.xruns = microphone->xruns();
    return run;
}

TEST(RecordingOnJack, TheTakeHoldsTheInputSignalWithoutAGapAndBecomesAClip) {
    const RecordingRun run = testing::repeat_while_overrun(record_counting_signal);

    ASSERT_TRUE(run.opened.ok()) << run.opened.error();
    ASSERT_TRUE(run.finished.ok()) << run.finished.error();
    ASSERT_TRUE(run.clip.has_value());
    ASSERT_TRUE(run.sound.has_value());
    const testing::SoundFile& sound = *run.sound;
    EXPECT_EQ(sound.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(sound.sample_rate, 48000);
    ASSERT_EQ(sound.channels, 2);
    ASSERT_GE(sound.frames, static_cast<std::int64_t>(kRecordedFrames));
    EXPECT_EQ(run.clip->name, "Recording");
    EXPECT_EQ(run.clip->start_beats, 2.0f);
    EXPECT_FLOAT_EQ(run.clip->length_beats, static_cast<float>(sound.frames) / 48000.0f * 2.0f);  // 120 bpm
    EXPECT_EQ(fs::path(*run.clip->audio_path).parent_path(), "audio");

    // The first blocks may come before JACK connected the device; from the
    // first frame of the signal on, every frame is the next.
    const auto frames = static_cast<std::size_t>(sound.frames);
    std::size_t start = 0;
    while (start < frames / 2 && sound.samples[2 * start + 1] == 0.0f) ++start;
    ASSERT_LT(start, frames / 2) << "the signal never arrived";
    const auto first = static_cast<std::uint64_t>(std::lround(sound.samples[2 * start] * 65536.0f));
    if (run.xruns > 0) std::cerr << "The server overran on every try; only the first block is compared.\n";
    const std::size_t compared = run.xruns == 0 ? frames : start + 256;
    for (std::size_t n = start; n < compared; ++n) {
        for (std::size_t k = 0; k < 2; ++k) {
            ASSERT_EQ(sound.samples[2 * n + k], testing::counting_sample(first + n - start, k)) << "frame " << n;
        }
    }
}

TEST(RecordingOnJack, WithoutTheServerThereIsNoInputDevice) {
    testing::TempFolder temp;
    testing::ScopedEnv appdata("APPDATA", temp.path().string());
    testing::ScopedEnv home("HOME", temp.path().string());
    const testing::ScopedEnv elsewhere("JACK_DEFAULT_SERVER", "velmora-no-such-server");
    DawApp app(DawAppOptions{.audio_devices = make_system_audio_devices({.api = AudioHostApi::Jack})});
    app.project_path = (temp / "song").string();

    const Result<void> opened = open_input_stream(app);

    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "No input device");
    EXPECT_FALSE(fs::exists(temp / "song/audio"));
}

}  // namespace
}  // namespace velmora
