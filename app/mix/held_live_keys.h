#pragma once
// The keys held down on a track's live input. A held key keeps the track
// awake: a track skipped as idle while a key is down would cut the note off.

#include <atomic>
#include <bitset>
#include <cstdint>

#include "app/plugins/midi_event.h"

namespace velmora {

class HeldLiveKeys {
public:
    // Called by whoever queues live events, with the live queue's lock held;
    // the audio thread only asks `any`.
    void note(const MidiEvent& event);
    void release_all();
    bool any() const { return count_.load(std::memory_order_relaxed) > 0; }

private:
    static constexpr std::size_t kChannels = 16;
    static constexpr std::size_t kKeys = 128;
    std::bitset<kChannels * kKeys> keys_;
    std::atomic<std::uint32_t> count_{0};
};

}  // namespace velmora
