#pragma once
// Connecting the configured MIDI inputs, and the port name lists the
// settings offer.

#include "app/shell/daw_app.h"

namespace velmora {

// Closes the open MIDI inputs and opens every configured one; fails with
// why none opened. Skipped ports are named in the status.
Result<void> connect_midi_inputs(DawApp& app);

Result<std::unique_ptr<DeviceConnection>> open_midi_input(DawApp& app, const MidiDeviceConfig& config);

// The system's MIDI port names, read again at most once a second; when
// there are none, the single entry "Default" (inputs) or "None" (outputs).
std::vector<std::string> midi_input_port_names(const DawApp& app);

std::vector<std::string> midi_output_port_names(const DawApp& app);

}  // namespace velmora
