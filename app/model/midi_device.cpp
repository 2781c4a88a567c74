/*
 * Holds the name tables and JSON schema of a MIDI controller's configuration, plus the rules for
 * its display name and for whether it is active. Reading and writing share the one schema, so both
 * use the same keys.
 */
#include "app/model/midi_device.h"

#include <array>

#include "app/model/json_record.h"

namespace velmora {

namespace {
// Entries follow the order of the MidiDeviceProfile enumerators, as do the labels below; a new
// profile needs an entry at the same place in both.
constexpr std::array<std::string_view, 6> kProfileNames = {"keyboard",       "launchpad",       "apc",
                                                           "pad_controller", "control_surface", "generic"};
constexpr std::array<std::string_view, 6> kProfileLabels = {"Keyboard",       "Launchpad",       "APC",
                                                            "Pad Controller", "Control Surface", "Generic MIDI"};

// These defaults repeat the struct's member initialisers, so change the two together.
const auto kSchema = json::record<MidiDeviceConfig>("MidiDeviceConfig",
    json::defaulted("name", &MidiDeviceConfig::name, ""),
    json::defaulted("profile", &MidiDeviceConfig::profile, MidiDeviceProfile::Keyboard),
    json::defaulted("enabled", &MidiDeviceConfig::enabled, true),
    json::defaulted("input_port", &MidiDeviceConfig::input_port, ""),
    json::defaulted("output_port", &MidiDeviceConfig::output_port, ""),
    json::defaulted("midi_channel", &MidiDeviceConfig::midi_channel, 0));
}  // namespace

// The unnamed argument only selects the overload by type; its value is not used.
std::span<const std::string_view> variant_names(MidiDeviceProfile) { return kProfileNames; }

std::string_view midi_device_profile_label(MidiDeviceProfile profile) {
    // The enumerator is the index and is not range-checked, so it must be one of the declared
    // values.
    return kProfileLabels[static_cast<std::size_t>(profile)];
}

std::string midi_device_display_name(const MidiDeviceConfig& config) {
    if (!is_blank(config.name)) return config.name;
    // The output port is not considered: a device with only that set shows its profile label.
    if (!is_blank(config.input_port)) return config.input_port;
    return std::string(midi_device_profile_label(config.profile));
}

bool midi_device_is_active(const MidiDeviceConfig& config) { return config.enabled && !is_blank(config.input_port); }

void write_json(json::Writer& w, const MidiDeviceConfig& config) { json::write_record(w, config, kSchema); }
bool read_json(json::Reader& r, MidiDeviceConfig& config) { return json::read_record(r, config, kSchema); }

}  // namespace velmora
