#pragma once
// Plug-in instances whose shared lock a test can hold from other threads, as
// the user interface does while it saves a state or lists parameters.

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_plugins.h"

namespace velmora::testing {

// A plug-in behind its shared lock, and the handle that can hold it.
struct HeldPlugin {
    SharedPluginInstance instance;
    LockHolding* holding;
};

// A real plug-in whose lock a test can hold: every call goes to the plug-in,
// except the holding parameter (LockHolding).
class HoldablePlugin final : public PluginInstance, public LockHolding {
public:
    explicit HoldablePlugin(std::unique_ptr<PluginInstance> plugin) : plugin_(std::move(plugin)) {}

    ProcessStatus process_instrument(std::span<float> output, std::size_t channels, std::span<const MidiEvent> events,
                                     const BlockTransport& transport) override {
        return plugin_->process_instrument(output, channels, events, transport);
    }
    ProcessStatus process_effect(std::span<const float> input, std::span<float> output, std::size_t channels,
                                 std::span<const MidiEvent> events, const BlockTransport& transport) override {
        return plugin_->process_effect(input, output, channels, events, transport);
    }
    void set_param(std::uint32_t id, double value) override {
        if (!held_for(id)) plugin_->set_param(id, value);
    }
    Result<void> load_state(const std::optional<StateBlob>& component,
                            const std::optional<StateBlob>& controller) override {
        return plugin_->load_state(component, controller);
    }
    std::pair<StateBlob, StateBlob> save_state() override { return plugin_->save_state(); }
    std::vector<PluginParamInfo> list_params() override { return plugin_->list_params(); }
    std::pair<std::size_t, std::size_t> channel_counts() const override { return plugin_->channel_counts(); }
    void prepare_unload() override { plugin_->prepare_unload(); }
    std::optional<ReportedParamEdit> take_reported_edit() override { return plugin_->take_reported_edit(); }

private:
    std::unique_ptr<PluginInstance> plugin_;
};

inline HeldPlugin holdable(std::unique_ptr<PluginInstance> plugin) {
    auto wrapped = std::make_unique<HoldablePlugin>(std::move(plugin));
    LockHolding* holding = wrapped.get();
    return {SharedPluginInstance(std::move(wrapped)), holding};
}

// Holds every plug-in's shared lock from a thread of its own while it lives.
class EveryPluginLockHeld {
public:
    explicit EveryPluginLockHeld(const std::vector<HeldPlugin>& plugins) : plugins_(plugins) {
        for (const HeldPlugin& plugin : plugins_) {
            plugin.holding->hold = true;
            threads_.emplace_back([instance = plugin.instance] {
                set_shared_plugin_param(instance, LockHolding::kHoldParam, 0.0);
            });
            while (!plugin.holding->holding) std::this_thread::yield();
        }
    }
    ~EveryPluginLockHeld() {
        for (const HeldPlugin& plugin : plugins_) plugin.holding->hold = false;
        for (std::thread& thread : threads_) thread.join();
    }

private:
    const std::vector<HeldPlugin>& plugins_;
    std::vector<std::thread> threads_;
};

}  // namespace velmora::testing
