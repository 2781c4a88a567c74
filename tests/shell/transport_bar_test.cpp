// The transport bar's commands and arithmetic: the Play, Stop and Loop
// buttons, the tempo field and the master meter.

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "app/shell/daw_app.h"
#include "app/transport/transport_bar.h"
#include "support/clip_fixtures.h"
#include "support/empty_project.h"
#include "support/fake_audio_devices.h"
#include "support/temp_folder.h"
#include "app/shell/daw_app_commands.h"
#include "app/transport/recording_capture_commands.h"
#include "app/transport/transport_bar_commands.h"

namespace velmora {
namespace {

using testing::audio;
using testing::midi;

// Drives the transport commands on a real DawApp with fake audio devices, and the range and meter
// arithmetic directly. Commands report through app->status_text and change app->live, the project
// tempo or the cursor, so the tests read those after each call. The order of calls matters: loop
// and play are toggles, and the meter's next level is computed from its last one.
Track track_with(std::vector<Clip> clips) {
    Track track;
    track.clips = std::move(clips);
    return track;
}

TEST(SongClipRange, SpansEveryClipOfEveryTrack) {
    using Range = std::optional<std::pair<float, float>>;
    struct Case {
        const char* name;
        std::vector<Track> tracks;
        Range expected;
    };
    // The range runs from the earliest start to the latest end. A clip of 0.1 beats counts as
    // 0.25, so it ends at 2.25. A clip from -4 with length 6 still ends at 2, because only the
    // start is raised to 0, not the end moved with it.
    const std::vector<Case> cases = {
        {"no tracks", {}, std::nullopt},
        {"tracks without clips", {track_with({}), track_with({})}, std::nullopt},
        {"one short clip", {track_with({midi(1, 2.0f, 0.1f)})}, std::pair{2.0f, 2.25f}},
        {"a clip before zero", {track_with({midi(1, -4.0f, 6.0f)})}, std::pair{0.0f, 2.0f}},
        {"across tracks", {track_with({midi(1, 8.0f, 4.0f)}), track_with({audio(2, 3.0f, 2.0f), midi(3, 20.0f, 1.0f)})},
         std::pair{3.0f, 21.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(song_clip_range(c.tracks), c.expected);
    }
}

TEST(MasterMeter, JumpsToAPeakAndFallsByTheFactorPerFrame) {
    float level = 0.0f;
    level = smoothed_meter_level(level, 1.0f);
    EXPECT_EQ(level, 1.0f);
    // Each silent frame keeps 92 percent of the level before it, so the fall is geometric and
    // depends on the number of frames.
    const float expected[] = {0.92f, 0.92f * 0.92f, 0.92f * 0.92f * 0.92f};
    for (float want : expected) {
        level = smoothed_meter_level(level, 0.0f);
        EXPECT_FLOAT_EQ(level, want);
    }
    EXPECT_EQ(smoothed_meter_level(0.5f, 0.7f), 0.7f);
    // A NaN peak acts as silence: 0.5 * 0.92 = 0.46. The meter would otherwise stay NaN, since
    // each level feeds the next.
    EXPECT_FLOAT_EQ(smoothed_meter_level(0.5f, std::numeric_limits<float>::quiet_NaN()), 0.46f);
}

TEST(MasterMeter, ColourBandsAndFill) {
    struct Case {
        float level;
        Rgba8 color;
        float fill;
    };
    // The upper limits belong to the lower band: 0.7 is still green and 0.9 still yellow. Fill is
    // held to 0..1, so 1.7 fills the bar completely and -0.2 leaves it empty.
    const Case cases[] = {
        {0.0f, opaque(90, 210, 120), 0.0f},   {0.7f, opaque(90, 210, 120), 0.7f},
        {0.71f, opaque(250, 200, 80), 0.71f}, {0.9f, opaque(250, 200, 80), 0.9f},
        {0.91f, opaque(255, 90, 64), 0.91f},  {1.7f, opaque(255, 90, 64), 1.0f},
        {-0.2f, opaque(90, 210, 120), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(meter_color(c.level), c.color);
        EXPECT_EQ(meter_fill(c.level), c.fill);
    }
}

class TransportBar : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the folder and both environment
    // variables are in place before the application starts and outlast it.
    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", temp.path().string()};
    testing::ScopedEnv home{"HOME", temp.path().string()};
    std::shared_ptr<testing::FakeAudioDevices> devices = std::make_shared<testing::FakeAudioDevices>();
    std::unique_ptr<DawApp> app = std::make_unique<DawApp>(DawAppOptions{.audio_devices = devices});
};

TEST_F(TransportBar, LoopSetsTheSongRangeThenClearsIt) {
    toggle_song_loop(*app);
    // The new application's project already has clips, and they span beats 0 to 64.
    EXPECT_EQ(app->status_text, "Loop: song range");
    EXPECT_EQ(app->live.loop_start_beat, 0.0f);
    EXPECT_EQ(app->live.loop_end_beat, 64.0f);

    toggle_song_loop(*app);
    EXPECT_EQ(app->status_text, "Loop: off");
    EXPECT_FALSE(app->live.loop_start_beat || app->live.loop_end_beat);
}

TEST_F(TransportBar, LoopWithOneEndIsReplacedAndWithoutClipsIsKept) {
    // One end alone does not count as a loop, so the toggle sets the song range instead of
    // clearing.
    app->live.loop_start_beat = 5.0f;
    toggle_song_loop(*app);
    EXPECT_EQ(app->live.loop_start_beat, 0.0f);
    EXPECT_EQ(app->live.loop_end_beat, 64.0f);

    // With no clips there is no range to set. The half-set loop is left as it was, and the project
    // is not marked dirty.
    testing::make_project_empty(*app);
    app->live.loop_start_beat.reset();
    app->live.loop_end_beat = 7.0f;
    toggle_song_loop(*app);
    EXPECT_EQ(app->status_text, "Loop: no clips");
    EXPECT_FALSE(app->live.loop_start_beat);
    EXPECT_EQ(app->live.loop_end_beat, 7.0f);
    EXPECT_FALSE(app->dirty);
}

TEST_F(TransportBar, TempoFieldKeepsTheLastFiniteValueAndMarksChanges) {
    const float start = app->project.tempo_bpm;
    struct Case {
        float typed;
        float tempo;
        bool dirty;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The cases run in order on one project. Those expecting the starting tempo come first,
    // because the later ones overwrite it.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), start, false},
        {inf, start, false},
        {-inf, start, false},
        {start, start, false},
        {0.0f, 0.0f, true},
        {-30.0f, -30.0f, true},
        {140.5f, 140.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The dirty flag would otherwise carry over from an earlier case and hide whether this
        // edit set it.
        mark_clean(*app);
        set_tempo_from_field(*app, c.typed);
        EXPECT_EQ(app->project.tempo_bpm, c.tempo);
        EXPECT_EQ(app->dirty, c.dirty);
    }
    EXPECT_TRUE(app->history.undo_stack.empty()) << "a tempo edit takes no undo snapshot";
}

TEST_F(TransportBar, PlayFailureIsReportedAndStopAlwaysStops) {
    app->cursor_beat = 6.0f;
    transport_play_or_pause(*app);
    EXPECT_EQ(app->status_text, "Play failed: No output device");
    EXPECT_FALSE(app->live.playing);

    app->export_dialog.render_job = std::make_shared<RenderJobHandle>();
    // With a device now present, the render job is the only reason left for playback to fail.
    devices->devices = {testing::fake_device("Card", DeviceSampleFormat::Float32)};
    transport_play_or_pause(*app);
    EXPECT_EQ(app->status_text, "Play failed: Cannot start playback while rendering");
    app->export_dialog.render_job.reset();

    // Nothing is playing here, yet stop still reports and moves the cursor from beat 6 back to 0.
    transport_stop(*app);
    EXPECT_EQ(app->status_text, "Stop");
    EXPECT_EQ(app->cursor_beat, 0.0f);
}

TEST_F(TransportBar, PlayThenPauseWithADevice) {
    devices->devices = {testing::fake_device("Card", DeviceSampleFormat::Float32)};
    app->cursor_beat = 4.0f;
    transport_play_or_pause(*app);
    // Asserted, because the second call below pauses only if playback really started; the status
    // text gives the reason if it did not.
    ASSERT_TRUE(app->live.playing) << app->status_text;
    EXPECT_TRUE(app->engine->song_playing.load());
    // Playback starts at the cursor, not at the beginning of the song.
    EXPECT_EQ(current_beat(*app), 4.0f);

    transport_play_or_pause(*app);
    EXPECT_FALSE(app->live.playing);
    EXPECT_EQ(app->status_text, "Paused");
}

TEST_F(TransportBar, MeterReadsTheOutputPeak) {
    app->engine->output_peak.store(0.8f);
    update_master_meter(*app);
    EXPECT_EQ(app->live.master_meter_level, 0.8f);
    // The peak is set back by hand so that the second update sees silence and the level falls from
    // 0.8 to 0.736.
    app->engine->output_peak.store(0.0f);
    update_master_meter(*app);
    EXPECT_FLOAT_EQ(app->live.master_meter_level, 0.8f * 0.92f);
}

}  // namespace
}  // namespace velmora
