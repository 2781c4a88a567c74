#pragma once
// A private JACK server for one test (the dummy driver: no sound hardware),
// and a libjack client that sends MIDI into Velmora's port from its own
// process callback, the way a keyboard's driver client would.

#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/core/spsc_ring.h"
#include "support/temp_folder.h"

namespace velmora::testing {

// Polls until `done` holds or the time is up; true when it held.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline bool jack_server_reachable() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("velmora-test-probe", JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

// `jackd -n <unique> --no-realtime --sync -d dummy -r 48000 -p 256`, the
// default server of this process while it lives; it dies with the test
// process. Synchronous: on a busy machine a client late for a cycle would
// otherwise lose that cycle's MIDI, and a test its messages.
class JackTestServer {
public:
    JackTestServer() : name_("velmora-midi-test-" + std::to_string(::getpid())), env_("JACK_DEFAULT_SERVER", name_) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::execlp("jackd", "jackd", "-n", name_.c_str(), "--no-realtime", "--sync", "-d", "dummy", "-r", "48000",
                     "-p", "256", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (!wait_until(jack_server_reachable, std::chrono::milliseconds(10000))) {
            stop();
            throw std::runtime_error("jackd did not answer");
        }
    }
    ~JackTestServer() { stop(); }
    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

private:
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const bool ended = wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

    std::string name_;
    ScopedEnv env_;
    pid_t pid_ = -1;
};

// A MIDI source port "out" (and a destination port "in", so output lists
// have an entry) of the client "velmora-test-keys".
class JackMidiKeys {
public:
    JackMidiKeys() {
        jack_status_t status{};
        client_ = jack_client_open("velmora-test-keys", JackNoStartServer, &status);
        if (!client_) throw std::runtime_error("no JACK client");
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &JackMidiKeys::process, this);
        jack_activate(client_);
    }
    ~JackMidiKeys() { jack_client_close(client_); }
    JackMidiKeys(const JackMidiKeys&) = delete;
    JackMidiKeys& operator=(const JackMidiKeys&) = delete;

    std::string source_port() const { return jack_port_name(out_); }

    // One more source port, "{client}:{name}".
    std::string add_source_port(const char* name) {
        return jack_port_name(jack_port_register(client_, name, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
    }

    // Every port of the server whose full name matches the regular expression.
    std::vector<std::string> ports(const char* pattern) const {
        std::vector<std::string> names;
        if (const char** found = jack_get_ports(client_, pattern, nullptr, 0)) {
            for (const char** name = found; *name; ++name) names.emplace_back(*name);
            jack_free(found);
        }
        return names;
    }

    // Returns once "out" is connected and the server has run two cycles
    // since: a connection only carries messages from the cycle after it is
    // made, and messages sent before that are lost.
    bool wait_for_listener() {
        if (!wait_until([&] { return jack_port_connected(out_) > 0; })) return false;
        const std::uint64_t seen = cycles_.load();
        return wait_until([&] { return cycles_.load() >= seen + 2; });
    }

    // Sent at the start of the next cycle.
    void send(std::initializer_list<std::uint8_t> bytes) {
        Message message;
        for (std::uint8_t byte : bytes) message.bytes[message.size++] = byte;
        while (!pending_.push(message)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    static constexpr int kMessagesPerCycle = 32;

    struct Message {
        std::array<std::uint8_t, 4> bytes{};
        std::size_t size = 0;
    };

    static int process(jack_nframes_t frames, void* user) {
        auto& self = *static_cast<JackMidiKeys*>(user);
        self.cycles_.fetch_add(1);
        void* buffer = jack_port_get_buffer(self.out_, frames);
        jack_midi_clear_buffer(buffer);
        // A cycle's MIDI buffer is small (the audio buffer's bytes): a few
        // dozen messages per cycle never overflow it.
        Message message;
        for (int sent = 0; sent < kMessagesPerCycle && self.pending_.pop(message); ++sent) {
            jack_midi_event_write(buffer, 0, message.bytes.data(), message.size);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    SpscRing<Message, 1024> pending_;
    std::atomic<std::uint64_t> cycles_{0};
};

}  // namespace velmora::testing
