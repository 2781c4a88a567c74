#pragma once
// Carries an open MIDI port's messages from the MIDI system's thread, a
// real-time one under JACK, to a normal thread of its own that hands them to
// the handler in order. The producer side never waits, allocates or logs: a
// message that finds the ring full is dropped and counted, and the normal
// thread reports the drops.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <semaphore>
#include <span>
#include <thread>

#include "app/core/spsc_ring.h"
#include "app/live/midi_ports.h"

namespace velmora {

// One message as the handler gets it: only its first three bytes travel,
// since nothing downstream reads more.
struct RawMidiMessage {
    double timestamp = 0.0;
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t size = 0;

    std::span<const std::uint8_t> view() const { return std::span(bytes.data(), size); }
};

// A message of up to three bytes; longer ones keep their first three.
RawMidiMessage raw_midi_message(double timestamp, std::span<const std::uint8_t> bytes);

class MidiMessagePump {
public:
    // Messages waiting for the handler; a burst beyond this while the handler
    // is busy loses its newest messages.
    static constexpr std::size_t kCapacity = 1024;

    explicit MidiMessagePump(MidiMessageHandler handler);
    // The producer must have stopped: no push may run any more.
    ~MidiMessagePump();
    MidiMessagePump(const MidiMessagePump&) = delete;
    MidiMessagePump& operator=(const MidiMessagePump&) = delete;

    // Producer side, from one thread only. False (and counted) when full;
    // the handler sees the message after the next wake.
    bool push(const RawMidiMessage& message) noexcept;
    void wake() noexcept { wake_.release(); }

    // Messages dropped so far because the ring was full.
    std::size_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    void run();

    MidiMessageHandler handler_;
    SpscRing<RawMidiMessage, kCapacity> pending_;
    std::atomic<std::size_t> dropped_{0};
    std::counting_semaphore<> wake_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;  // last: started once everything it uses exists
};

}  // namespace velmora
