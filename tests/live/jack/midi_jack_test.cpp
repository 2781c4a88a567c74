// MIDI input over the test JACK server: the test client plays into Velmora's
// port, and the notes reach the selected track's live queue or the test tone.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <numeric>
#include <set>
#include <span>
#include <thread>

#include "app/live/midi_input.h"
#include "app/live/midi_message_pump.h"
#include "app/live/midi_ports.h"
#include "support/jack_test_client.h"
#include "support/midi_storm.h"
#include "support/sandboxed_app.h"
#include "app/shell/devices_page_commands.h"
#include "app/transport/midi_input_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

using testing::JackTestClient;
using testing::MidiDelivery;

MidiDeviceConfig keyboard(std::string name, std::string port) {
    MidiDeviceConfig config = default_midi_device_config();
    config.name = std::move(name);
    config.input_port = std::move(port);
    return config;
}

std::unique_ptr<JackTestClient> open_keys() {
    return testing::open_test_client("velmora-test-keys", {.midi_input = true, .midi_output = true});
}

// The ports Velmora's MIDI client has open.
std::vector<std::string> velmora_midi_ports(const JackTestClient& keys) {
    return keys.ports_of(std::string(kMidiClientName));
}

// The first three bytes of a message as one number.
std::uint32_t first_three(std::span<const std::uint8_t> message) {
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < 3; ++i) packed = packed << 8 | (i < message.size() ? message[i] : 0u);
    return packed;
}

// Could the event have come of a message whose first three bytes are in `sent`?
bool made_of(const MidiEvent& event, const std::set<std::uint32_t>& sent) {
    const std::uint8_t channel = event.channel;
    auto was_sent = [&](std::uint8_t kind, std::uint8_t value) {
        const std::uint8_t message[] = {static_cast<std::uint8_t>(kind | channel), event.key, value};
        return sent.contains(first_three(message));
    };
    switch (event.kind) {
        case MidiEvent::Kind::NoteOn: return event.velocity > 0 && was_sent(0x90, event.velocity);
        case MidiEvent::Kind::NoteOff:
            return was_sent(0x80, event.velocity) || (event.velocity == 0 && was_sent(0x90, 0));
        case MidiEvent::Kind::ControlChange: return was_sent(0xB0, event.velocity);
    }
    return false;
}

// Keys for a test that needs every message it sends. The server runs
// asynchronously, and a cycle it overruns may lose or repeat a message: an
// overrun while messages are in flight ends the wait for what they bring
// about, and the test plays its part again with fresh keys.
struct Keys {
    std::unique_ptr<JackTestClient> client = open_keys();
    std::size_t xruns_before = 0;  // when the messages in flight were sent
    bool overran = false;          // an overrun spoilt the part

    std::string port() const { return client->midi_output_port(); }
    // Once a port listens to the keys, and from then on hears every message.
    bool heard() const { return client->wait_for_midi_listener(); }
    void send(const std::vector<std::vector<std::uint8_t>>& messages) {
        xruns_before = client->xruns();
        for (const std::vector<std::uint8_t>& message : messages) EXPECT_TRUE(client->send_midi(message));
    }
    // Waits until `done` holds; false when an overrun may have spoilt the
    // messages, and the part stops there. A wait that runs out fails the test
    // and goes on, so the checks after it show what came.
    bool awaited(const std::function<bool()>& done) {
        const MidiDelivery delivery = client->wait_for_delivery(done, xruns_before);
        if (delivery == MidiDelivery::TimedOut) ADD_FAILURE() << "what the messages bring about did not come";
        overran = delivery == MidiDelivery::Overran;
        return !overran;
    }
};

// Plays `part` with fresh keys until no overrun came while its messages were
// in flight, kMidiAttempts times at most; true when the last time overran too.
bool play_until_no_overrun(const std::function<void(Keys&)>& part) {
    struct Played {
        std::size_t xruns = 0;
    };
    return testing::repeat_while_overrun([&] {
               Keys keys;
               if (keys.client) part(keys);
               return Played{keys.overran ? 1u : 0u};
           },
           testing::kMidiAttempts)
               .xruns > 0;
}

class MidiOverJackTest : public testing::SandboxedApp {
protected:
    void select_track(std::optional<std::size_t> track) {
        app.selected_track = track;
        publish_selected_track(app);
    }
    std::vector<MidiEvent> queued(std::size_t track) { return app.track_runtimes[track].state->live_midi.get(); }
    bool every_queue_empty() {
        return std::all_of(app.track_runtimes.begin(), app.track_runtimes.end(),
                           [](const TrackRuntime& runtime) { return runtime.state->live_midi.get().empty(); });
    }
};

