#pragma once
// A plug-in instance that does nothing and succeeds at everything: the base
// of stand-ins that only need to change one or two of its answers.

#include "app/plugins/plugin_instance.h"

namespace velmora::testing {

class NullPlugin : public PluginInstance {
public:
    ProcessStatus process_instrument(std::span<float>, std::size_t, std::span<const MidiEvent>,
                                     const BlockTransport&) override {
        return ProcessStatus::Ok;
    }
    ProcessStatus process_effect(std::span<const float>, std::span<float>, std::size_t, std::span<const MidiEvent>,
                                 const BlockTransport&) override {
        return ProcessStatus::Ok;
    }
    void set_param(std::uint32_t, double) override {}
    Result<void> load_state(const std::optional<StateBlob>&, const std::optional<StateBlob>&) override { return {}; }
    std::pair<StateBlob, StateBlob> save_state() override { return {}; }
    std::vector<PluginParamInfo> list_params() override { return {}; }
    std::pair<std::size_t, std::size_t> channel_counts() const override { return {0, 2}; }
    void prepare_unload() override {}
};

}  // namespace velmora::testing
