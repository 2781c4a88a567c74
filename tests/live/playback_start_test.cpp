// start_playback against a fake device layer, whose blocks the test pulls on
// its own thread: device choice and refusals, the rate the device really
// runs at, the flags a start arms, and every live instance made with the
// track's stored sound. What a JACK server plays is in live/jack/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "app/live/live_output.h"
#include "app/render/render_job.h"
#include "live/instrument_fixture.h"
#include "support/effect_slots.h"
#include "support/fake_audio_devices.h"
#include "support/fake_stream_output.h"
#include "support/project_fixture.h"
#include "support/signal_measure.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/live_plugins/plugin_state_commands.h"
#include "app/live_plugins/track_instrument_commands.h"
#include "app/transport/live_frame_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_bar_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

using testing::fake_device;
using testing::FakeAudioDevices;
using testing::FakeStream;

constexpr float kTempo = 120.0f;
// Where the note has sounded for a while, in frames from the start at 48 kHz.
constexpr std::size_t kSteady = 16800;

class PlaybackStart : public testing::InstrumentFixture {
protected:
    PlaybackStart() {
        app->live.audio_devices = devices;
        set_song_playing(*app, true);
    }

    // The id of the instance's parameter of that name.
    static std::uint32_t param_id(const SharedPluginInstance& instance, const std::string& name) {
        for (const PluginParamInfo& param : list_shared_plugin_params(instance)) {
            if (param.name == name) return param.id;
        }
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }
    ~PlaybackStart() override { stop_playback(*app); }

    // One track of the test synth holding key 69 (440 Hz) at full velocity
    // from beat 0.5 (frame 12000 at 48 kHz) for 64 beats: a peak of 0.5 at a gain of 0 dB. (Tests turn its "Gain
    // dB", -24..+12 dB, rather than its "Level": the plug-in library's VST3
    // side takes a plug-in's first parameter for a MIDI controller.)
    Track synth_track(const char* plugin) {
        Track track = instrument_track(install(plugin));
        track.clips.push_back(testing::ProjectFixture::midi_clip(1, 0.0f, 64.0f, {new_piano_roll_note(0.5f, 64.0f, 69, 127)}));
        return track;
    }

    void use_synth(const char* plugin = VELMORA_TEST_SYNTH_VST3) {
        use_tracks({synth_track(plugin)});
        app->project.tempo_bpm = kTempo;
    }

    std::shared_ptr<FakeStream> output_stream() const { return testing::open_output_stream(*devices); }

    // `blocks` float blocks of the running stream, channel 0 only.
    std::vector<float> pull_left(std::size_t blocks) { return testing::pull_left_channel(*devices, blocks); }

    // As the Play button does: a stop leaves the arrangement silent.
    Result<void> play() {
        set_song_playing(*app, true);
        return start_playback(*app, true);
    }

    // Playback, sounding the note, on a new stream of the fake layer: a
    // graph client or not.
    void play_on_new_stream(bool graph) {
        app->live.live_output.reset();
        devices->graph_clients = graph;
        devices->streams.clear();
        ASSERT_TRUE(play().ok());
        EXPECT_GT(steady_level(), 0.4f);
    }

    // The note's level where it has sounded for a while (0: silent).
    float steady_level() {
        const std::vector<float> left = pull_left(200);
        if (left.size() < kSteady + 2400) {
            ADD_FAILURE() << "only " << left.size() << " frames played";
            return 0.0f;
        }
        return testing::peak_level(std::span(left).subspan(kSteady, 2400));
    }

    std::shared_ptr<FakeAudioDevices> devices = std::make_shared<FakeAudioDevices>();
};