constexpr const char* kEveryAttemptOverran =
    "the server overran while the messages were in flight, every time: whether all of them arrive was not seen";

TEST_F(MidiOverJackTest, KeysPlayTheSelectedTrackOrElseTheTestTone) {
    ASSERT_GE(app.track_runtimes.size(), 2u);
    const bool overran = play_until_no_overrun([&](Keys& keys) {
        // Stopping resets the tone and the queues an overrun left behind.
        stop_playback(app);
        app.settings.midi_devices = {keyboard("Keys", keys.port())};
        select_track(std::nullopt);
        ASSERT_TRUE(connect_midi_inputs(app).ok());
        ASSERT_EQ(app.live.midi_inputs.size(), 1u);
        EXPECT_EQ(velmora_midi_ports(*keys.client),
                  std::vector<std::string>{std::string(kMidiClientName) + ":" + std::string(kMidiConnectionName)});
        ASSERT_TRUE(keys.heard());

        keys.send({{0x90, 81, 100}});
        if (!keys.awaited(
                [&] { return app.engine->test_tone_on.load() && app.engine->test_tone_freq.load() == 880.0f; })) {
            return;
        }
        keys.send({{0x80, 81, 0}});
        if (!keys.awaited([&] { return !app.engine->test_tone_on.load(); })) return;
        EXPECT_TRUE(every_queue_empty());

        select_track(1);
        keys.send({{0x91, 60, 90},
                   {0x91, 0xBC, 90},  // not MIDI data: dropped
                   {0xB1, 74, 127},
                   {0x81, 60, 0}});
        if (!keys.awaited([&] { return queued(1).size() >= 3; })) return;
        EXPECT_EQ(queued(1), (std::vector<MidiEvent>{midi_note_on(1, 60, 90), midi_control_change(1, 74, 127),
                                                     midi_note_off(1, 60, 0)}));
        EXPECT_TRUE(queued(0).empty());

        // Stopping closes the port.
        stop_playback(app);
        EXPECT_TRUE(app.live.midi_inputs.empty());
        EXPECT_TRUE(velmora_midi_ports(*keys.client).empty());
    });
    if (overran) GTEST_SKIP() << kEveryAttemptOverran;
}

TEST_F(MidiOverJackTest, ConnectNamesTheSkippedPortsOrFailsWithAllOfThem) {
    auto keys = open_keys();
    ASSERT_TRUE(keys);
    MidiDeviceConfig disabled = keyboard("Off", "nowhere:out");
    disabled.enabled = false;
    app.settings.midi_devices = {disabled, keyboard("Keyboard 1", "nowhere:out"), keyboard("", "Default"),
                                 keyboard("Pads", keys->midi_output_port())};
    app.status_text = "Ready";
    ASSERT_TRUE(connect_midi_inputs(app).ok());
    EXPECT_EQ(app.live.midi_inputs.size(), 1u);
    EXPECT_EQ(app.status_text,
              "Connected 1 MIDI input(s); skipped Keyboard 1 (port not found: nowhere:out), "
              "Default (port not found: Default)");
    // The first enabled entry with a port, whether it opened or not.
    EXPECT_EQ(app.settings.midi_input, "nowhere:out");

    app.settings.midi_devices = {keyboard("A", "nowhere:out"), keyboard("B", "gone:out")};
    const Result<void> none = connect_midi_inputs(app);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "A (port not found: nowhere:out); B (port not found: gone:out)");
    EXPECT_TRUE(app.live.midi_inputs.empty());
    EXPECT_TRUE(velmora_midi_ports(*keys).empty());
}

TEST_F(MidiOverJackTest, ReconnectNowReportsEachOutcomeAfresh) {
    auto keys = open_keys();
    ASSERT_TRUE(keys);
    app.settings.midi_devices.clear();
    app.settings.midi_input.clear();
    reconnect_midi_now(app);
    EXPECT_EQ(app.status_text, "MIDI reconnect failed: No MIDI input devices configured");

    app.settings.midi_devices = {keyboard("Keys", keys->midi_output_port())};
    reconnect_midi_now(app);
    EXPECT_EQ(app.status_text, "MIDI inputs reconnected");
    EXPECT_EQ(app.live.midi_inputs.size(), 1u);

    // A status the connect sets itself stays.
    app.settings.midi_devices.push_back(keyboard("Gone", "gone:out"));
    reconnect_midi_now(app);
    EXPECT_EQ(app.status_text, "Connected 1 MIDI input(s); skipped Gone (port not found: gone:out)");
}

