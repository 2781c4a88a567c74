#pragma once
// Loading one plug-in file as an instance: a CLAP module by its stored
// plug-in id (or its first plug-in when none is stored), a VST3 bundle as it
// is. Every place that opens a plug-in goes through here, so they all pick
// the same CLAP plug-in and give it the same widths.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/plugins/plugin_instance.h"
#include "app/model/plugin_entry.h"
#include "app/core/result.h"

namespace velmora {

// A CLAP instance never gets more output channels than this.
inline constexpr std::size_t kMaxClapOutputs = 16;

struct PluginLoadRequest {
    PluginFormat format = PluginFormat::Vst3;  // Clap or Vst3
    std::filesystem::path location;            // resolved inside the plug-in folders
    std::optional<std::string> clap_id;        // as stored; empty counts as none
    double sample_rate = 48000.0;
    std::size_t max_block = 512;
    std::size_t input_channels = 0;  // 0 for an instrument
    std::size_t output_channels = 2;
};

struct PluginLoad {
    // The CLAP plug-in id the load used, also when the instance then failed;
    // none for a VST3 bundle or when the module lists no plug-in.
    std::optional<std::string> clap_id;
    Result<std::unique_ptr<PluginInstance>> instance;
};

PluginLoad load_plugin(const PluginLoadRequest& request);

}  // namespace velmora
