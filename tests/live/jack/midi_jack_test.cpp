// MIDI input over a real JACK server: a libjack client plays into Velmora's
// port, and the notes reach the selected track's live queue or the test tone.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "app/live/midi_input.h"
#include "app/live/midi_ports.h"
#include "live/jack/jack_midi_fixture.h"
#include "support/sandboxed_app.h"

namespace velmora {
namespace {

using testing::wait_until;

MidiDeviceConfig keyboard(std::string name, std::string port) {
    MidiDeviceConfig config = default_midi_device_config();
    config.name = std::move(name);
    config.input_port = std::move(port);
    return config;
}

class MidiOverJackTest : public testing::SandboxedApp {
protected:
    // The connections go before the server does.
    ~MidiOverJackTest() override { app.midi_inputs.clear(); }

    void select_track(std::optional<std::size_t> track) {
        app.selected_track = track;
        app.publish_selected_track();
    }
    std::vector<MidiEvent> queued(std::size_t track) { return app.track_runtimes[track].state->live_midi.get(); }
    bool every_queue_empty() {
        return std::all_of(app.track_runtimes.begin(), app.track_runtimes.end(),
                           [](const TrackRuntime& runtime) { return runtime.state->live_midi.get().empty(); });
    }

    testing::JackTestServer server;
    testing::JackMidiKeys keys;
};

TEST_F(MidiOverJackTest, KeysPlayTheSelectedTrackOrElseTheTestTone) {
    ASSERT_GE(app.track_runtimes.size(), 2u);
    app.settings.midi_devices = {keyboard("Keys", keys.source_port())};
    select_track(std::nullopt);
    ASSERT_TRUE(app.connect_midi_inputs().ok());
    ASSERT_EQ(app.midi_inputs.size(), 1u);
    EXPECT_EQ(keys.ports("velmora-midi$").size(), 1u);
    ASSERT_TRUE(keys.wait_for_listener());

    keys.send({0x90, 81, 100});
    EXPECT_TRUE(wait_until([&] { return app.engine->test_tone_on.load() && app.engine->test_tone_freq.load() == 880.0f; }));
    keys.send({0x80, 81, 0});
    EXPECT_TRUE(wait_until([&] { return !app.engine->test_tone_on.load(); }));
    EXPECT_TRUE(every_queue_empty());

    select_track(1);
    keys.send({0x91, 60, 90});
    keys.send({0x91, 0xBC, 90});  // not MIDI data: dropped
    keys.send({0xB1, 74, 127});
    keys.send({0x81, 60, 0});
    ASSERT_TRUE(wait_until([&] { return queued(1).size() >= 3; }));
    EXPECT_EQ(queued(1), (std::vector<MidiEvent>{midi_note_on(1, 60, 90), midi_control_change(1, 74, 127),
                                                 midi_note_off(1, 60, 0)}));
    EXPECT_TRUE(queued(0).empty());

    // Stopping closes the port.
    app.stop_playback();
    EXPECT_TRUE(app.midi_inputs.empty());
    EXPECT_TRUE(keys.ports("velmora-midi$").empty());
}

TEST_F(MidiOverJackTest, ConnectNamesTheSkippedPortsOrFailsWithAllOfThem) {
    MidiDeviceConfig disabled = keyboard("Off", "nowhere:out");
    disabled.enabled = false;
    app.settings.midi_devices = {disabled, keyboard("Keyboard 1", "nowhere:out"), keyboard("", "Default"),
                                 keyboard("Pads", keys.source_port())};
    app.status_text = "Ready";
    ASSERT_TRUE(app.connect_midi_inputs().ok());
    EXPECT_EQ(app.midi_inputs.size(), 1u);
    EXPECT_EQ(app.status_text,
              "Connected 1 MIDI input(s); skipped Keyboard 1 (port not found: nowhere:out), "
              "Default (port not found: Default)");
    // The first enabled entry with a port, whether it opened or not.
    EXPECT_EQ(app.settings.midi_input, "nowhere:out");

    app.settings.midi_devices = {keyboard("A", "nowhere:out"), keyboard("B", "gone:out")};
    const Result<void> none = app.connect_midi_inputs();
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "A (port not found: nowhere:out); B (port not found: gone:out)");
    EXPECT_TRUE(app.midi_inputs.empty());
    EXPECT_TRUE(keys.ports("velmora-midi$").empty());
}

TEST_F(MidiOverJackTest, ReconnectNowReportsEachOutcomeAfresh) {
    app.settings.midi_devices.clear();
    app.settings.midi_input.clear();
    app.reconnect_midi_now();
    EXPECT_EQ(app.status_text, "MIDI reconnect failed: No MIDI input devices configured");

    app.settings.midi_devices = {keyboard("Keys", keys.source_port())};
    app.reconnect_midi_now();
    EXPECT_EQ(app.status_text, "MIDI inputs reconnected");
    EXPECT_EQ(app.midi_inputs.size(), 1u);

    // A status the connect sets itself stays.
    app.settings.midi_devices.push_back(keyboard("Gone", "gone:out"));
    app.reconnect_midi_now();
    EXPECT_EQ(app.status_text, "Connected 1 MIDI input(s); skipped Gone (port not found: gone:out)");
}

TEST_F(MidiOverJackTest, OnlyTheOlderSinglePortOpensAsTheLegacyInput) {
    app.settings.midi_devices.clear();
    app.settings.midi_input = keys.source_port();
    ASSERT_TRUE(app.connect_midi_inputs().ok());
    EXPECT_EQ(app.midi_inputs.size(), 1u);

    app.settings.midi_input = "gone:out";
    const Result<void> failed = app.connect_midi_inputs();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Legacy MIDI Input (port not found: gone:out)");
}

TEST_F(MidiOverJackTest, PortListsNameJackPortsAndAreReadAtMostOncePerSecond) {
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    app.clock = [&] { return now; };
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(has(app.midi_input_port_names(), keys.source_port()));
    EXPECT_TRUE(has(app.midi_output_port_names(), "velmora-test-keys:in"));

    const std::string added = keys.add_source_port("pads");
    now += std::chrono::milliseconds(900);
    EXPECT_FALSE(has(app.midi_input_port_names(), added));
    now += std::chrono::milliseconds(100);
    EXPECT_TRUE(has(app.midi_input_port_names(), added));
}

TEST_F(MidiOverJackTest, ASlowHandlerLosesNothingAndKeepsTheOrder) {
    std::mutex mutex;
    std::vector<std::uint8_t> keys_seen;
    auto connection = open_midi_source(keys.source_port(), [&](double, std::span<const std::uint8_t> message) {
        if (keys_seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard lock(mutex);
        keys_seen.push_back(message[1]);
    });
    ASSERT_TRUE(connection.ok()) << connection.error();
    ASSERT_TRUE(keys.wait_for_listener());
    for (std::uint8_t key = 0; key < 100; ++key) keys.send({0x90, key, 1});
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(mutex);
        return keys_seen.size() >= 100;
    }));
    std::vector<std::uint8_t> expected(100);
    for (std::uint8_t key = 0; key < 100; ++key) expected[key] = key;
    std::lock_guard lock(mutex);
    EXPECT_EQ(keys_seen, expected);
}

}  // namespace
}  // namespace velmora