TEST_F(PlaybackStart, RefusalsLeaveNothingPlayingAndNoStreamOpen) {
    struct Case {
        const char* name;
        std::vector<AudioDeviceInfo> devices;
        bool rendering;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"no device", {}, false, "No output device"},
        {"no usable format", {fake_device("Odd", DeviceSampleFormat::Unsupported)}, false, "Unsupported sample format"},
        {"rendering", {fake_device("Card", DeviceSampleFormat::Float32)}, true, "Cannot start playback while rendering"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devices->devices = c.devices;
        devices->streams.clear();
        app->export_dialog.render_job = c.rendering ? std::make_shared<RenderJobHandle>() : nullptr;

        const Result<void> started = start_playback(*app, true);

        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error(), c.error);
        EXPECT_FALSE(app->live.playing);
        EXPECT_EQ(app->live.output_stream, nullptr);
        EXPECT_EQ(output_stream(), nullptr);
    }
    app->export_dialog.render_job.reset();
}

TEST_F(PlaybackStart, TheNamedDeviceElseTheDefaultOne) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32), fake_device("Desk", DeviceSampleFormat::Float32)};
    use_synth();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Desk", "Desk"}, {"", "Card"}, {"  ", "Card"}, {"Gone", "Card"}, {" Desk", "Card"}};
    for (const auto& [setting, opened] : cases) {
        SCOPED_TRACE("\"" + setting + "\"");
        app->settings.output_device = setting;
        ASSERT_TRUE(start_playback(*app, true).ok());
        ASSERT_NE(output_stream(), nullptr);
        EXPECT_EQ(output_stream()->request.device_name, opened);
        EXPECT_EQ(output_stream()->request.client_name, kOutputClientName);
        stop_playback(*app);
    }
}

// The setting asks for 44100 Hz; the device runs at 48000 only. The engine
// follows the device: the note sounds at its pitch, positions keep their
// beat, and the instrument made earlier for 44100 Hz is made again with the
// sound the user had given it.
TEST_F(PlaybackStart, TheEngineRunsAtTheRateTheDeviceGave) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32, 2, 48000)};
    devices->devices[0].rates = {48000};
    app->settings.sample_rate = 44100;
    use_synth();
    const std::optional<SharedPluginInstance> early = load_track_plugin(*app, 0, 2);
    ASSERT_TRUE(early.has_value());
    set_shared_plugin_param(*early, param_id(*early, "Gain dB"), 0.5);  // the user turned it down to -6 dB
    seek_to_beat(*app, 0.25f);
    EXPECT_EQ(app->engine->playhead_samples.load(), 5512u);

    ASSERT_TRUE(start_playback(*app, false).ok());

    EXPECT_EQ(output_stream()->request.sample_rate, 48000u);
    EXPECT_EQ(engine_sample_rate(*app), 48000u);
    EXPECT_EQ(app->engine->playhead_samples.load(), 5999u);
    ASSERT_TRUE(app->track_runtimes[0].instrument.has_value());
    EXPECT_EQ(app->project.tracks[0].instrument_params.at(1).value, 0.5f);
    const std::vector<float> left = pull_left(200);
    const std::span<const float> steady = std::span(left).subspan(kSteady, 24000);
    EXPECT_NEAR(testing::tone_frequency(steady, 48000.0), 440.0, 0.5);
    EXPECT_NEAR(testing::peak_level(steady), 0.2506f, 0.005f);
}

TEST_F(PlaybackStart, SixteenBitDevicesPlayTheSameNote) {
    devices->devices = {fake_device("Old card", DeviceSampleFormat::Int16, 2, 48000)};
    use_synth();
    ASSERT_TRUE(start_playback(*app, true).ok());
    const std::shared_ptr<FakeStream> stream = output_stream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->request.format, DeviceSampleFormat::Int16);
    std::vector<float> left;
    for (int b = 0; b < 200; ++b) {
        const std::vector<std::uint8_t> bytes = stream->pull_block();
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 4) {
            std::int16_t sample = 0;
            std::memcpy(&sample, &bytes[i], sizeof sample);
            left.push_back(static_cast<float>(sample) / 32768.0f);
        }
    }
    const std::span<const float> steady = std::span(left).subspan(kSteady, 24000);
    EXPECT_NEAR(testing::tone_frequency(steady, 48000.0), 440.0, 0.5);
    EXPECT_NEAR(testing::peak_level(steady), 0.5f, 0.01f);
}

