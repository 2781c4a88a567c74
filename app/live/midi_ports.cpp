#include "app/live/midi_ports.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <array>
#include <atomic>
#include <optional>
#include <semaphore>
#include <thread>

#include "app/core/spsc_ring.h"

namespace velmora {

namespace {

// Messages waiting for the connection thread; a burst beyond this while the
// thread is busy loses its newest messages rather than block the MIDI system.
constexpr std::size_t kPendingMessages = 1024;

struct RawMidiMessage {
    double timestamp = 0.0;
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t size = 0;
};

// Opening a client is how JACK answers; it is closed again at once.
bool jack_server_answers() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open(std::string(kMidiClientName).c_str(), JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

template <class Client>
Result<std::unique_ptr<Client>> open_client() {
    const RtMidi::Api api = jack_server_answers() ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
    try {
        return std::make_unique<Client>(api, std::string(kMidiClientName));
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

// One open port. The MIDI system calls `receive` on its own thread, a
// real-time one under JACK: it only copies the message into the ring. The
// connection thread hands the messages to the handler.
class MidiSourceConnection final : public DeviceConnection {
public:
    MidiSourceConnection(std::unique_ptr<RtMidiIn> client, MidiMessageHandler handler)
        : client_(std::move(client)), handler_(std::move(handler)), thread_([this] { run(); }) {}

    ~MidiSourceConnection() override {
        // No more messages once the client is gone; then the thread may go.
        client_.reset();
        stopping_.store(true, std::memory_order_relaxed);
        wake_.release();
        thread_.join();
    }

    Result<void> open(unsigned int port) {
        client_->setCallback(&MidiSourceConnection::receive, this);
        try {
            client_->openPort(port, std::string(kMidiConnectionName));
        } catch (const RtMidiError& error) {
            return fail(error.getMessage());
        }
        return {};
    }

private:
    static void receive(double timestamp, std::vector<unsigned char>* message, void* user) {
        auto& self = *static_cast<MidiSourceConnection*>(user);
        RawMidiMessage raw;
        raw.timestamp = timestamp;
        raw.size = static_cast<std::uint8_t>(std::min<std::size_t>(message->size(), raw.bytes.size()));
        for (std::size_t i = 0; i < raw.size; ++i) raw.bytes[i] = (*message)[i];
        if (self.pending_.push(raw)) self.wake_.release();
    }

    void run() {
        RawMidiMessage raw;
        for (;;) {
            wake_.acquire();
            while (pending_.pop(raw)) handler_(raw.timestamp, std::span(raw.bytes.data(), raw.size));
            if (stopping_.load(std::memory_order_relaxed)) return;
        }
    }

    std::unique_ptr<RtMidiIn> client_;
    MidiMessageHandler handler_;
    SpscRing<RawMidiMessage, kPendingMessages> pending_;
    std::counting_semaphore<> wake_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;  // last: started once everything it uses exists
};

}  // namespace

Result<std::vector<std::string>> list_midi_source_ports() { return list_ports<RtMidiIn>(); }

Result<std::vector<std::string>> list_midi_destination_ports() { return list_ports<RtMidiOut>(); }

bool same_midi_port(std::string_view listed, std::string_view stored) {
    return without_alsa_numbers(listed) == without_alsa_numbers(stored);
}

Result<std::unique_ptr<DeviceConnection>> open_midi_source(std::string_view port_name_wanted,
                                                           MidiMessageHandler handler) {
    auto client = open_client<RtMidiIn>();
    if (!client) return fail(client.error());
    std::optional<unsigned int> port;
    const unsigned int count = (*client)->getPortCount();
    for (unsigned int index = 0; index < count && !port; ++index) {
        const auto name = port_name(**client, index);
        if (name && same_midi_port(*name, port_name_wanted)) port = index;
    }
    if (!port) return fail("port not found: " + std::string(port_name_wanted));
    auto connection = std::make_unique<MidiSourceConnection>(std::move(*client), std::move(handler));
    if (auto opened = connection->open(*port); !opened) return fail(opened.error());
    return std::unique_ptr<DeviceConnection>(std::move(connection));
}

}  // namespace velmora
