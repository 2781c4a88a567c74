/*
 * Reads an instrument's parameters straight from its plug-in file, in a way chosen by the path's
 * format. A built-in instrument yields an empty list before any file is looked up; the others must
 * first resolve to a location. VST3 goes to a scan, CLAP through a short-lived instance, and that
 * second way may also change the track by storing the plug-in id.
 */
#include "app/live/instrument_params.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/plugins/plugin_loader.h"
#include "app/plugins/plugin_paths.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "app/model/plugin_path_kinds.h"
#include "app/core/app_error.h"

namespace velmora {

namespace {

constexpr std::size_t kListingOutputs = 2;

Result<std::vector<PluginParamInfo>> list_clap_file_params(Track& track, const std::filesystem::path& location,
                                                           double sample_rate, std::uint32_t buffer_size) {
    PluginLoad loaded = load_plugin({.format = PluginFormat::Clap,
                                     .location = location,
                                     .clap_id = track.instrument_clap_id,
                                     .sample_rate = sample_rate,
                                     .max_block = buffer_size,
                                     .input_channels = 0,
                                     .output_channels = kListingOutputs});
    if (!loaded.clap_id) return fail("CLAP plugin id not found");
    // Stored before the instance is checked, so the id stays with the track even when the plug-in
    // then fails to load.
    track.instrument_clap_id = loaded.clap_id;

    if (!loaded.instance) return fail(loaded.instance.error());
    PluginInstance& instance = **loaded.instance;
    std::vector<PluginParamInfo> params = instance.list_params();
    // The parameters are already held in `params`, so the instance can be readied for unloading
    // before `loaded` goes out of scope and releases it.
    instance.prepare_unload();
    return params;
}

}  // namespace

Result<std::vector<PluginParamInfo>> list_instrument_params(Track& track, std::string_view path, double sample_rate,
                                                            std::uint32_t buffer_size) {
    const PluginFormat format = plugin_format_of_path(path);
    if (format == PluginFormat::Native) return std::vector<PluginParamInfo>{};

    // A project names its plug-ins; code outside the plug-in folders is never
    // opened, and such a path reads as a missing plug-in.
    const std::optional<std::filesystem::path> location = resolve_plugin_location(path);
    if (!location) return fail(plugin_error("Plugin not found in the plug-in folders: " + std::string(path)));

    if (format == PluginFormat::Clap) return list_clap_file_params(track, *location, sample_rate, buffer_size);
    auto params = scan_vst3_parameters(location->string());
    if (!params) return fail(params.error());
    return std::move(*params);
}

}  // namespace velmora
