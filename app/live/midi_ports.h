#pragma once
// The system's MIDI ports: JACK MIDI when a JACK server answers (read with
// libjack), else the ALSA sequencer (through RtMidi). Each use opens its own
// client under the name "Velmora"; an opened port connects under the name
// "velmora-midi".

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/result.h"
#include "app/live/device_connection.h"

namespace velmora {

inline constexpr std::string_view kMidiClientName = "Velmora";
inline constexpr std::string_view kMidiConnectionName = "velmora-midi";
// No MIDI system answered: neither a JACK server nor the ALSA sequencer.
inline constexpr std::string_view kMidiUnavailable = "MIDI support could not be initialized";

// Which end of a connection a port list names: the ports that send (what an
// input reads from) or those that receive.
enum class MidiPortSide { Source, Destination };

// The ports a MIDI input can read from, and those a MIDI output can write
// to. A port whose name cannot be read is left out.
Result<std::vector<std::string>> list_midi_source_ports();
Result<std::vector<std::string>> list_midi_destination_ports();

// ALSA ends a port's name with its client:port numbers ("... 20:0"), which
// change from one session to the next: a stored name matches the port
// whatever numbers either carries.
bool same_midi_port(std::string_view listed, std::string_view stored);

// Gets every message of an open port, in order, on the connection's own
// thread (never a real-time one). Only a message's first three bytes are
// handed on: nothing downstream reads more. System-exclusive messages,
// timing clock, time code quarter frames and active sensing are left out;
// a burst the handler cannot keep up with loses its newest messages.
using MidiMessageHandler = std::function<void(double timestamp, std::span<const std::uint8_t> message)>;

// Opens the first source port whose name matches (same_midi_port). Errors:
// kMidiUnavailable, "port not found: {name}", or the MIDI system's own text.
// Releasing the connection closes the port and then stops its thread.
Result<std::unique_ptr<DeviceConnection>> open_midi_source(std::string_view port_name, MidiMessageHandler handler);

}  // namespace velmora
