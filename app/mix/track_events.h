#pragma once
// The MIDI a track's instrument hears in one block, gathered the same way
// for the built-in sampler and a plug-in instrument, and the MIDI-learn step
// that turns assigned controllers into parameter changes.

#include <span>
#include <vector>

#include "app/core/locked.h"
#include "app/mix/plugin_ref.h"
#include "app/mix/track_runtime.h"
#include "app/plugins/midi_event.h"

namespace velmora {

struct InstrumentEventSources {
    bool restart = false;            // a playback start: every channel is reset
    bool looped = false;             // a loop wrap: every key of channel 0 is released
    bool release_held_keys = false;  // a render starting mid-song: likewise
    std::span<const MidiEvent> notes;     // the block's note events
    std::span<const MidiEvent> launched;  // the launched clip's
    Locked<std::vector<MidiEvent>>* live_input = nullptr;  // taken out when its lock is free
};

// Clears `out` and fills it in time order. The resets are gathered first so
// that a start or a wrap silences what sounded before without cutting the
// block's own notes at its first sample; then the notes, the launched clip's
// notes and live input.
void gather_instrument_events(const InstrumentEventSources& sources, std::vector<MidiEvent>& out);

// Clears `played` and fills it from `events`: a controller 0 to 119 that
// `learned` assigns to a parameter sets it on `instrument` (value / 127)
// instead of being played; every other event is played.
void play_or_apply_learned_controllers(std::span<const MidiEvent> events, const CcParamMap* learned,
                                       const PluginRef& instrument, std::vector<MidiEvent>& played);

}  // namespace velmora