TEST_F(PlaybackStart, FromTheStartArmsTheRestartAndTheFadeFromTheCursorNeither) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32)};
    use_synth();
    for (const bool from_start : {true, false}) {
        SCOPED_TRACE(from_start);
        app->engine->restart_flag = false;
        app->engine->fade_in_flag = false;
        seek_to_beat(*app, 2.0f);
        ASSERT_TRUE(start_playback(*app, from_start).ok());
        EXPECT_EQ(app->engine->restart_flag.load(), from_start);
        EXPECT_EQ(app->engine->fade_in_flag.load(), from_start);
        EXPECT_EQ(app->engine->playhead_samples.load() == 0, from_start);
        EXPECT_TRUE(app->live.playing);
        stop_playback(*app);
    }
}

TEST_F(PlaybackStart, AStartWhilePlayingDoesNothing) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32)};
    use_synth();
    ASSERT_TRUE(start_playback(*app, true).ok());
    const DeviceConnection* stream = app->live.output_stream.get();
    ASSERT_TRUE(start_playback(*app, true).ok());
    EXPECT_EQ(app->live.output_stream.get(), stream);
    EXPECT_EQ(devices->streams.size(), 1u);
}

TEST_F(PlaybackStart, StatusTellsOfMidiInputsAndAnAppliedBuffer) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32)};
    use_synth();
    app->settings.midi_devices.clear();
    app->settings.midi_input.clear();
    ASSERT_TRUE(start_playback(*app, true).ok());
    EXPECT_EQ(app->status_text, "No MIDI input devices configured");
    stop_playback(*app);

    app->live.buffer_change_pending = true;
    ASSERT_TRUE(start_playback(*app, true).ok());
    EXPECT_EQ(app->status_text, "Audio buffer applied");
    EXPECT_FALSE(app->live.buffer_change_pending);
}

// Notes queued while no stream ran (a keyboard played after a reconnect)
// would all sound in the first block.
TEST_F(PlaybackStart, NotesQueuedWhileStoppedAreDropped) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32)};
    use_synth();
    app->track_runtimes[0].state->live_midi.with(
        [](std::vector<MidiEvent>& queue) { queue.assign(40, midi_note_on(0, 60, 100)); });
    ASSERT_TRUE(start_playback(*app, true).ok());
    EXPECT_TRUE(app->track_runtimes[0].state->live_midi.get().empty());
}

// Every instance the start makes plays the track's stored sound: values for
// an instrument without a state and for effects, the state where there is one
// (CLAP included: skipping it would let the next save store defaults).
TEST_F(PlaybackStart, NewInstancesGetTheTracksStoredSound) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32)};
    Track by_values = synth_track(VELMORA_TEST_SYNTH_VST3);
    // Stored by name only, as an older project holds them.
    by_values.instrument_params = {{"Gain dB", std::nullopt, 0.75f}};
    by_values.effects.push_back(testing::effect_slot(install(VELMORA_TEST_GAIN_VST3), {{"Gain", std::nullopt, 0.3f}}));
    use_tracks({by_values, synth_track(VELMORA_TEST_SYNTH_CLAP)});
    // A CLAP state saved from an instance turned down to -6 dB.
    {
        const std::optional<SharedPluginInstance> source = load_track_plugin(*app, 1, 2);
        ASSERT_TRUE(source.has_value());
        set_shared_plugin_param(*source, param_id(*source, "Gain dB"), 0.5);
        std::vector<float> out(256, 0.0f);
        (void)process_shared_instrument(*source, out, 2, {});
        capture_plugin_states(*app);
        retire_live_instance(*app, *app->track_runtimes[1].instrument);
        app->track_runtimes[1].instrument.reset();
    }

    ASSERT_TRUE(start_playback(*app, true).ok());

    const SharedPluginInstance& vst3 = *app->track_runtimes[0].instrument;
    EXPECT_NEAR(*shared_plugin_param_value(vst3, param_id(vst3, "Gain dB")), 0.75, 1e-6);
    ASSERT_EQ(app->track_runtimes[0].effects.size(), 1u);
    ASSERT_TRUE(app->track_runtimes[0].effects[0].has_value());
    const SharedPluginInstance& gain = *app->track_runtimes[0].effects[0];
    EXPECT_NEAR(*shared_plugin_param_value(gain, param_id(gain, "Gain")), 0.3, 1e-6);
    // The CLAP synth tells no values: its sound shows the state.
    const std::vector<float> left = pull_left(100);
    EXPECT_GT(testing::peak_level(left), 0.0f);
    std::vector<float> out(2048, 0.0f);
    const MidiEvent note = midi_note_on_at(0, 69, 127, 0);
    stop_playback(*app);
    ASSERT_EQ(process_shared_instrument(*app->track_runtimes[1].instrument, out, 2, std::span(&note, 1)),
              ProcessStatus::Ok);
    EXPECT_NEAR(testing::peak_level(out), 0.2506f, 0.005f);
}

