/*
 * Lists the ALSA sequencer's MIDI ports and opens one of them as a live source. Each call makes
 * its own RtMidi client: listing drops it once the names are read, while opening finds the port by
 * name and moves the client into a connection object that keeps it. Messages then pass from
 * RtMidi's thread into that connection's pump, which was given the caller's handler.
 */
#include "app/live/alsa_midi_ports.h"

#include <rtmidi/RtMidi.h>

#include <optional>

#include "app/live/midi_message_pump.h"

namespace velmora {

namespace {

// RtMidi reports a failed client by throwing from the constructor; callers get kMidiUnavailable
// instead.
template <class Client>
Result<std::unique_ptr<Client>> open_client() {
    try {
        return std::make_unique<Client>(RtMidi::LINUX_ALSA, std::string(kMidiClientName));
    } catch (const RtMidiError&) {
        return fail(std::string(kMidiUnavailable));
    }
}

// The port's name, or none when it cannot be read.
std::optional<std::string> port_name(RtMidi& client, unsigned int index) {
    try {
        std::string name = client.getPortName(index);
        if (name.empty()) return std::nullopt;
        return name;
    } catch (const RtMidiError&) {
        return std::nullopt;
    }
}

// Unreadable ports are left out, so a position in the list is not a port number: if port 1 of 0 to
// 2 fails, the second name belongs to port 2.
std::vector<std::string> port_names(RtMidi& client) {
    std::vector<std::string> names;
    const unsigned int count = client.getPortCount();
    for (unsigned int index = 0; index < count; ++index) {
        if (auto name = port_name(client, index)) names.push_back(std::move(*name));
    }
    return names;
}

template <class Client>
Result<std::vector<std::string>> list_ports() {
    auto client = open_client<Client>();
    if (!client) return fail(client.error());
    return port_names(**client);
}

// One open port. RtMidi calls `receive` on its own thread, which only copies
// the message into the pump's ring.
class AlsaMidiSourceConnection final : public DeviceConnection {
public:
    AlsaMidiSourceConnection(std::unique_ptr<RtMidiIn> client, MidiMessageHandler handler)
        : pump_(std::move(handler)), client_(std::move(client)) {}

    Result<void> open(unsigned int port) {
        // Set before the port opens, so the first message already finds its receiver. RtMidi keeps
        // `this`, so the object must stay at its address while the client lives.
        client_->setCallback(&AlsaMidiSourceConnection::receive, this);
        try {
            client_->openPort(port, std::string(kMidiConnectionName));
        } catch (const RtMidiError& error) {
            return fail(error.getMessage());
        }
        return {};
    }

private:
    static void receive(double timestamp, std::vector<unsigned char>* message, void* user) {
        auto& self = *static_cast<AlsaMidiSourceConnection*>(user);
        // Pushed before the wake, so the message is in the ring when the pump looks.
        self.pump_.push(raw_midi_message(timestamp, *message));
        self.pump_.wake();
    }

    MidiMessagePump pump_;
    // Last: closed first, so no message arrives once the pump is gone.
    std::unique_ptr<RtMidiIn> client_;
};

}  // namespace

Result<std::vector<std::string>> list_alsa_midi_ports(MidiPortSide side) {
    return side == MidiPortSide::Source ? list_ports<RtMidiIn>() : list_ports<RtMidiOut>();
}

Result<std::unique_ptr<DeviceConnection>> open_alsa_midi_source(std::string_view port_name_wanted,
                                                                MidiMessageHandler handler) {
    auto client = open_client<RtMidiIn>();
    if (!client) return fail(client.error());
    std::optional<unsigned int> port;
    const unsigned int count = (*client)->getPortCount();
    // The first match wins, and a port whose name cannot be read is passed over. The search runs
    // on the client that opens the port, since numbers can change as devices come and go.
    for (unsigned int index = 0; index < count && !port; ++index) {
        const auto name = port_name(**client, index);
        if (name && same_midi_port(*name, port_name_wanted)) port = index;
    }
    if (!port) return fail("port not found: " + std::string(port_name_wanted));
    auto connection = std::make_unique<AlsaMidiSourceConnection>(std::move(*client), std::move(handler));
    // On failure the connection goes out of scope here and takes its client and pump with it.
    if (auto opened = connection->open(*port); !opened) return fail(opened.error());
    return std::unique_ptr<DeviceConnection>(std::move(connection));
}

}  // namespace velmora