TEST_F(MidiOverJackTest, OnlyTheOlderSinglePortOpensAsTheLegacyInput) {
    auto keys = open_keys();
    ASSERT_TRUE(keys);
    app.settings.midi_devices.clear();
    app.settings.midi_input = keys->midi_output_port();
    ASSERT_TRUE(connect_midi_inputs(app).ok());
    EXPECT_EQ(app.live.midi_inputs.size(), 1u);

    app.settings.midi_input = "gone:out";
    const Result<void> failed = connect_midi_inputs(app);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Legacy MIDI Input (port not found: gone:out)");
}

TEST_F(MidiOverJackTest, PortListsNameJackPortsAndAreReadAtMostOncePerSecond) {
    auto keys = open_keys();
    ASSERT_TRUE(keys);
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    app.clock = [&] { return now; };
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(has(midi_input_port_names(app), keys->midi_output_port()));
    EXPECT_TRUE(has(midi_output_port_names(app), keys->midi_input_port()));

    const Result<std::string> added = keys->register_midi_output("pads");
    ASSERT_TRUE(added.ok()) << added.error();
    now += std::chrono::milliseconds(900);
    EXPECT_FALSE(has(midi_input_port_names(app), *added));
    now += std::chrono::milliseconds(100);
    EXPECT_TRUE(has(midi_input_port_names(app), *added));
}

TEST_F(MidiOverJackTest, ASlowHandlerLosesNothingAndKeepsTheOrder) {
    std::vector<std::uint8_t> expected(100);
    std::iota(expected.begin(), expected.end(), std::uint8_t{0});
    const bool overran = play_until_no_overrun([&](Keys& keys) {
        std::mutex mutex;
        std::vector<std::uint8_t> keys_seen;
        auto connection = open_midi_source(keys.port(), [&](double, std::span<const std::uint8_t> message) {
            if (keys_seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::lock_guard lock(mutex);
            keys_seen.push_back(message[1]);
        });
        ASSERT_TRUE(connection.ok()) << connection.error();
        ASSERT_TRUE(keys.heard());
        std::vector<std::vector<std::uint8_t>> notes;
        for (const std::uint8_t key : expected) notes.push_back({0x90, key, 1});
        keys.send(notes);
        if (!keys.awaited([&] {
                std::lock_guard lock(mutex);
                return keys_seen.size() >= expected.size();
            })) {
            return;
        }
        std::lock_guard lock(mutex);
        EXPECT_EQ(keys_seen, expected);
    });
    if (overran) GTEST_SKIP() << kEveryAttemptOverran;
}

// A flood of random events, valid, malformed, cut short or never ended, at
// 20 a cycle while the selected track's queue is taken as playback takes it:
// whatever it queues is made of messages really sent, and keys played after
// it arrive as played.
TEST_F(MidiOverJackTest, AStormOfRandomAndBrokenEventsLeavesTheInputWhole) {
    // 1000 cycles, about 5 seconds of the server's time.
    constexpr std::size_t kStormEvents = 20000;
    constexpr std::uint32_t kSeed = 20261218;
    const std::vector<std::vector<std::uint8_t>> storm = testing::midi_storm(kStormEvents, kSeed);
    std::set<std::uint32_t> sent;
    for (const auto& event : storm) sent.insert(first_three(event));

    auto keys = open_keys();
    ASSERT_TRUE(keys);
    ASSERT_GE(app.track_runtimes.size(), 2u);
    app.settings.midi_devices = {keyboard("Keys", keys->midi_output_port())};
    select_track(1);
    ASSERT_TRUE(connect_midi_inputs(app).ok());
    ASSERT_TRUE(keys->wait_for_midi_listener());

    // Takes the queue every block's time, as the output callback does.
    std::mutex taken_mutex;
    std::vector<MidiEvent> taken;
    std::jthread playback([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::vector<MidiEvent> block;
            {
                auto queue = app.track_runtimes[1].state->live_midi.lock();
                block.assign(queue->begin(), queue->end());
                queue->clear();
            }
            {
                std::lock_guard lock(taken_mutex);
                taken.insert(taken.end(), block.begin(), block.end());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(5333));
        }
    });
    auto taken_so_far = [&] {
        std::lock_guard lock(taken_mutex);
        return taken;
    };

    keys->limit_midi_per_cycle(20);
    EXPECT_TRUE(keys->send_all_midi(storm, std::chrono::seconds(30))) << "the storm did not leave the test client";
    EXPECT_NE(keys->wait_for_delivery([] { return true; }, keys->xruns(), std::chrono::seconds(30)),
              MidiDelivery::TimedOut);
    keys->limit_midi_per_cycle(0);
    const std::vector<MidiEvent> of_the_storm = taken_so_far();
    EXPECT_FALSE(of_the_storm.empty());
    for (const MidiEvent& event : of_the_storm) {
        ASSERT_TRUE(made_of(event, sent)) << "channel " << int(event.channel) << " key " << int(event.key)
                                          << " value " << int(event.velocity) << " was never sent (seed " << kSeed
                                          << ")";
    }

    // Keys after the storm, sent again should an overrun spoil them.
    const std::vector<MidiEvent> played = {midi_note_on(1, 60, 90), midi_control_change(1, 74, 127),
                                           midi_note_off(1, 60, 0)};
    auto ends_with_played = [&] {
        const std::vector<MidiEvent> now = taken_so_far();
        return now.size() >= played.size() && std::equal(played.begin(), played.end(), now.end() - 3);
    };
    const std::vector<std::vector<std::uint8_t>> keys_played = {{0x91, 60, 90}, {0xB1, 74, 127}, {0x81, 60, 0}};
    MidiDelivery delivery = MidiDelivery::Overran;
    for (int attempt = 0; attempt < testing::kMidiAttempts && delivery == MidiDelivery::Overran; ++attempt) {
        const std::size_t xruns_before = keys->xruns();
        for (const auto& message : keys_played) EXPECT_TRUE(keys->send_midi(message));
        delivery = keys->wait_for_delivery(ends_with_played, xruns_before);
    }
    playback.request_stop();
    playback.join();
    if (delivery == MidiDelivery::Overran) GTEST_SKIP() << kEveryAttemptOverran;
    EXPECT_EQ(delivery, MidiDelivery::Arrived) << "the keys played after the storm did not arrive";
    EXPECT_FALSE(app.engine->test_tone_on.load());
    EXPECT_EQ(app.live.midi_inputs.size(), 1u);
}

