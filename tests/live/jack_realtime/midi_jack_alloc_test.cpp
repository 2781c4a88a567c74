// An open JACK MIDI input allocates and frees nothing while a storm of
// random, malformed and unended events passes through it: neither on the
// server's real-time thread nor on the way to the handler. Its own binary:
// the counting allocator replaces the allocator of the whole program.

#include <gtest/gtest.h>

#include <atomic>

#include "app/live/midi_ports.h"
#include "support/allocator_calls.h"
#include "support/jack_test_client.h"
#include "support/midi_storm.h"

namespace velmora {
namespace {

using testing::AllocatorCalls;
using testing::MidiDelivery;

TEST(JackMidiInput, AStormAllocatesNothing) {
    const std::vector<std::vector<std::uint8_t>> storm = testing::midi_storm(4000, 7);
    auto keys = testing::open_test_client("velmora-test-storm", {.midi_output = true});
    ASSERT_TRUE(keys);
    std::atomic<std::size_t> handled{0};
    auto connection = open_midi_source(keys->midi_output_port(), [&](double, std::span<const std::uint8_t>) {
        handled.fetch_add(1, std::memory_order_relaxed);
    });
    ASSERT_TRUE(connection.ok()) << connection.error();
    ASSERT_TRUE(keys->wait_for_midi_listener());
    // A first message wakes every part of the path once.
    ASSERT_TRUE(keys->send_midi(std::vector<std::uint8_t>{0x90, 60, 100}));
    ASSERT_NE(keys->wait_for_delivery([&] { return handled.load() == 1; }, keys->xruns()), MidiDelivery::TimedOut);
    keys->limit_midi_per_cycle(20);

    const auto all_left = [] { return true; };
    bool sent = false;
    MidiDelivery delivery = MidiDelivery::TimedOut;
    const AllocatorCalls calls = testing::allocator_calls_during([&] {
        sent = keys->send_all_midi(storm);
        delivery = keys->wait_for_delivery(all_left, keys->xruns());
    });
    ASSERT_TRUE(sent);
    EXPECT_NE(delivery, MidiDelivery::TimedOut);
    EXPECT_GT(handled.load(), 1u);
    EXPECT_EQ(calls, AllocatorCalls{});
}

}  // namespace
}  // namespace velmora
