/*
 * Turns a load request into a PluginInstance, choosing the CLAP or VST3 host by format and hiding
 * the concrete type behind the common interface.
 */
#include "app/plugins/plugin_loader.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/plugins/clap/clap_instance.h"
#include "app/plugins/clap/clap_scan.h"
#include "app/plugins/vst3/vst3_instance.h"

namespace velmora {

namespace {

template <class Loaded>
Result<std::unique_ptr<PluginInstance>> as_instance(Result<std::unique_ptr<Loaded>> loaded) {
    if (!loaded) return fail(loaded.error());
    return std::unique_ptr<PluginInstance>(std::move(*loaded));
}

PluginLoad load_clap(const PluginLoadRequest& request) {
    std::string id;
    if (request.clap_id && !request.clap_id->empty()) {
        id = *request.clap_id;
    } else {
        auto first = first_clap_plugin(request.location.string());
        // No id is reported here, as none was chosen; a failure after this point still returns the
        // id.
        if (!first) return {std::nullopt, fail(first.error())};
        id = std::move(*first);
    }
    // Clamped before narrowing: a plain cast would turn 4294967296 into 0, whereas this gives
    // 4294967295.
    const auto block = static_cast<std::uint32_t>(std::min<std::size_t>(request.max_block, UINT32_MAX));
    auto instance = ClapInstance::load(request.location.string(), id, request.sample_rate, block,
                                       request.input_channels, std::min(request.output_channels, kMaxClapOutputs));
    return {std::move(id), as_instance(std::move(instance))};
}

}  // namespace

PluginLoad load_plugin(const PluginLoadRequest& request) {
    if (request.format == PluginFormat::Clap) return load_clap(request);
    // Any format other than Clap lands here. Vst3Instance::load takes outputs before inputs, the
    // reverse of ClapInstance::load, and swapping them would still compile.
    return {std::nullopt, as_instance(Vst3Instance::load(request.location.string(), request.sample_rate,
                                                         request.max_block, request.output_channels,
                                                         request.input_channels))};
}

}  // namespace velmora
