/*
 * Keeps one bit per channel and key, plus an atomic count of the set bits that the audio thread
 * can read without the lock guarding the bits.
 */
#include "app/mix/held_live_keys.h"

namespace velmora {

namespace {

constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kAllNotesOff = 123;

}  // namespace

void HeldLiveKeys::note(const MidiEvent& event) {
    if (event.kind == MidiEvent::Kind::ControlChange) {
        if (event.controller() == kAllSoundOff || event.controller() == kAllNotesOff) release_all();
        return;
    }
    const std::size_t bit = static_cast<std::size_t>(event.channel % kChannels) * kKeys + event.key % kKeys;
    const bool down = event.kind == MidiEvent::Kind::NoteOn && event.velocity > 0;
    // A repeated note-on or stray note-off must not touch the count, which would drift from the
    // bits or wrap below 0.
    if (keys_.test(bit) == down) return;
    keys_.set(bit, down);
    if (down) {
        count_.fetch_add(1, std::memory_order_relaxed);
    } else {
        count_.fetch_sub(1, std::memory_order_relaxed);
    }
}

void HeldLiveKeys::release_all() {
    keys_.reset();
    count_.store(0, std::memory_order_relaxed);
}

}  // namespace velmora
