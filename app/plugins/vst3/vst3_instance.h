#pragma once
// A loaded VST3 plug-in, set up and processing: its module, component,
// processor and edit controller with the host objects around them. It runs
// one block at a time on one thread; parameter edits may come from any
// thread and reach the processor with the next block.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/plugins/plugin_instance.h"
#include "app/plugins/dynamic_library.h"
#include "app/plugins/plugin_param_info.h"
#include "app/plugins/vst3/host_objects.h"
#include "app/plugins/vst3/vst3_buffers.h"

namespace velmora {

class Vst3Instance final : public PluginInstance {
public:
    // Loads the plug-in at `path` (a bundle folder or a module file) ready to
    // process blocks of up to `max_block` frames; an instrument is loaded
    // with 0 input channels.
    static Result<std::unique_ptr<Vst3Instance>> load(std::string_view path, double sample_rate, std::size_t max_block,
                                                      std::size_t output_channels, std::size_t input_channels);
    ~Vst3Instance() override;

    ProcessStatus process_instrument(std::span<float> output, std::size_t channels, std::span<const MidiEvent> events,
                                     const BlockTransport& transport) override;
    ProcessStatus process_effect(std::span<const float> input, std::span<float> output, std::size_t channels,
                                 std::span<const MidiEvent> events, const BlockTransport& transport) override;
    void set_param(std::uint32_t id, double normalized) override;
    Result<void> load_state(const std::optional<StateBlob>& component, const std::optional<StateBlob>& controller) override;
    Result<void> restore_state(const std::optional<StateBlob>& component,
                               const std::optional<StateBlob>& controller) override;
    std::pair<StateBlob, StateBlob> save_state() override;
    // The parameters a user sees (hidden ones left out), in the plug-in's order.
    std::vector<PluginParamInfo> list_params() override;
    std::pair<std::size_t, std::size_t> channel_counts() const override { return {input_channels_, output_channels_}; }
    void prepare_unload() override;
    std::optional<double> param_value(std::uint32_t id) const override;

    // The latest edit from the plug-in's editor or the host; taking clears it.
    std::optional<vst3::ParamEdit> take_gui_edit();
    std::optional<vst3::ParamEdit> peek_gui_edit();
    std::optional<ReportedParamEdit> take_reported_edit() override;
    std::size_t block_param_change_count() const { return block_param_change_count_.load(std::memory_order_relaxed); }
    // The edit controller, for the editor view; empty when the plug-in has none.
    vst3::ComPtr<vst3::IEditController> edit_controller() const { return edit_controller_; }
    // The MIDI controller the plug-in assigns to a parameter.
    std::optional<std::pair<std::uint8_t, std::uint8_t>> param_midi_cc(std::uint32_t id) const;

private:
    Vst3Instance() = default;
    ProcessStatus process(const std::span<const float>* input, std::span<float> output, std::size_t channels,
                          std::span<const MidiEvent> events, const BlockTransport& transport);
    void stop();
    void set_state_now(const std::optional<StateBlob>& component, const std::optional<StateBlob>& controller);

    friend struct Vst3Loader;

    // Declared first so that it is released last: every interface below
    // comes from the module.
    std::optional<DynamicLibrary> module_;
    using ModuleExitFunction = bool (*)();
    ModuleExitFunction module_exit_ = nullptr;
    std::string label_;
    vst3::ComPtr<vst3::HostApplication> host_application_;
    vst3::ComPtr<vst3::IComponent> component_;
    vst3::ComPtr<vst3::IAudioProcessor> audio_processor_;
    vst3::ComPtr<vst3::IEditController> edit_controller_;
    bool separate_controller_ = false;
    std::map<std::uint32_t, std::pair<std::uint8_t, std::uint8_t>> cc_assignments_;
    // The parameter each (channel, controller) drives, read from the mapping
    // once at load, so a block never calls into the controller.
    static constexpr std::size_t kMidiChannels = 16;
    static constexpr std::size_t kMidiControllers = 128;
    std::array<std::optional<vst3::ParamID>, kMidiChannels * kMidiControllers> cc_targets_{};
    vst3::ComPtr<vst3::HostComponentHandler> component_handler_;
    vst3::ComPtr<vst3::IConnectionPoint> component_connection_;
    vst3::ComPtr<vst3::IConnectionPoint> controller_connection_;
    vst3::ComPtr<vst3::ConnectionPointBridge> bridge_to_controller_;
    vst3::ComPtr<vst3::ConnectionPointBridge> bridge_to_component_;
    vst3::ComPtr<vst3::HostEventList> event_list_;
    vst3::ComPtr<vst3::HostParameterChanges> input_changes_;  // refilled every block
    vst3::ComPtr<vst3::HostParameterChanges> output_changes_;  // the plug-in's reports, discarded
    std::shared_ptr<ParamChangeQueue> pending_edits_;
    std::shared_ptr<vst3::LastEditCell> last_edit_;
    std::atomic<std::size_t> block_param_change_count_{0};
    std::vector<PluginParamInfo> parameters_;
    std::set<std::uint32_t> known_param_ids_;  // hidden ones included
    std::vector<vst3::ParamEdit> block_edits_;
    std::vector<vst3::Event> block_events_;
    ChannelBuffers input_;
    ChannelBuffers output_;
    std::size_t input_channels_ = 0;
    std::size_t output_channels_ = 2;
    bool component_initialized_ = false;
    bool active_ = false;
    bool processing_ = false;
};

// The parameters of the plug-in at `path`, read without setting it up.
Result<std::vector<PluginParamInfo>> scan_vst3_parameters(std::string_view path);

}  // namespace velmora