// A graph client (a JACK client) is the program's place in the graph: it
// opens at the first play and stays, playing silence, until the next; any
// other stream closes at every pause and stop.
TEST_F(PlaybackStart, AGraphClientStaysOpenAndSilentBetweenPlaysAnyOtherStreamCloses) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32)};
    use_synth();
    for (const bool graph : {true, false}) {
        SCOPED_TRACE(graph ? "graph client" : "device stream");
        play_on_new_stream(graph);
        const std::shared_ptr<FakeStream> first = devices->streams.at(0);

        pause_playback(*app);

        EXPECT_EQ(first->closed.load(), !graph);
        if (graph) {
            // Silence, and no engine work: the playhead stays where it paused.
            const std::uint64_t paused_at = app->engine->playhead_samples.load();
            const std::vector<float> left = pull_left(4);
            ASSERT_EQ(left.size(), 4 * first->request.frames);
            EXPECT_EQ(testing::peak_level(left), 0.0f);
            EXPECT_EQ(app->engine->playhead_samples.load(), paused_at);
        }

        ASSERT_TRUE(play().ok());
        EXPECT_EQ(devices->streams.size(), graph ? 1u : 2u);
        EXPECT_GT(steady_level(), 0.4f);

        stop_playback(*app);
        EXPECT_EQ(devices->streams.back()->closed.load(), !graph);
        EXPECT_EQ(app->live.live_output != nullptr, graph);
    }
    devices->graph_clients = false;
}

TEST_F(PlaybackStart, AKeptGraphClientGivesWayWhenAnotherDeviceIsChosen) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32), fake_device("Desk", DeviceSampleFormat::Float32)};
    devices->graph_clients = true;
    use_synth();
    ASSERT_TRUE(play().ok());
    stop_playback(*app);
    app->settings.output_device = "Desk";

    ASSERT_TRUE(play().ok());

    ASSERT_EQ(devices->streams.size(), 2u);
    EXPECT_TRUE(devices->streams[0]->closed);
    EXPECT_EQ(devices->streams[1]->request.device_name, "Desk");
    EXPECT_GT(steady_level(), 0.4f);
}

// The device ends the stream on its own (a JACK server that went away): the
// next frame stops playback, keeps the position, says why, and lets the
// stream go, so the next play opens a new one and sounds.
TEST_F(PlaybackStart, ALostDeviceStopsPlaybackAndTheNextPlayOpensANewStream) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32)};
    use_synth();
    for (const bool graph : {true, false}) {
        SCOPED_TRACE(graph ? "graph client" : "device stream");
        play_on_new_stream(graph);
        app->live.master_meter_level = 0.6f;
        const std::uint64_t position = app->engine->playhead_samples.load();
        devices->streams[0]->lose("the server went away");

        update_live_playback(*app, 1.0);

        EXPECT_FALSE(app->live.playing);
        EXPECT_EQ(app->status_text, "Audio device lost: the server went away");
        EXPECT_EQ(app->engine->playhead_samples.load(), position);
        EXPECT_EQ(app->live.live_output, nullptr);
        EXPECT_TRUE(devices->streams[0]->closed);
        EXPECT_EQ(app->live.master_meter_level, 0.0f);

        ASSERT_TRUE(play().ok());
        ASSERT_EQ(devices->streams.size(), 2u);
        EXPECT_GT(steady_level(), 0.4f);
        stop_playback(*app);
    }
    devices->graph_clients = false;
}

