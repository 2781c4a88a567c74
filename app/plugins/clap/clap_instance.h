#pragma once
// A loaded and activated CLAP plug-in. The module is shared with every other
// instance of the same file; the plug-in itself is this instance's alone.

#include <clap/plugin.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/plugins/clap/clap_host_shared.h"
#include "app/plugins/clap/clap_module.h"
#include "app/plugins/plugin_param_info.h"
#include "engine/result.h"

namespace velmora {

// The largest block an instance is activated for: renders, triple-buffered
// live blocks and adaptive sizes reach it. Longer blocks are split.
inline constexpr std::uint32_t kClapMaxBlock = 8192;

class ClapInstance {
public:
    // Loads plug-in `id` of the module at `path` (a .clap file or a folder
    // holding one), activated for blocks of 1 to `block_size` frames.
    static Result<std::unique_ptr<ClapInstance>> load(std::string_view path, std::string_view id, double sample_rate,
                                                      std::uint32_t block_size, std::size_t input_channels,
                                                      std::size_t output_channels);
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;
    ~ClapInstance();

    // Stops processing; the instance stays alive for its other holders.
    void prepare_unload();

    std::pair<std::size_t, std::size_t> channel_counts() const { return {input_channels_, output_channels_}; }
    const std::string& id() const { return id_; }

    // ---- parameters and state ----

    // Visible parameters in the plug-in's order, defaults normalised to 0..1.
    std::vector<PluginParamInfo> list_params() const;
    // Queues a normalised value for the next block, converted to the
    // parameter's own range; ids the plug-in does not list are dropped.
    void set_param(std::uint32_t id, double normalized);
    bool params_disabled() const { return params_disabled_; }
    // Empty when the plug-in has nothing to save or refuses.
    std::vector<std::uint8_t> save_state() const;
    Result<void> load_state(const std::vector<std::uint8_t>& bytes);

    // ---- the plug-in's requests, each handed out once ----

    std::uint32_t take_param_rescan_flags();
    std::optional<std::pair<std::uint32_t, std::uint32_t>> take_gui_resize_request();
    bool take_gui_show_request();
    bool take_gui_hide_request();

    struct PendingChange {
        clap_id id;
        double value;  // in the parameter's own range
    };
    const std::vector<PendingChange>& pending_param_changes() const { return pending_param_changes_; }

private:
    ClapInstance() = default;

    struct ParamRange {
        clap_id id;
        double min;
        double max;
    };
    const ParamRange* range_of(clap_id id) const;
    void read_param_ranges();

    std::shared_ptr<ClapModule> module_;
    // Stable address: the plug-in keeps the host record, whose data is `shared_`.
    std::unique_ptr<ClapHostShared> shared_;
    std::unique_ptr<clap_host_t> host_;
    const clap_plugin_t* plugin_ = nullptr;
    bool activated_ = false;
    bool processing_started_ = false;
    std::string id_;
    std::vector<PendingChange> pending_param_changes_;
    std::vector<ParamRange> param_ranges_;  // sorted by id
    const clap_plugin_params_t* params_ext_ = nullptr;
    const clap_plugin_state_t* state_ext_ = nullptr;
    const clap_plugin_gui_t* gui_ext_ = nullptr;
    std::size_t input_channels_ = 0;
    std::size_t output_channels_ = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> gui_size_;
    bool params_disabled_ = false;
};

}  // namespace velmora
