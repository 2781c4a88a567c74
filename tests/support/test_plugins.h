#pragma once
// Small plug-in instances for engine tests, with output a test can compute.

#include <algorithm>
#include <array>
#include <optional>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "app/plugins/plugin_instance.h"

namespace velmora::testing {

// Parameter values by id, in fixed storage so that setting one never
// allocates (the engine calls it on the audio path).
class ParamStore {
public:
    static constexpr std::uint32_t kMaxId = 1024;
    std::size_t count(std::uint32_t id) const { return id < kMaxId && values_[id].has_value() ? 1 : 0; }
    double at(std::uint32_t id) const { return values_.at(id).value(); }
    void set(std::uint32_t id, double value) {
        if (id < kMaxId) values_[id] = value;
    }

private:
    std::array<std::optional<double>, kMaxId> values_{};
};

// Setting parameter id 999 holds the instance (and so its shared lock) until
// `hold` is cleared: how a test keeps the lock busy from another thread.
class LockHolding {
public:
    static constexpr std::uint32_t kHoldParam = 999;
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};

protected:
    // True when `id` asked for the hold (which has ended by the return).
    bool held_for(std::uint32_t id) {
        if (id != kHoldParam) return false;
        holding = true;
        while (hold) std::this_thread::yield();
        holding = false;
        return true;
    }
};

// Holds keys; every output sample is 0.1 x the number of held keys, from the
// sample offset of each event on. Remembers what it received.
class TestInstrument : public PluginInstance, public LockHolding {
public:
    explicit TestInstrument(std::size_t outputs = 2) : outputs_(outputs) { received.reserve(8192); }

    ProcessStatus process_instrument(std::span<float> output, std::size_t channels, std::span<const MidiEvent> events,
                                     const BlockTransport& transport) override {
        last_transport = transport;
        if (fail_next) return ProcessStatus::Failed;
        received.assign(events.begin(), events.end());
        ++process_calls;
        const std::size_t frames = channels == 0 ? 0 : output.size() / channels;
        std::size_t next = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            for (; next < events.size() && events[next].sample_offset <= f; ++next) apply(events[next]);
            const float value = 0.1f * static_cast<float>(held_);
            for (std::size_t c = 0; c < channels; ++c) output[f * channels + c] = value;
        }
        for (; next < events.size(); ++next) apply(events[next]);
        return ProcessStatus::Ok;
    }
    ProcessStatus process_effect(std::span<const float>, std::span<float>, std::size_t, std::span<const MidiEvent>,
                                 const BlockTransport&) override {
        return ProcessStatus::Failed;  // not an effect
    }
    void set_param(std::uint32_t id, double value) override {
        if (!held_for(id)) params.set(id, value);
    }
    Result<void> load_state(const std::optional<StateBlob>& c, const std::optional<StateBlob>&) override {
        state = c.value_or(StateBlob{});
        return {};
    }
    std::pair<StateBlob, StateBlob> save_state() override { return {state, {}}; }
    std::vector<PluginParamInfo> list_params() override { return {{"Gain", 1.0, 1}}; }
    std::pair<std::size_t, std::size_t> channel_counts() const override { return {0, outputs_}; }
    void prepare_unload() override { unloaded = true; }

    std::vector<MidiEvent> received;
    BlockTransport last_transport;
    ParamStore params;
    StateBlob state;
    int process_calls = 0;
    bool fail_next = false;
    bool unloaded = false;

private:
    void apply(const MidiEvent& event) {
        if (event.kind == MidiEvent::Kind::NoteOn && event.velocity > 0) {
            if (!keys_[event.key]) ++held_;
            keys_[event.key] = true;
        } else if (event.kind != MidiEvent::Kind::ControlChange && keys_[event.key]) {
            keys_[event.key] = false;
            --held_;
        } else if (event.kind == MidiEvent::Kind::ControlChange && (event.controller() == 120 || event.controller() == 123)) {
            std::fill(std::begin(keys_), std::end(keys_), false);
            held_ = 0;
        }
    }
    std::size_t outputs_;
    bool keys_[128] = {};
    int held_ = 0;
};

// Multiplies its input by parameter 1 (0.5 until set).
class TestEffect : public PluginInstance, public LockHolding {
public:
    ProcessStatus process_instrument(std::span<float>, std::size_t, std::span<const MidiEvent>,
                                     const BlockTransport&) override {
        return ProcessStatus::Failed;  // not an instrument
    }
    ProcessStatus process_effect(std::span<const float> input, std::span<float> output, std::size_t,
                                 std::span<const MidiEvent>, const BlockTransport&) override {
        if (fail_always) return ProcessStatus::Failed;
        const double gain = params.count(1) ? params.at(1) : 0.5;
        for (std::size_t i = 0; i < output.size() && i < input.size(); ++i) output[i] = input[i] * static_cast<float>(gain);
        return ProcessStatus::Ok;
    }
    void set_param(std::uint32_t id, double value) override {
        if (!held_for(id)) params.set(id, value);
    }
    Result<void> load_state(const std::optional<StateBlob>&, const std::optional<StateBlob>&) override { return {}; }
    std::pair<StateBlob, StateBlob> save_state() override { return {}; }
    std::vector<PluginParamInfo> list_params() override { return {{"Mix", 1.0, 1}}; }
    std::pair<std::size_t, std::size_t> channel_counts() const override { return {2, 2}; }
    void prepare_unload() override {}

    ParamStore params;
    bool fail_always = false;
};

// A shared instance whose concrete object the test keeps a pointer to.
template <class Plugin, class... Args>
std::pair<SharedPluginInstance, Plugin*> make_shared_test_plugin(Args&&... args) {
    auto plugin = std::make_unique<Plugin>(std::forward<Args>(args)...);
    Plugin* raw = plugin.get();
    return {SharedPluginInstance(std::move(plugin)), raw};
}

}  // namespace velmora::testing