// A handler that stops for a while loses the newest of a burst that overfills
// the port's ring, keeps the rest in order and hears the keys played once it
// goes on: the server's thread never waited for it.
TEST_F(MidiOverJackTest, AHandlerThatStopsLosesTheNewestOfABurstAndHearsWhatFollows) {
    constexpr std::size_t kBurst = 1500;
    constexpr std::size_t kLater = 5000;
    auto numbered = [](std::size_t index) {
        return std::vector<std::uint8_t>{0x90, static_cast<std::uint8_t>(index / 128),
                                         static_cast<std::uint8_t>(index % 128)};
    };
    const bool overran = play_until_no_overrun([&](Keys& keys) {
        std::atomic<bool> released{false};
        std::mutex mutex;
        std::vector<std::size_t> handled;
        auto handled_count = [&] {
            std::lock_guard lock(mutex);
            return handled.size();
        };
        auto connection = open_midi_source(keys.port(), [&](double, std::span<const std::uint8_t> message) {
            const std::size_t index = static_cast<std::size_t>(message[1]) * 128 + message[2];
            if (index == 0) released.wait(false);
            std::lock_guard lock(mutex);
            handled.push_back(index);
        });
        ASSERT_TRUE(connection.ok()) << connection.error();
        // However the part ends, the handler goes on before the port closes.
        auto release = [&] {
            released = true;
            released.notify_all();
        };
        struct ReleaseOnExit {
            std::function<void()> release;
            ~ReleaseOnExit() { release(); }
        } release_on_exit{release};
        ASSERT_TRUE(keys.heard());
        keys.client->limit_midi_per_cycle(50);
        keys.xruns_before = keys.client->xruns();
        std::vector<std::vector<std::uint8_t>> burst;
        for (std::size_t index = 0; index < kBurst; ++index) burst.push_back(numbered(index));
        EXPECT_TRUE(keys.client->send_all_midi(burst));
        const bool burst_passed = keys.awaited([] { return true; });
        release();
        if (!burst_passed) return;

        keys.send({numbered(kLater)});
        if (!keys.awaited([&] { return handled_count() == MidiMessagePump::kCapacity + 2; })) return;
        std::vector<std::size_t> expected(MidiMessagePump::kCapacity + 1);
        std::iota(expected.begin(), expected.end(), std::size_t{0});
        expected.push_back(kLater);
        std::lock_guard lock(mutex);
        EXPECT_EQ(handled, expected);
    });
    // A port thread that waited for the handler would overrun the server's
    // cycles every time.
    EXPECT_FALSE(overran) << "the server overran whenever the handler stood still";
}

}  // namespace
}  // namespace velmora
