#pragma once
// A loaded and activated CLAP plug-in. The module is shared with every other
// instance of the same file; the plug-in itself is this instance's alone.

#include <clap/plugin.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/plugins/plugin_instance.h"
#include "app/plugins/channel_buffers.h"
#include "app/plugins/clap/clap_events.h"
#include "app/plugins/clap/clap_gui_state.h"
#include "app/plugins/clap/clap_host_shared.h"
#include "app/plugins/clap/clap_life.h"
#include "app/plugins/clap/clap_module.h"
#include "app/plugins/clap/clap_ports.h"
#include "app/plugins/plugin_param_info.h"
#include "app/core/param_change_queue.h"
#include "app/core/result.h"

namespace velmora {

// The largest block an instance is activated for: renders, triple-buffered
// live blocks and adaptive sizes reach it. Longer blocks are split.
inline constexpr std::uint32_t kClapMaxBlock = 8192;

class ClapInstance final : public PluginInstance {
public:
    // Loads plug-in `id` of the module at `path` (a .clap file or a folder
    // holding one), activated for blocks of 1 to `block_size` frames.
    static Result<std::unique_ptr<ClapInstance>> load(std::string_view path, std::string_view id, double sample_rate,
                                                      std::uint32_t block_size, std::size_t input_channels,
                                                      std::size_t output_channels);
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;
    ~ClapInstance() override;

    // ---- PluginInstance ----

    // Blocks longer than the instance was activated for are split.
    ProcessStatus process_instrument(std::span<float> output, std::size_t channels, std::span<const MidiEvent> events,
                                     const BlockTransport& transport) override;
    ProcessStatus process_effect(std::span<const float> input, std::span<float> output, std::size_t channels,
                                 std::span<const MidiEvent> events, const BlockTransport& transport) override;
    // Destroys the editor GUI and stops processing; the instance stays alive
    // for its other holders.
    void prepare_unload() override;
    std::pair<std::size_t, std::size_t> channel_counts() const override { return {input_channels_, output_channels_}; }
    void set_param(std::uint32_t id, double normalized) override;
    bool params_disabled() const override { return params_disabled_; }
    // One state: it is the component's; the controller's stays empty.
    Result<void> load_state(const std::optional<StateBlob>& component, const std::optional<StateBlob>& controller) override;
    std::pair<StateBlob, StateBlob> save_state() override;
    // Visible parameters in the plug-in's order, defaults normalised to 0..1.
    // (set_param queues a normalised value for the next block, converted to
    // the parameter's own range; ids the plug-in does not list are dropped.)
    std::vector<PluginParamInfo> list_params() override;

    const std::string& id() const { return id_; }
    ClapLife life() const { return life_.load(std::memory_order_acquire); }
    // Why the plug-in stopped working, for the main thread to show or log;
    // empty while it works. Written on the main thread only.
    const std::string& last_error() const { return last_error_; }

    // ---- parameters and state ----

    // Empty when the plug-in has nothing to save or refuses.
    std::vector<std::uint8_t> save_state_bytes() const;
    Result<void> load_state_bytes(const std::vector<std::uint8_t>& bytes);

    // ---- the plug-in's requests, each handed out once ----

    // Carries out what the plug-in asked of the host since the last call:
    // its main-thread callback, a restart (deactivate and activate again) and
    // a parameter flush while no block runs. For the thread the plug-in calls
    // its main thread (the user interface's, once per frame), under the
    // holder's lock.
    void service_host_requests() override;
    // Fires the due timers and the ready descriptors the plug-in registered
    // (its editor's redraw). On the main thread, without the holder's lock:
    // an editor's redraw never makes a block skip the plug-in.
    void service_editor_callbacks() override;
    // The next due timer and the descriptors read, each only where the
    // plug-in takes the matching callback (service_editor_callbacks would
    // call nothing for the others).
    EditorWakeSources editor_wake_sources() const override;
    ClapHostShared& host_requests() { return *shared_; }

    std::uint32_t take_param_rescan_flags();
    std::optional<std::pair<std::uint32_t, std::uint32_t>> take_gui_resize_request();
    bool take_gui_show_request();
    bool take_gui_hide_request();

    // The changes set_param queued for the next block, each in its
    // parameter's own range.
    ParamChangeQueue& queued_param_changes() { return *param_changes_; }

    // ---- the editor GUI (see clap_gui.h) ----

    const clap_plugin_t* plugin() const { return plugin_; }
    const clap_plugin_gui_t* gui_extension() const { return gui_ext_; }
    ClapGuiState& gui() { return gui_; }
    const ClapGuiState& gui() const { return gui_; }

private:
    ClapInstance() = default;

    struct ParamRange {
        clap_id id;
        double min;
        double max;
    };
    const ParamRange* range_of(clap_id id) const;
    void read_param_ranges();
    // Empties the change queue into the event list, as time-0 value events,
    // in queueing order.
    void take_pending_changes_as_events();

    // The steps of the plug-in's life, each from the one state it leaves.
    // Inactive -> Active on the main thread; false when the plug-in refuses.
    bool activate();
    // Active -> Processing, inside a block; false when the plug-in refuses.
    bool start_processing();
    // Processing -> Active; nothing in any other state.
    void stop_processing();
    // (Processing ->) Active -> Inactive on the main thread; nothing while inactive.
    void deactivate();

    ProcessStatus process(const std::span<const float>* input, std::span<float> output, std::size_t channels,
                          std::span<const MidiEvent> events, const BlockTransport& transport);
    ProcessStatus process_part(const std::span<const float>* input, std::span<float> output, std::size_t channels,
                               std::span<const MidiEvent> events, std::uint32_t first_frame, std::uint32_t frames,
                               std::uint32_t total_frames, const BlockTransport& transport);

    std::shared_ptr<ClapModule> module_;
    // Stable address: the plug-in keeps the host record, whose data is `shared_`.
    std::unique_ptr<ClapHostShared> shared_;
    std::unique_ptr<clap_host_t> host_;
    const clap_plugin_t* plugin_ = nullptr;
    std::atomic<ClapLife> life_{ClapLife::Inactive};
    std::string last_error_;
    std::string id_;
    // Made at load, with a latest-value slot for every parameter the
    // plug-in lists (set_param queues no other id).
    std::unique_ptr<ParamChangeQueue> param_changes_;
    std::vector<ParamRange> param_ranges_;  // sorted by id
    const clap_plugin_params_t* params_ext_ = nullptr;
    const clap_plugin_state_t* state_ext_ = nullptr;
    const clap_plugin_gui_t* gui_ext_ = nullptr;
    const clap_plugin_timer_support_t* timer_ext_ = nullptr;
    const ClapPluginPosixFdSupport* fd_ext_ = nullptr;
    std::size_t input_channels_ = 0;
    std::size_t output_channels_ = 0;
    std::uint32_t max_frames_ = 1;
    double sample_rate_ = 48000.0;
    ClapPorts input_ports_;
    ClapPorts output_ports_;
    ClapEventList events_;
    ClapGuiState gui_;
    bool params_disabled_ = false;
};

}  // namespace velmora
