#pragma once
// MIDI ports of the ALSA sequencer, through RtMidi: what serves when no JACK
// server answers.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/result.h"
#include "app/live/device_connection.h"
#include "app/live/midi_ports.h"

namespace velmora {

// Error: kMidiUnavailable when there is no sequencer.
Result<std::vector<std::string>> list_alsa_midi_ports(MidiPortSide side);

// As open_midi_source, on the sequencer.
Result<std::unique_ptr<DeviceConnection>> open_alsa_midi_source(std::string_view port_name,
                                                                MidiMessageHandler handler);

}  // namespace velmora
