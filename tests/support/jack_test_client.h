#pragma once
// The test suite's JACK client: the devices and MIDI source a test needs on
// the JACK server that JACK_DEFAULT_SERVER names (never starting one).
// - Its audio inputs make it an output device: whatever is connected to them
//   (a stream opened on the client's name, or the ports of a client named in
//   connect_from) is captured into a buffer.
// - Its audio outputs make it an input device: they play a test signal, a
//   tone or a counting ramp, from the cycle after `play`.
// - Its MIDI output sends the events a test queues, at the next cycle (or
//   spread over cycles at a set rate); its MIDI input only gives the lists of
//   MIDI destinations an entry.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/core/result.h"

struct _jack_client;
struct _jack_port;

namespace velmora::testing {

struct JackTestPorts {
    std::size_t audio_inputs = 0;
    std::size_t audio_outputs = 0;
    bool midi_input = false;   // "midi_in"
    bool midi_output = false;  // "midi_out"
};

// What became of MIDI messages a test sent (JackTestClient::wait_for_delivery).
enum class MidiDelivery { Arrived, Overran, TimedOut };

// How often a test that needs every MIDI message tries (repeat_while_overrun):
// its tries are short, and a busy machine overruns several in a row.
inline constexpr int kMidiAttempts = 10;

struct TestSignal {
    enum class Kind { Silence, Tone, Counting };
    Kind kind = Kind::Silence;
    float frequency = 440.0f;
    float amplitude = 0.5f;

    // The same sine on every output.
    static TestSignal tone(float frequency, float amplitude) { return {Kind::Tone, frequency, amplitude}; }
    // Output c plays counting_sample(frame, c), frame counted from the start.
    static TestSignal counting() { return {Kind::Counting}; }
};

// A sample of the counting signal: (frame + 1000 c) mod 65536, over 65536.
// Exact in a float, so a copy shows every lost, doubled or swapped frame.
float counting_sample(std::uint64_t frame, std::size_t channel);

class JackTestClient {
public:
    static constexpr std::chrono::milliseconds kWait{5000};

    // Opens and activates the client; `capture_frames` per input is the
    // room of the capture buffer.
    static Result<std::unique_ptr<JackTestClient>> open(const std::string& name, JackTestPorts ports,
                                                        std::size_t capture_frames = 10 * 48000);
    ~JackTestClient();
    JackTestClient(const JackTestClient&) = delete;
    JackTestClient& operator=(const JackTestClient&) = delete;

    // The name the server gave it (another when the wanted one was taken).
    const std::string& name() const { return name_; }
    std::uint32_t sample_rate() const;

    // Connects the named client's audio outputs, in their order, to this
    // client's inputs, waiting for them to appear.
    Result<void> connect_from(const std::string& client, std::chrono::milliseconds wait = kWait);
    // Connects this client's audio outputs to the named client's audio inputs.
    Result<void> connect_to(const std::string& client, std::chrono::milliseconds wait = kWait);
    // Connects the MIDI output to a port by its full name ("client:port").
    Result<void> connect_midi_to(const std::string& port, std::chrono::milliseconds wait = kWait);
    // The full names of the MIDI ports; empty for a port the client lacks.
    std::string midi_output_port() const;
    std::string midi_input_port() const;
    // Registers one more MIDI output, which sends nothing; its full name.
    Result<std::string> register_midi_output(const std::string& port);

    // What the inputs received since the capture (re)started, per input.
    std::vector<std::vector<float>> captured() const;
    std::size_t captured_frames() const { return captured_.load(std::memory_order_acquire); }
    bool wait_for_captured_frames(std::size_t frames, std::chrono::milliseconds wait = kWait) const;
    // Forgets what was captured; returns once the next cycle captures anew.
    void restart_capture();

    void play(TestSignal signal);

