/*
 * Registers a JACK client whose process callback records its inputs, generates a signal on its
 * outputs and forwards queued MIDI events, while a test thread steers it. The two threads share
 * only atomics and the buffers those guard: one side fills a buffer, then publishes a counter with
 * release, and the other loads that counter with acquire before touching the data. The test thread
 * never blocks the callback; it raises a request or counter and polls with wait_until for the
 * callback's answer. The cycle counter serves as the clock for waits that need whole cycles to
 * pass.
 */
#include "support/jack_test_client.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

#include "support/wait_until.h"

namespace velmora::testing {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// jack_get_ports reads its name pattern as a regular expression, so a client name such as "synth
// (2)" has to be escaped to match literally.
std::string escape_regex(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (std::strchr(".^$|()[]{}*+?\\", c) != nullptr) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Ports listed by the server, freed the way it asks.
std::vector<std::string> list_ports(jack_client_t* client, const std::string& owner, const char* type,
                                    unsigned long flags) {
    // The leading caret and the closing colon pin the whole client name: "synth" matches
    // "synth:out_1" but not "synth-01:out_1" or "my synth:out_1".
    const std::string pattern = "^" + escape_regex(owner) + ":";
    const char** ports = jack_get_ports(client, pattern.c_str(), type, flags);
    std::vector<std::string> names;
    if (ports == nullptr) return names;
    for (const char** port = ports; *port != nullptr; ++port) names.emplace_back(*port);
    jack_free(ports);
    return names;
}

}  // namespace

// Channels lie 1000 steps apart, so swapped channels show up as well as shifted frames. Frame
// 65000 on channel 1 gives 66000 mod 65536 = 464, hence 464 / 65536, about 0.0071.
float counting_sample(std::uint64_t frame, std::size_t channel) {
    return static_cast<float>((frame + 1000 * channel) % 65536) / 65536.0f;
}

Result<std::unique_ptr<JackTestClient>> JackTestClient::open(const std::string& name, JackTestPorts ports,
                                                             std::size_t capture_frames) {
    // Held by pointer from the start because JACK gets the object's address below: moving the
    // unique_ptr out to the caller leaves that address valid. Each failing return also destroys
    // it, and the destructor then closes whatever was opened.
    std::unique_ptr<JackTestClient> self(new JackTestClient());
    jack_status_t status{};
    self->client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (self->client_ == nullptr) return fail("no JACK server answers (status " + std::to_string(status) + ")");
    self->name_ = jack_get_client_name(self->client_);
    for (std::size_t i = 0; i < ports.audio_inputs; ++i) {
        const std::string port = "in_" + std::to_string(i + 1);
        self->inputs_.push_back(
            jack_port_register(self->client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        // The full room is allocated here, before activation, so the process callback only copies
        // into it and never allocates.
        self->capture_.emplace_back(capture_frames, 0.0f);
    }
    for (std::size_t i = 0; i < ports.audio_outputs; ++i) {
        const std::string port = "out_" + std::to_string(i + 1);
        self->outputs_.push_back(
            jack_port_register(self->client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    }
    if (ports.midi_output) {
        self->midi_output_ =
            jack_port_register(self->client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    }
    if (ports.midi_input) {
        self->midi_input_ = jack_port_register(self->client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    }
    // Registration gives null on failure, and the loops above store that null; this one check
    // covers them all, before the callback could use such a port. A MIDI port counts only if it
    // was asked for.
    const bool registered = std::ranges::find(self->inputs_, nullptr) == self->inputs_.end() &&
                            std::ranges::find(self->outputs_, nullptr) == self->outputs_.end() &&
                            (!ports.midi_output || self->midi_output_ != nullptr) &&
                            (!ports.midi_input || self->midi_input_ != nullptr);
    if (!registered) return fail("a port of the test client could not be registered");
    // Callbacks must be set while the client is still inactive. From jack_activate on, process may
    // run on JACK's thread at any time, so everything it reads without atomics, such as the port
    // lists, has to be complete by then.
    jack_set_process_callback(self->client_, &JackTestClient::on_process, self.get());
    jack_set_xrun_callback(self->client_, &JackTestClient::on_xrun, self.get());
    if (jack_activate(self->client_) != 0) return fail("the test client could not be activated");
    return self;
}

JackTestClient::~JackTestClient() {
    if (client_ == nullptr) return;
    // Deactivating first ends the process calls, which use the members that are destroyed after
    // this body.
    jack_deactivate(client_);
    jack_client_close(client_);
}

std::uint32_t JackTestClient::sample_rate() const { return jack_get_sample_rate(client_); }

int JackTestClient::on_process(std::uint32_t frames, void* self) {
    static_cast<JackTestClient*>(self)->process(frames);
    return 0;
}

int JackTestClient::on_xrun(void* self) {
    static_cast<JackTestClient*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void JackTestClient::process(std::uint32_t frames) {
    // Counted at the start of a cycle, not at its end; wait_for_cycles callers have to allow for
    // that.
    cycles_.fetch_add(1, std::memory_order_release);

    // Capture.
    const std::uint32_t restart = restart_requested_.load(std::memory_order_acquire);
    // Restart handshake: the position goes back to zero before restart_done_ is published, so a
    // caller that sees its request answered also sees the old frames gone. Several requests raised
    // before one cycle are answered together.
    if (restart != restart_done_.load(std::memory_order_relaxed)) {
        captured_.store(0, std::memory_order_release);
        restart_done_.store(restart, std::memory_order_release);
    }
    if (!inputs_.empty()) {
        const std::size_t at = captured_.load(std::memory_order_relaxed);
        // Clamped to the room left, and zero once the buffer is full. With room for 480000 frames,
        // 479900 captured and a block of 128, the last 100 are taken and the rest dropped. The
        // first buffer's size stands for all, since open gives each the same.
        const std::size_t taken = std::min<std::size_t>(frames, capture_[0].size() - at);
        for (std::size_t c = 0; c < inputs_.size(); ++c) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(inputs_[c], frames));
            std::copy_n(in, taken, capture_[c].data() + at);
        }
        // Published after every channel was copied, so a reader never counts frames that some
        // channel still lacks.
        captured_.store(at + taken, std::memory_order_release);
    }

    // Playing.
    const std::uint32_t generation = signal_generation_.load(std::memory_order_acquire);
    // The acquire load of the generation makes the relaxed stores that play did before raising it
    // visible here. The copy in playing_ then stays fixed for the whole block, and the frame count
    // restarts so that the new signal begins at frame 0.
    if (generation != playing_generation_) {
        playing_generation_ = generation;
        playing_.kind = static_cast<TestSignal::Kind>(signal_kind_.load(std::memory_order_relaxed));
        playing_.frequency = signal_frequency_.load(std::memory_order_relaxed);
        playing_.amplitude = signal_amplitude_.load(std::memory_order_relaxed);
        signal_frame_ = 0;
    }
    const double rate = jack_get_sample_rate(client_);
    for (std::size_t c = 0; c < outputs_.size(); ++c) {
        auto* out = static_cast<float*>(jack_port_get_buffer(outputs_[c], frames));
        for (std::uint32_t i = 0; i < frames; ++i) {
            const std::uint64_t frame = signal_frame_ + i;
            switch (playing_.kind) {
                case TestSignal::Kind::Silence: out[i] = 0.0f; break;
                case TestSignal::Kind::Tone:
                    out[i] = playing_.amplitude *
                             static_cast<float>(std::sin(kTwoPi * playing_.frequency * static_cast<double>(frame) / rate));
                    break;
                case TestSignal::Kind::Counting: out[i] = counting_sample(frame, c); break;
            }
        }
    }
    // Advanced once per cycle, after all outputs, so channels share the same frame numbers and the
    // signal runs on without a jump: with blocks of 128, the third one starts at frame 256.
    signal_frame_ += frames;

    // MIDI.
    if (midi_output_ != nullptr) {
        void* buffer = jack_port_get_buffer(midi_output_, frames);
        // JACK requires the MIDI output buffer to be cleared in each cycle before events are
        // written, even when none are queued; otherwise old contents could go out again.
        jack_midi_clear_buffer(buffer);
        const std::size_t read_before = midi_read_.load(std::memory_order_relaxed);
        const std::size_t limit = midi_per_cycle_.load(std::memory_order_relaxed);
        std::size_t written = midi_written_.load(std::memory_order_acquire);
        // Caps this cycle's share of the queue. With 10 events read, 20 written and a limit of 4,
        // the loop stops at min(20, 14) = 14 and leaves six for later cycles.
        if (limit != 0) written = std::min(written, read_before + limit);
        std::size_t read = read_before;
        for (; read != written; ++read) {
            const MidiMessage& message = midi_ring_[read % kMidiRing];
            // A write fails when the port buffer has no room left. The event then stays unread in
            // the ring and is tried again first in the next cycle, which keeps the order.
            if (jack_midi_event_write(buffer, 0, message.bytes, message.size) != 0) break;
        }
        // Release hands the slots back to send_midi only after their bytes were copied out.
        midi_read_.store(read, std::memory_order_release);
    }
}

std::vector<std::vector<float>> JackTestClient::captured() const {
    // Read once, so all channels come back equally long even while the callback goes on capturing
    // behind this point.
    const std::size_t frames = captured_frames();
    std::vector<std::vector<float>> channels;
    for (const std::vector<float>& channel : capture_) {
        channels.emplace_back(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(frames));
    }
    return channels;
}

// The count stops at the capture_frames given to open, so a larger request can only end in the
// timeout.
bool JackTestClient::wait_for_captured_frames(std::size_t frames, std::chrono::milliseconds wait) const {
    return wait_until([&] { return captured_frames() >= frames; }, wait);
}

// The answer comes from the process callback, so this needs a running client. Waiting for the
// exact number raised here keeps an earlier restart from passing for this one.
void JackTestClient::restart_capture() {
    const std::uint32_t request = restart_requested_.fetch_add(1, std::memory_order_acq_rel) + 1;
    wait_until([&] { return restart_done_.load(std::memory_order_acquire) == request; });
}

void JackTestClient::play(TestSignal signal) {
    signal_kind_.store(static_cast<int>(signal.kind), std::memory_order_relaxed);
    signal_frequency_.store(signal.frequency, std::memory_order_relaxed);
    signal_amplitude_.store(signal.amplitude, std::memory_order_relaxed);
    // Raised last, with release: the callback looks at the three values only after it sees a new
    // generation. Playing the same signal again therefore also restarts it from frame 0.
    signal_generation_.fetch_add(1, std::memory_order_release);
}

bool JackTestClient::send_midi(std::span<const std::uint8_t> message) {
    if (message.empty() || message.size() > kMidiEventBytes) return false;
    const std::size_t written = midi_written_.load(std::memory_order_relaxed);
    // Both counters keep growing and are reduced only to index the ring, which tells full from
    // empty. With 300 written and 44 read the difference is 256, so the ring is full: slot 300 mod
    // 256 = 44 still holds the next event to be read.
    if (written - midi_read_.load(std::memory_order_acquire) == kMidiRing) return false;
    MidiMessage& slot = midi_ring_[written % kMidiRing];
    std::copy(message.begin(), message.end(), slot.bytes);
    slot.size = static_cast<std::uint8_t>(message.size());
    // The slot has to be filled before this store, since the callback may read it right
    // afterwards.
    midi_written_.store(written + 1, std::memory_order_release);
    return true;
}

bool JackTestClient::send_all_midi(const std::vector<std::vector<std::uint8_t>>& events,
                                   std::chrono::milliseconds wait) {
    for (const std::vector<std::uint8_t>& event : events) {
        // The wait applies to each event anew, so the whole call may take longer than it. After a
        // false, the events before the failing one are already queued.
        if (!wait_until([&] { return send_midi(event); }, wait)) return false;
    }
    return true;
}

bool JackTestClient::wait_for_cycles(std::uint64_t count, std::chrono::milliseconds wait) const {
    // Cycles are counted as they begin, so one more may only mean that a cycle has started. After
    // two more, at least one whole cycle began and ended after this load, which is why callers ask
    // for 2.
    const std::uint64_t target = cycles_.load(std::memory_order_acquire) + count;
    return wait_until([&] { return cycles_.load(std::memory_order_acquire) >= target; }, wait);
}

bool JackTestClient::wait_for_midi_listener(std::chrono::milliseconds wait) const {
    if (midi_output_ == nullptr) return false;
    return wait_until([&] { return jack_port_connected(midi_output_) > 0; }, wait) && wait_for_cycles(2, wait);
}

MidiDelivery JackTestClient::wait_for_delivery(const std::function<bool()>& arrived, std::size_t xruns_before,
                                               std::chrono::milliseconds wait) const {
    // Fixes the end of the queue at the time of the call; events queued later do not prolong the
    // wait.
    const std::size_t queued = midi_written_.load(std::memory_order_acquire);
    const bool passed = wait_until([&] { return midi_read_.load(std::memory_order_acquire) >= queued; }, wait) &&
                        wait_for_cycles(2, wait);
    if (!passed) return MidiDelivery::TimedOut;
    // Checked before arrived is asked at all: with xruns_before at 2 and the counter now at 3, the
    // answer is Overran even if the messages did come through. The caller must read xruns before
    // sending.
    if (xruns() > xruns_before) return MidiDelivery::Overran;
    return wait_until(arrived, wait) ? MidiDelivery::Arrived : MidiDelivery::TimedOut;
}

std::string JackTestClient::midi_output_port() const {
    return midi_output_ == nullptr ? std::string() : jack_port_name(midi_output_);
}

std::string JackTestClient::midi_input_port() const {
    return midi_input_ == nullptr ? std::string() : jack_port_name(midi_input_);
}

Result<std::string> JackTestClient::register_midi_output(const std::string& port) {
    jack_port_t* registered =
        jack_port_register(client_, port.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (registered == nullptr) return fail("the MIDI output " + port + " could not be registered");
    // The handle is not kept, so process leaves this port alone; it goes when the destructor
    // closes the client.
    return std::string(jack_port_name(registered));
}

std::vector<std::string> JackTestClient::ports_of(const std::string& client, unsigned long flags) const {
    // A null type matches audio and MIDI ports alike.
    return list_ports(client_, client, nullptr, flags);
}

std::vector<std::string> JackTestClient::connections_of(const std::string& port) const {
    std::vector<std::string> names;
    jack_port_t* found = jack_port_by_name(client_, port.c_str());
    if (found == nullptr) return names;
    // This call, unlike jack_port_get_connections, may be used on ports of other clients. An
    // unknown port and an unconnected one both give an empty list.
    const char** connections = jack_port_get_all_connections(client_, found);
    if (connections == nullptr) return names;
    for (const char** connection = connections; *connection != nullptr; ++connection) names.emplace_back(*connection);
    jack_free(connections);
    return names;
}

Result<void> JackTestClient::connect_ports(const std::string& client, unsigned long their_flags, bool they_send,
                                           const std::vector<jack_port_t*>& ours, const char* type,
                                           std::chrono::milliseconds wait) {
    // Stands as the reason if time runs out without a failed connect; otherwise the last failure
    // replaces it.
    std::string error = "\"" + client + "\" has no such ports";
    // Ports appear one by one as the client registers them, and connect once
    // it is active, which it becomes with all of them: a connection made
    // counts only when no port appeared meanwhile. A connection carries data
    // once the server's graph took it up, which a busy server does only some
    // cycles later, and not for all ports in the same cycle.
    const bool connected = wait_until(
        [&] {
            const std::vector<std::string> theirs = list_ports(client_, client, type, their_flags);
            // Ports pair up by position and surplus ones on either side stay unconnected: three of
            // theirs and two of ours make two pairs.
            const std::size_t pairs = std::min(theirs.size(), ours.size());
            for (std::size_t i = 0; i < pairs; ++i) {
                const char* mine = jack_port_name(ours[i]);
                // jack_connect takes the source first, then the destination, so the names swap
                // with the direction.
                const int result = they_send ? jack_connect(client_, theirs[i].c_str(), mine)
                                             : jack_connect(client_, mine, theirs[i].c_str());
                // Each retry goes through all pairs again, so those made in an earlier round
                // answer EEXIST, which counts as connected.
                if (result != 0 && result != EEXIST) {
                    error = "connecting to " + theirs[i] + " failed (" + std::to_string(result) + ")";
                    return false;
                }
            }
            const bool taken_up = std::all_of(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(pairs),
                                              [](jack_port_t* port) { return jack_port_connected(port) > 0; });
            // With no ports found there are no pairs and taken_up is trivially true, so the empty
            // case is ruled out separately. The second listing catches a port that appeared while
            // connecting; the next round then pairs it too.
            return !theirs.empty() && taken_up &&
                   list_ports(client_, client, type, their_flags).size() == theirs.size();
        },
        wait);
    if (!connected) return fail(error);
    return {};
}

Result<void> JackTestClient::connect_from(const std::string& client, std::chrono::milliseconds wait) {
    // The flags describe the other client's side: its outputs feed this client's inputs.
    return connect_ports(client, JackPortIsOutput, true, inputs_, JACK_DEFAULT_AUDIO_TYPE, wait);
}

Result<void> JackTestClient::connect_to(const std::string& client, std::chrono::milliseconds wait) {
    return connect_ports(client, JackPortIsInput, false, outputs_, JACK_DEFAULT_AUDIO_TYPE, wait);
}

Result<void> JackTestClient::connect_midi_to(const std::string& port, std::chrono::milliseconds wait) {
    if (midi_output_ == nullptr) return fail("the test client has no MIDI output");
    int result = 0;
    // Retried because the destination may not be registered yet; the last result is kept for the
    // error text.
    const bool connected = wait_until(
        [&] {
            result = jack_connect(client_, jack_port_name(midi_output_), port.c_str());
            return result == 0 || result == EEXIST;
        },
        wait);
    if (!connected) return fail("connecting to " + port + " failed (" + std::to_string(result) + ")");
    return {};
}

std::unique_ptr<JackTestClient> open_test_client(const std::string& name, JackTestPorts ports) {
    Result<std::unique_ptr<JackTestClient>> client = JackTestClient::open(name, ports);
    // ADD_FAILURE marks the test as failed but does not end it, so the caller must still check for
    // null before using the client.
    if (!client) ADD_FAILURE() << name << ": " << client.error();
    return client ? std::move(*client) : nullptr;
}

}  // namespace velmora::testing
