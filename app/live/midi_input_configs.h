#pragma once
// Which configured MIDI devices a connect opens.

#include <vector>

#include "app/model/settings.h"

namespace velmora {

// The enabled devices with an input port, in list order; with none, the
// older single-port setting as one device named "Legacy MIDI Input"; else
// nothing.
std::vector<MidiDeviceConfig> midi_input_configs(const SettingsState& settings);

}  // namespace velmora
