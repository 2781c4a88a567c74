#include "app/live/instrument_params.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/plugins/clap/clap_instance.h"
#include "app/plugins/clap/clap_scan.h"
#include "app/plugins/plugin_paths.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "app/quillsynth/instrument_identity.h"
#include "app/shell/app_error.h"

namespace velmora {

namespace {

constexpr std::size_t kListingOutputs = 2;

Result<std::vector<PluginParamInfo>> list_clap_file_params(Track& track, const std::filesystem::path& location,
                                                           double sample_rate, std::uint32_t buffer_size) {
    std::optional<std::string> id = track.instrument_clap_id;
    if (!id) {
        auto first = first_clap_plugin(location.string());
        if (!first) return fail("CLAP plugin id not found");
        id = std::move(*first);
    }
    track.instrument_clap_id = id;

    auto instance = ClapInstance::load(location.string(), *id, sample_rate, buffer_size, 0, kListingOutputs);
    if (!instance) return fail(instance.error());
    std::vector<PluginParamInfo> params = (*instance)->list_parameters();
    (*instance)->prepare_unload();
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
