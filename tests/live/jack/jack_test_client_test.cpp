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

TEST(JackTestClient, CapturesTheCountingSignalOfAnotherClientWithoutAGap) {
    auto source = testing::open_test_client("velmora-test-source", {.audio_outputs = 2});
    auto sink = testing::open_test_client("velmora-test-sink", {.audio_inputs = 2});
    ASSERT_TRUE(source && sink);
    EXPECT_EQ(source->sample_rate(), 48000u);
    ASSERT_TRUE(sink->connect_from(source->name()).ok());

    sink->restart_capture();
    source->play(TestSignal::counting());
    ASSERT_TRUE(sink->wait_for_captured_frames(24000));
    const std::vector<std::vector<float>> captured = sink->captured();

    ASSERT_EQ(captured.size(), 2u);
    // The signal starts with 0 on channel 0, so it begins one frame before
    // the first non-zero sample there.
    const std::size_t first = counting_start(captured[0]) - 1;
    ASSERT_LT(first + 12000, captured[0].size());
    for (std::size_t n = first; n < captured[0].size(); ++n) {
        for (std::size_t c = 0; c < 2; ++c) {
            ASSERT_EQ(captured[c][n], testing::counting_sample(n - first, c)) << "frame " << n << " channel " << c;
        }
    }
}

TEST(JackTestClient, PlaysATestToneAtItsFrequencyAndLevel) {
    auto source = testing::open_test_client("velmora-test-source", {.audio_outputs = 1});
    auto sink = testing::open_test_client("velmora-test-sink", {.audio_inputs = 1});
    ASSERT_TRUE(source && sink);
    ASSERT_TRUE(sink->connect_from(source->name()).ok());
    source->play(TestSignal::tone(1000.0f, 0.25f));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sink->restart_capture();
    ASSERT_TRUE(sink->wait_for_captured_frames(48000));
    const std::vector<float> tone = sink->captured()[0];

    // A second of it: 1000 periods of two zero crossings each.
    std::size_t crossings = 0;
    float peak = 0.0f;
    for (std::size_t n = 1; n < 48000; ++n) {
        if ((tone[n - 1] < 0.0f) != (tone[n] < 0.0f)) ++crossings;
        peak = std::max(peak, std::fabs(tone[n]));
    }
    EXPECT_NEAR(static_cast<double>(crossings), 2000.0, 2.0);
    EXPECT_NEAR(peak, 0.25f, 1e-4f);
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
