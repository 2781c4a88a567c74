// The test suite's JACK client against the test server: what one client
// plays another captures sample for sample, and its MIDI reaches a MIDI input.

#include <gtest/gtest.h>

#include <RtMidi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "support/jack_test_client.h"

namespace velmora {
namespace {

using testing::JackTestClient;
using testing::JackTestPorts;
using testing::MidiDelivery;
using testing::TestSignal;

// Where the counting signal of channel 0 starts in what was captured.
std::size_t counting_start(const std::vector<float>& channel) {
    return static_cast<std::size_t>(std::find_if(channel.begin(), channel.end(), [](float x) { return x != 0.0f; }) -
                                    channel.begin());
}

// What one client heard of another's signal, and the overruns meanwhile.
struct Heard {
    std::vector<std::vector<float>> captured;
    std::size_t xruns = 0;
};

Heard hear(TestSignal signal, std::size_t channels, std::size_t frames) {
    auto source = testing::open_test_client("velmora-test-source", {.audio_outputs = channels});
    auto sink = testing::open_test_client("velmora-test-sink", {.audio_inputs = channels});
    if (!source || !sink) return {};
    EXPECT_EQ(source->sample_rate(), 48000u);
    EXPECT_TRUE(sink->connect_from(source->name()).ok());
    sink->restart_capture();
    source->play(signal);
    EXPECT_TRUE(sink->wait_for_captured_frames(frames));
    return {sink->captured(), source->xruns()};
}

TEST(JackTestClient, CapturesTheCountingSignalOfAnotherClientWithoutAGap) {
    const Heard heard = testing::repeat_while_overrun([] { return hear(TestSignal::counting(), 2, 24000); });

    const std::vector<std::vector<float>>& captured = heard.captured;
    ASSERT_EQ(captured.size(), 2u);
    // The signal starts with 0 on channel 0, so it begins one frame before
    // the first non-zero sample there.
    const std::size_t first = counting_start(captured[0]) - 1;
    ASSERT_LT(first + 12000, captured[0].size());
    const std::size_t compared = heard.xruns == 0 ? captured[0].size() : first + 256;
    for (std::size_t n = first; n < compared; ++n) {
        for (std::size_t c = 0; c < 2; ++c) {
            ASSERT_EQ(captured[c][n], testing::counting_sample(n - first, c)) << "frame " << n << " channel " << c;
        }
    }
}

TEST(JackTestClient, PlaysATestToneAtItsFrequencyAndLevel) {
    const Heard heard = testing::repeat_while_overrun([] { return hear(TestSignal::tone(1000.0f, 0.25f), 1, 49000); });

    ASSERT_EQ(heard.captured.size(), 1u);
    // A second of it, after the silence before it started: 1000 periods of
    // two zero crossings each.
    const std::vector<float>& captured = heard.captured[0];
    const std::size_t first = counting_start(captured);
    ASSERT_LE(first + 48000, captured.size());
    std::size_t crossings = 0;
    float peak = 0.0f;
    for (std::size_t n = first + 1; n < first + 48000; ++n) {
        if ((captured[n - 1] < 0.0f) != (captured[n] < 0.0f)) ++crossings;
        peak = std::max(peak, std::fabs(captured[n]));
    }
    EXPECT_NEAR(peak, 0.25f, 1e-4f);
    if (heard.xruns == 0) {
        EXPECT_NEAR(static_cast<double>(crossings), 2000.0, 2.0);
    }
}

// What a JACK MIDI input received of the client's messages.
struct MidiHeard {
    std::vector<std::vector<std::uint8_t>> received;
    std::size_t xruns = 0;  // 1 when an overrun may have spoilt them
};

MidiHeard hear_midi(const std::vector<std::vector<std::uint8_t>>& sent) {
    auto source = testing::open_test_client("velmora-test-midi", {.midi_output = true});
    if (!source) return {};
    RtMidiIn input(RtMidi::UNIX_JACK, "velmora-test-midi-in");
    std::optional<unsigned int> port;
    for (unsigned int i = 0; i < input.getPortCount(); ++i) {
        if (input.getPortName(i) == source->midi_output_port()) port = i;
    }
    EXPECT_TRUE(port.has_value());
    if (!port) return {};
    input.openPort(*port);
    EXPECT_TRUE(source->wait_for_midi_listener());

    const std::size_t xruns_before = source->xruns();
    for (const auto& message : sent) EXPECT_TRUE(source->send_midi(message));
    MidiHeard heard;
    const MidiDelivery delivery = source->wait_for_delivery(
        [&] {
            std::vector<unsigned char> message;
            for (input.getMessage(&message); !message.empty(); input.getMessage(&message)) {
                heard.received.emplace_back(message.begin(), message.end());
            }
            return heard.received.size() >= sent.size();
        },
        xruns_before);
    EXPECT_NE(delivery, MidiDelivery::TimedOut) << "not every message arrived";
    heard.xruns = delivery == MidiDelivery::Overran ? 1 : 0;
    return heard;
}

// Sent once the input listens, every message arrives, in order.
TEST(JackTestClient, SendsMidiMessagesToAJackMidiInput) {
    const std::vector<std::vector<std::uint8_t>> sent = {{0x90, 60, 100}, {0xB3, 7, 64}, {0x80, 60, 0}};

    const MidiHeard heard = testing::repeat_while_overrun([&] { return hear_midi(sent); }, testing::kMidiAttempts);

    if (heard.xruns > 0) GTEST_SKIP() << "the server overran while the messages were in flight, every time";
    EXPECT_EQ(heard.received, sent);
}

}  // namespace
}  // namespace velmora
