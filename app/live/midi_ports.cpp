/*
 * Each call tries to open a JACK client and turns to ALSA only when it gets none. No choice is
 * kept between calls, so a list and a later open may use different systems.
 */
#include "app/live/midi_ports.h"

#include "app/live/alsa_midi_ports.h"
#include "app/live/jack_midi_ports.h"

namespace velmora {

namespace {

Result<std::vector<std::string>> list_ports(MidiPortSide side) {
    // The client lives until the names have been gathered, then goes with the handle.
    if (JackClientHandle jack = open_jack_midi_client()) return jack_midi_port_names(jack.get(), side);
    return list_alsa_midi_ports(side);
}

// "Synth:Out 20:0" becomes "Synth:Out": the text after the last space must be digits around one
// colon. "Synth 2" has no colon there and stays whole, as does a name ending in "1:2:3", whose
// second colon fails the digit test.
std::string_view without_alsa_numbers(std::string_view name) {
    const std::size_t space = name.rfind(' ');
    if (space == std::string_view::npos) return name;
    const std::string_view numbers = name.substr(space + 1);
    const std::size_t colon = numbers.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == numbers.size()) return name;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i != colon && (numbers[i] < '0' || numbers[i] > '9')) return name;
    }
    return name.substr(0, space);
}

}  // namespace

Result<std::vector<std::string>> list_midi_source_ports() { return list_ports(MidiPortSide::Source); }

Result<std::vector<std::string>> list_midi_destination_ports() { return list_ports(MidiPortSide::Destination); }

bool same_midi_port(std::string_view listed, std::string_view stored) {
    return without_alsa_numbers(listed) == without_alsa_numbers(stored);
}

Result<std::unique_ptr<DeviceConnection>> open_midi_source(std::string_view port_name, MidiMessageHandler handler) {
    if (JackClientHandle jack = open_jack_midi_client()) {
        return open_jack_midi_source(std::move(jack), port_name, std::move(handler));
    }
    return open_alsa_midi_source(port_name, std::move(handler));
}

}  // namespace velmora
