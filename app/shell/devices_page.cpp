/*
 * List logic behind the device settings, kept apart from drawing: two functions edit the caller's
 * device list, the others build the labels and choices for its drop-downs.
 */
#include "app/shell/devices_page.h"

#include "app/core/text.h"

namespace velmora {

namespace {
constexpr std::string_view kNoPort = "None";
constexpr std::uint8_t kMidiChannels = 16;
}  // namespace

void add_midi_device(std::vector<MidiDeviceConfig>& devices, const DeviceAddButton& button) {
    MidiDeviceConfig device = default_midi_device_config();
    // The number counts entries of every kind: a Launchpad added after one keyboard becomes
    // "Launchpad 2".
    device.name = std::string(button.name_prefix) + " " + std::to_string(devices.size() + 1);
    device.profile = button.profile;
    devices.push_back(std::move(device));
}

void remove_marked_device(std::vector<MidiDeviceConfig>& devices, std::optional<std::size_t> marked) {
    // Erasing moves later entries down by one, so indices and references to them taken earlier no
    // longer hold.
    if (marked && *marked < devices.size()) devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(*marked));
}

std::string port_choice_label(std::string_view port) { return std::string(is_blank(port) ? kNoPort : port); }

// A stored port missing from `port_names` gets no choice of its own, though port_choice_label
// still shows its name.
std::vector<PortChoice> port_choices(const std::vector<std::string>& port_names, std::string_view current) {
    std::vector<PortChoice> choices;
    choices.reserve(port_names.size() + 1);
    choices.push_back({std::string(kNoPort), "", false});
    for (const std::string& name : port_names) choices.push_back({name, name, name == current});
    return choices;
}

std::string channel_choice_label(std::uint8_t channel) {
    return channel == 0 ? "Any MIDI Channel" : "Channel " + std::to_string(channel);
}

std::vector<ChannelChoice> channel_choices() {
    std::vector<ChannelChoice> choices;
    // The bound is inclusive because 0 stands for any channel, which makes 17 choices.
    for (std::uint8_t channel = 0; channel <= kMidiChannels; ++channel) {
        choices.push_back({channel_choice_label(channel), channel});
    }
    return choices;
}

}  // namespace velmora
