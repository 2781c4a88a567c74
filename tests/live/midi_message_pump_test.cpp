// The pump between a MIDI system's thread and the handler: messages keep
// their order, and a burst the handler cannot keep up with loses its newest
// messages at once instead of making the sending thread wait.

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <vector>

#include "app/live/midi_message_pump.h"
#include "support/wait_until.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MidiMessagePump, HandsOnAtMostTheFirstThreeBytes) {
    EXPECT_EQ(raw_midi_message(0.5, Bytes{0xB0, 7, 64, 1, 2}).view().size(), 3u);
    const RawMidiMessage short_one = raw_midi_message(0.5, Bytes{0xC0, 5});
    EXPECT_EQ(Bytes(short_one.view().begin(), short_one.view().end()), (Bytes{0xC0, 5}));
    EXPECT_EQ(short_one.timestamp, 0.5);
}

// A note on whose key and velocity count the messages sent.
RawMidiMessage numbered(std::size_t index) {
    return raw_midi_message(0.0, Bytes{0x90, static_cast<std::uint8_t>(index / 128),
                                       static_cast<std::uint8_t>(index % 128)});
}

std::size_t number_of(std::span<const std::uint8_t> message) {
    return static_cast<std::size_t>(message[1]) * 128 + message[2];
}

TEST(MidiMessagePump, ABusyHandlerLosesTheNewestMessagesWithoutHoldingUpTheSender) {
    std::latch handler_busy(1);
    std::latch release(1);
    std::mutex mutex;
    std::vector<std::size_t> handled;
    {
        MidiMessagePump pump([&](double, std::span<const std::uint8_t> message) {
            if (number_of(message) == 0) {
                handler_busy.count_down();
                release.wait();
            }
            std::lock_guard lock(mutex);
            handled.push_back(number_of(message));
        });
        ASSERT_TRUE(pump.push(numbered(0)));
        pump.wake();
        handler_busy.wait();

        // The handler holds the first; the ring takes exactly its room more.
        constexpr std::size_t kSent = 3000;
        std::size_t taken = 0;
        for (std::size_t index = 1; index < kSent; ++index) taken += pump.push(numbered(index)) ? 1 : 0;
        pump.wake();
        EXPECT_EQ(taken, MidiMessagePump::kCapacity);
        EXPECT_EQ(pump.dropped(), kSent - 1 - MidiMessagePump::kCapacity);

        release.count_down();
        ASSERT_TRUE(testing::wait_until([&] {
            std::lock_guard lock(mutex);
            return handled.size() == MidiMessagePump::kCapacity + 1;
        }));
        // Room again once the handler caught up, and in order after the rest.
        ASSERT_TRUE(pump.push(numbered(kSent)));
        pump.wake();
        ASSERT_TRUE(testing::wait_until([&] {
            std::lock_guard lock(mutex);
            return handled.size() == MidiMessagePump::kCapacity + 2;
        }));
    }
    std::vector<std::size_t> expected(MidiMessagePump::kCapacity + 1);
    for (std::size_t index = 0; index < expected.size(); ++index) expected[index] = index;
    expected.push_back(3000);
    EXPECT_EQ(handled, expected);
}

}  // namespace
}  // namespace velmora