TEST_F(PlaybackStart, AKeptGraphClientLostWhileStoppedGoesQuietly) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32)};
    devices->graph_clients = true;
    use_synth();
    ASSERT_TRUE(play().ok());
    stop_playback(*app);
    app->status_text = "Ready";
    devices->streams[0]->lose("the server went away");

    update_live_playback(*app, 1.0);

    EXPECT_EQ(app->live.live_output, nullptr);
    EXPECT_TRUE(devices->streams[0]->closed);
    EXPECT_EQ(app->status_text, "Ready");
    ASSERT_TRUE(play().ok());
    EXPECT_EQ(devices->streams.size(), 2u);
}

// After a pause or a stop nothing sounds, and the meters say so at once
// instead of holding the last block's levels.
TEST_F(PlaybackStart, PauseAndStopDropTheMetersToSilence) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32)};
    use_synth();
    for (const bool graph : {true, false}) {
        for (const bool pause : {true, false}) {
            SCOPED_TRACE(std::string(graph ? "graph client, " : "device stream, ") + (pause ? "pause" : "stop"));
            play_on_new_stream(graph);
            ASSERT_GT(app->engine->output_peak.load(), 0.4f);
            update_master_meter(*app);
            ASSERT_GT(app->live.master_meter_level, 0.4f);
            {
                auto slots = app->engine->meter_slots.lock();
                ASSERT_FALSE(slots->empty());
                (*slots)[0].pairs[0] = 0.5f;
                (*slots)[0].activity_left = 0.5f;
            }

            if (pause) {
                pause_playback(*app);
            } else {
                stop_playback(*app);
            }

            EXPECT_EQ(app->engine->output_peak.load(), 0.0f);
            EXPECT_EQ(app->live.master_meter_level, 0.0f);
            auto slots = app->engine->meter_slots.lock();
            EXPECT_EQ((*slots)[0].pairs[0], 0.0f);
            EXPECT_EQ((*slots)[0].activity_left, 0.0f);
        }
    }
    devices->graph_clients = false;
}

// A larger buffer asked for by overruns waits for the next start of a device
// stream; a graph client's block length is the graph's, which no stop
// changes, so nothing is said or kept for it.
TEST_F(PlaybackStart, OnlyAStreamAStopReopensTellsOfAPendingLargerBuffer) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32)};
    use_synth();
    for (const bool graph : {true, false}) {
        SCOPED_TRACE(graph ? "graph client" : "device stream");
        app->live.pending_buffer_size.reset();
        play_on_new_stream(graph);
        app->status_text = "Ready";
        app->engine->requested_buffer_frames = 1024;
        app->engine->buffer_increase_requested = true;

        update_live_playback(*app, 1.0);

        EXPECT_FALSE(app->engine->buffer_increase_requested.load());
        if (graph) {
            EXPECT_EQ(app->status_text, "Ready");
            EXPECT_FALSE(app->live.buffer_change_pending);
            EXPECT_FALSE(app->live.pending_buffer_size.has_value());
        } else {
            EXPECT_EQ(app->status_text, "Audio buffer increase pending (stop to apply)");
            EXPECT_TRUE(app->live.buffer_change_pending);
            EXPECT_EQ(app->live.pending_buffer_size, 1024u);
        }
        stop_playback(*app);
        app->live.buffer_change_pending = false;
    }
    devices->graph_clients = false;
}

}  // namespace
}  // namespace velmora
