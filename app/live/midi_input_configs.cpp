/*
 * Picks the MIDI devices to open from the settings, falling back to the single stored port.
 */
#include "app/live/midi_input_configs.h"

#include <algorithm>
#include <iterator>

namespace velmora {

std::vector<MidiDeviceConfig> midi_input_configs(const SettingsState& settings) {
    std::vector<MidiDeviceConfig> configs;
    std::copy_if(settings.midi_devices.begin(), settings.midi_devices.end(), std::back_inserter(configs),
                 midi_device_is_active);
    // One active device is enough to leave the fallback out, and a blank stored port gives an
    // empty list.
    if (!configs.empty() || is_blank(settings.midi_input)) return configs;
    MidiDeviceConfig legacy = default_midi_device_config();
    legacy.name = "Legacy MIDI Input";
    legacy.input_port = settings.midi_input;  // as stored, untrimmed
    configs.push_back(std::move(legacy));
    return configs;
}

}  // namespace velmora