    // One MIDI event (1 to kMidiEventBytes bytes, whatever they are), sent at
    // the start of the next cycle that has room for it. False when the queue
    // is full.
    static constexpr std::size_t kMidiEventBytes = 32;
    bool send_midi(std::span<const std::uint8_t> message);
    // At most `count` events go out per cycle from then on; 0: no limit.
    void limit_midi_per_cycle(std::size_t count) { midi_per_cycle_.store(count, std::memory_order_relaxed); }
    // Sends every event, waiting for room in the queue whenever it is full;
    // false when no room came within `wait`.
    bool send_all_midi(const std::vector<std::vector<std::uint8_t>>& events, std::chrono::milliseconds wait = kWait);
    // Returns once the MIDI output is connected and two cycles ran since: a
    // connection carries only the messages of the cycles after it was made.
    bool wait_for_midi_listener(std::chrono::milliseconds wait = kWait) const;
    // Waits for the messages queued so far, sent after the client counted
    // `xruns_before` overruns: until they left, a listener reading them in the
    // cycles that carried them, and two more cycles ran, by which the server
    // has reported an overrun of those cycles; then until `arrived` holds.
    // Such an overrun may have lost or repeated a message: the answer is then
    // Overran at once, rather than a wait for what may never come. Overruns
    // after the messages passed do not count, so a slow listener's window
    // stays as short as a fast one's.
    MidiDelivery wait_for_delivery(const std::function<bool()>& arrived, std::size_t xruns_before,
                                   std::chrono::milliseconds wait = kWait) const;

    // Cycles the server reported as overrun since the client opened. A busy
    // machine without real-time rights overruns now and then; data passed
    // between clients around an overrun may be lost or repeated, so a test
    // that compares samples exactly, or needs every MIDI message, repeats
    // itself when this counted one.
    std::size_t xruns() const { return xruns_.load(std::memory_order_relaxed); }

    // The full names of the client's ports (all of them with flags 0), as the
    // server lists them.
    std::vector<std::string> ports_of(const std::string& client, unsigned long flags = 0) const;
    bool client_exists(const std::string& client) const { return !ports_of(client).empty(); }
    // The full names of the ports connected to a port given by its full name.
    std::vector<std::string> connections_of(const std::string& port) const;

private:
    JackTestClient() = default;
    static int on_process(std::uint32_t frames, void* self);
    static int on_xrun(void* self);
    void process(std::uint32_t frames);
    // Returns once the process callback ran `count` more times.
    bool wait_for_cycles(std::uint64_t count, std::chrono::milliseconds wait) const;
    Result<void> connect_ports(const std::string& client, unsigned long their_flags, bool they_send,
                               const std::vector<_jack_port*>& ours, const char* type,
                               std::chrono::milliseconds wait);

    struct MidiMessage {
        std::uint8_t bytes[kMidiEventBytes] = {};
        std::uint8_t size = 0;
    };
    static constexpr std::size_t kMidiRing = 256;

    _jack_client* client_ = nullptr;
    std::string name_;
    std::vector<_jack_port*> inputs_;
    std::vector<_jack_port*> outputs_;
    _jack_port* midi_output_ = nullptr;
    _jack_port* midi_input_ = nullptr;

    // Capture: the process thread writes past captured_, tests read before it.
    std::vector<std::vector<float>> capture_;
    std::atomic<std::size_t> captured_{0};
    std::atomic<std::size_t> xruns_{0};
    std::atomic<std::uint64_t> cycles_{0};
    std::atomic<std::uint32_t> restart_requested_{0};
    std::atomic<std::uint32_t> restart_done_{0};

    // Playing: the test thread publishes a signal by raising the generation.
    std::atomic<int> signal_kind_{0};
    std::atomic<float> signal_frequency_{440.0f};
    std::atomic<float> signal_amplitude_{0.5f};
    std::atomic<std::uint32_t> signal_generation_{0};
    std::uint32_t playing_generation_ = 0;  // process thread only
    TestSignal playing_;                    // process thread only
    std::uint64_t signal_frame_ = 0;        // process thread only

    // MIDI: one writer (the test), one reader (the process thread).
    MidiMessage midi_ring_[kMidiRing];
    std::atomic<std::size_t> midi_written_{0};
    std::atomic<std::size_t> midi_read_{0};
    std::atomic<std::size_t> midi_per_cycle_{0};
};

// Runs `once` again while its result counts overruns (its `xruns` member),
// at most `attempts` times in all; the last result. A test compares samples
// exactly only when that result counts none.
template <class Run>
auto repeat_while_overrun(Run once, int attempts = 5) {
    auto result = once();
    for (int attempt = 1; attempt < attempts && result.xruns > 0; ++attempt) result = once();
    return result;
}

// JackTestClient::open for a test: a client that cannot be opened fails the
// test and gives null.
std::unique_ptr<JackTestClient> open_test_client(const std::string& name, JackTestPorts ports);

}  // namespace velmora::testing
