/*
 * Moves MIDI messages through a ring to a worker thread that calls the handler. The producer
 * pushes and then wakes; the worker drains the ring, reports new drops and checks for the stop
 * flag.
 */
#include "app/live/midi_message_pump.h"

#include <algorithm>

#include "app/core/logging.h"

namespace velmora {

RawMidiMessage raw_midi_message(double timestamp, std::span<const std::uint8_t> bytes) {
    RawMidiMessage raw;
    raw.timestamp = timestamp;
    raw.size = static_cast<std::uint8_t>(std::min(bytes.size(), raw.bytes.size()));
    std::copy_n(bytes.begin(), raw.size, raw.bytes.begin());
    return raw;
}

MidiMessagePump::MidiMessagePump(MidiMessageHandler handler)
    : handler_(std::move(handler)), thread_([this] { run(); }) {}

MidiMessagePump::~MidiMessagePump() {
    // The flag is set before the wake so that the woken worker sees it. Messages still in the ring
    // are handled before the worker leaves.
    stopping_.store(true, std::memory_order_relaxed);
    wake_.release();
    thread_.join();
}

bool MidiMessagePump::push(const RawMidiMessage& message) noexcept {
    if (pending_.push(message)) return true;
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void MidiMessagePump::run() {
    RawMidiMessage raw;
    std::size_t reported = 0;
    for (;;) {
        // One wake may cover many messages, and a surplus wake just finds the ring empty.
        wake_.acquire();
        while (pending_.pop(raw)) handler_(raw.timestamp, raw.view());
        // The counter is never reset: at 5 with 3 already reported, 2 are logged.
        const std::size_t dropped = dropped_.load(std::memory_order_relaxed);
        if (dropped != reported) {
            log_target(kLogDawApp)->warn("MIDI input: {} message(s) dropped while the handler was busy",
                                         dropped - reported);
            reported = dropped;
        }
        if (stopping_.load(std::memory_order_relaxed)) return;
    }
}

}  // namespace velmora
