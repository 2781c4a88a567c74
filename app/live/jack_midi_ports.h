#pragma once
// MIDI ports of a JACK server, read with libjack itself: the port's process
// callback only copies events into a preallocated ring, dropping what does
// not fit, so a flood of messages, malformed ones included, can neither
// block the server's real-time thread nor make it allocate.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/result.h"
#include "app/live/device_connection.h"
#include "app/live/midi_ports.h"

struct _jack_client;

namespace velmora {

struct JackClientCloser {
    void operator()(_jack_client* client) const;
};
using JackClientHandle = std::unique_ptr<_jack_client, JackClientCloser>;

// A client named kMidiClientName (or the server's variant of it when that
// name is taken) on the server JACK_DEFAULT_SERVER names, never starting one;
// null when no server answers.
JackClientHandle open_jack_midi_client();

// The full names ("client:port") of the server's MIDI ports on that side.
std::vector<std::string> jack_midi_port_names(_jack_client* client, MidiPortSide side);

// Opens a port named kMidiConnectionName on the client and connects the first
// source port that matches (same_midi_port) to it. Errors: "port not found:
// {name}", "invalid port" when the connection is refused, or what failed.
Result<std::unique_ptr<DeviceConnection>> open_jack_midi_source(JackClientHandle client, std::string_view port_name,
                                                                MidiMessageHandler handler);

}  // namespace velmora
