#pragma once
// Between the engine's note events and the VST3 processor's event records.

#include <optional>

#include "app/plugins/channel_buffers.h"
#include "app/plugins/midi_event.h"
#include "app/plugins/vst3/abi.h"

namespace velmora {

// The VST3 record of a note event; none for a control change.
std::optional<vst3::Event> to_vst3_event(const MidiEvent& event);

}  // namespace velmora
