// The test suite's JACK client against the test server: what one client
// plays another captures sample for sample, and its MIDI reaches a MIDI input.

#include <gtest/gtest.h>

#include <RtMidi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "support/jack_test_client.h"

namespace velmora {
namespace {

using testing::JackTestClient;
using testing::JackTestPorts;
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

TEST(JackTestClient, SendsMidiMessagesToAJackMidiInput) {
    auto source = testing::open_test_client("velmora-test-midi", {.midi_output = true});
    ASSERT_TRUE(source);
    RtMidiIn input(RtMidi::UNIX_JACK, "velmora-test-midi-in");
    std::optional<unsigned int> port;
    for (unsigned int i = 0; i < input.getPortCount(); ++i) {
        if (input.getPortName(i) == source->name() + ":midi_out") port = i;
    }
    ASSERT_TRUE(port.has_value());
    input.openPort(*port);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const std::vector<std::vector<std::uint8_t>> sent = {{0x90, 60, 100}, {0xB3, 7, 64}, {0x80, 60, 0}};
    for (const auto& message : sent) ASSERT_TRUE(source->send_midi(message));

    std::vector<std::vector<std::uint8_t>> received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
        std::vector<unsigned char> message;
        input.getMessage(&message);
        if (message.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        received.emplace_back(message.begin(), message.end());
    }
    EXPECT_EQ(received, sent);
}

}  // namespace
}  // namespace velmora
