#pragma once
// The Devices tab of the settings: the list of MIDI controller entries, its
// drop-downs and buttons. The page edits the live settings at once; what is
// here needs no window, the drawing code lays it out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/midi_device.h"

namespace velmora {

// A button that appends an entry named "{prefix} {n}", n being the entry's
// position in the list from 1.
struct DeviceAddButton {
    std::string_view label;
    std::string_view name_prefix;
    MidiDeviceProfile profile;
};

inline constexpr std::array<DeviceAddButton, 4> kDeviceAddButtons = {{
    {"Add Keyboard", "Keyboard", MidiDeviceProfile::Keyboard},
    {"Add Launchpad", "Launchpad", MidiDeviceProfile::Launchpad},
    {"Add APC", "APC", MidiDeviceProfile::Apc},
    {"Add Generic", "Controller", MidiDeviceProfile::Generic},
}};

inline constexpr std::array<MidiDeviceProfile, 6> kDeviceProfileChoices = {
    MidiDeviceProfile::Keyboard,      MidiDeviceProfile::Launchpad,      MidiDeviceProfile::Apc,
    MidiDeviceProfile::PadController, MidiDeviceProfile::ControlSurface, MidiDeviceProfile::Generic,
};

void add_midi_device(std::vector<MidiDeviceConfig>& devices, const DeviceAddButton& button);

// The page marks at most one entry while it draws the list and removes it
// afterwards; a mark past the end removes nothing.
void remove_marked_device(std::vector<MidiDeviceConfig>& devices, std::optional<std::size_t> marked);

// One choice of a port drop-down: its label, the text it stores, and
// whether it is the stored port.
struct PortChoice {
    std::string label;
    std::string port;
    bool current = false;
};

// What a port drop-down shows: the port, or "None" when it is blank.
std::string port_choice_label(std::string_view port);
// "None" (empties the port), then every port name of the list.
std::vector<PortChoice> port_choices(const std::vector<std::string>& port_names, std::string_view current);

struct ChannelChoice {
    std::string label;
    std::uint8_t channel = 0;
};

// "Any MIDI Channel" for 0, else "Channel {n}".
std::string channel_choice_label(std::uint8_t channel);
// Any channel, then channels 1 to 16.
std::vector<ChannelChoice> channel_choices();

}  // namespace velmora
