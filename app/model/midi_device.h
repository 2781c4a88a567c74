#pragma once
// A configured MIDI controller: which port it plays through and which
// channel it listens to.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/model/json_fwd.h"
#include "app/core/text.h"

namespace velmora {

enum class MidiDeviceProfile { Keyboard, Launchpad, Apc, PadController, ControlSurface, Generic };

// Written in lower case with underscores ("pad_controller").
std::span<const std::string_view> variant_names(MidiDeviceProfile);
std::string_view midi_device_profile_label(MidiDeviceProfile profile);

struct MidiDeviceConfig {
    std::string name;
    MidiDeviceProfile profile = MidiDeviceProfile::Keyboard;
    bool enabled = true;
    std::string input_port;   // blank: none
    std::string output_port;  // kept for controller feedback
    std::uint8_t midi_channel = 0;  // 0: any channel; 1..16: that channel only

    bool operator==(const MidiDeviceConfig&) const = default;
};

inline MidiDeviceConfig default_midi_device_config() { return {}; }

// The name, else the input port, else the profile's label.
std::string midi_device_display_name(const MidiDeviceConfig& config);

// Enabled and with a non-blank input port: only these are connected.
bool midi_device_is_active(const MidiDeviceConfig& config);

void write_json(json::Writer& w, const MidiDeviceConfig& config);
bool read_json(json::Reader& r, MidiDeviceConfig& config);

}  // namespace velmora
