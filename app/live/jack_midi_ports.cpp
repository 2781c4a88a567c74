/*
 * Connects a JACK MIDI source port to a handler. A client is opened first; its handle then passes
 * into a connection, which registers an input port, activates the client and links the two ports.
 * From then on the process callback parses events and queues them in the pump, with time stamps
 * measured from the message before. Releasing the connection closes the client and so ends the
 * callbacks.
 */
#include "app/live/jack_midi_ports.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>

#include "app/live/midi_event_reader.h"
#include "app/live/midi_message_pump.h"

namespace velmora {

namespace {

// One open port. JACK calls `process` on its real-time thread, which only
// reads the port's events into the pump's ring; the pump's own thread hands
// them to the handler.
class JackMidiSourceConnection final : public DeviceConnection {
public:
    explicit JackMidiSourceConnection(MidiMessageHandler handler) : pump_(std::move(handler)) {}

    // The order matters: once the client is activated, JACK may call `process` at any moment, so
    // the port and sample rate are set before, and JACK connects only ports of an active client.
    // On failure the caller drops the connection, which closes the client.
    Result<void> open(JackClientHandle client, const std::string& source) {
        client_ = std::move(client);
        port_ = jack_port_register(client_.get(), std::string(kMidiConnectionName).c_str(), JACK_DEFAULT_MIDI_TYPE,
                                   JackPortIsInput, 0);
        if (port_ == nullptr) return fail("the JACK MIDI input port could not be registered");
        sample_rate_ = std::max<jack_nframes_t>(jack_get_sample_rate(client_.get()), 1);
        if (jack_set_process_callback(client_.get(), &JackMidiSourceConnection::on_process, this) != 0 ||
            jack_activate(client_.get()) != 0) {
            return fail("the JACK MIDI client could not be activated");
        }
        const int connected = jack_connect(client_.get(), source.c_str(), jack_port_name(port_));
        // EEXIST means the two ports are already connected, which serves just as well.
        if (connected != 0 && connected != EEXIST) return fail("invalid port");
        return {};
    }

private:
    static int on_process(jack_nframes_t frames, void* self) {
        static_cast<JackMidiSourceConnection*>(self)->process(frames);
        return 0;
    }

    void process(jack_nframes_t frames) noexcept {
        void* buffer = jack_port_get_buffer(port_, frames);
        if (buffer == nullptr) return;
        const jack_nframes_t cycle_start = jack_last_frame_time(client_.get());
        const std::uint32_t count = jack_midi_get_event_count(buffer);
        bool pushed = false;
        for (std::uint32_t index = 0; index < count; ++index) {
            jack_midi_event_t event{};
            if (jack_midi_event_get(&event, buffer, index) != 0 || event.buffer == nullptr) continue;
            // The reader is kept across events and cycles; an event that yields no message is
            // skipped and leaves the time of the last message as it was.
            const auto message = read_midi_event(reader_, std::span<const std::uint8_t>(event.buffer, event.size));
            if (!message) continue;
            // `event.time` is a frame offset within this cycle, so adding the cycle's start gives
            // a position comparable across cycles.
            pump_.push(raw_midi_message(seconds_since_last_message(cycle_start + event.time), *message));
            pushed = true;
        }
        if (pushed) pump_.wake();
    }

    // The time stamp the handler gets: seconds since the previous message,
    // 0 for the first.
    double seconds_since_last_message(jack_nframes_t frame) noexcept {
        // The unsigned subtraction stays right when the 32-bit frame counter wraps. At a rate of
        // 48000, messages 24000 frames apart give 0.5.
        const double seconds =
            any_message_ ? static_cast<double>(frame - last_message_frame_) / static_cast<double>(sample_rate_) : 0.0;
        any_message_ = true;
        last_message_frame_ = frame;
        return seconds;
    }

    MidiMessagePump pump_;
    // The process thread's own.
    MidiEventReader reader_;
    bool any_message_ = false;
    jack_nframes_t last_message_frame_ = 0;
    jack_nframes_t sample_rate_ = 1;
    jack_port_t* port_ = nullptr;
    // Last: closed first, so no process call outlives what it uses.
    JackClientHandle client_;
};

}  // namespace

void JackClientCloser::operator()(jack_client_t* client) const {
    // Deactivating first stops the process callback before the client is closed.
    jack_deactivate(client);
    jack_client_close(client);
}

JackClientHandle open_jack_midi_client() {
    jack_status_t status{};
    // With JackNoStartServer the open fails when no server runs, instead of starting one; the
    // handle is then empty.
    return JackClientHandle(jack_client_open(std::string(kMidiClientName).c_str(), JackNoStartServer, &status));
}

std::vector<std::string> jack_midi_port_names(jack_client_t* client, MidiPortSide side) {
    // The flags describe a port as JACK sees it, so a port this program reads from is an output.
    const unsigned long flags = side == MidiPortSide::Source ? JackPortIsOutput : JackPortIsInput;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    std::vector<std::string> names;
    if (ports == nullptr) return names;
    for (const char** port = ports; *port != nullptr; ++port) names.emplace_back(*port);
    // The array was allocated by JACK and must go back through its own free; the names were copied
    // above.
    jack_free(ports);
    return names;
}

Result<std::unique_ptr<DeviceConnection>> open_jack_midi_source(JackClientHandle client, std::string_view port_name,
                                                                MidiMessageHandler handler) {
    const std::vector<std::string> sources = jack_midi_port_names(client.get(), MidiPortSide::Source);
    const auto source = std::find_if(sources.begin(), sources.end(),
                                     [&](const std::string& name) { return same_midi_port(name, port_name); });
    if (source == sources.end()) return fail("port not found: " + std::string(port_name));
    auto connection = std::make_unique<JackMidiSourceConnection>(std::move(handler));
    // JACK connects by exact port name, so the listed name found above is passed on, not
    // `port_name`.
    if (auto opened = connection->open(std::move(client), *source); !opened) return fail(opened.error());
    return std::unique_ptr<DeviceConnection>(std::move(connection));
}

}  // namespace velmora
