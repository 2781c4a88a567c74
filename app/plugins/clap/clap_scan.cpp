/*
 * Loads a CLAP module, walks its factory's descriptors and copies their ids and names into strings
 * the caller owns. The path is resolved to a binary, the binary is acquired as a module, its entry
 * yields the factory, and the first step that fails ends the scan with its error. The lookup of a
 * first plug-in is a full scan from which only the front id is kept.
 */
#include "app/plugins/clap/clap_scan.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include "app/model/utf8.h"
#include "app/plugins/clap/clap_binary.h"
#include "app/plugins/clap/clap_module.h"
#include "app/core/app_error.h"

namespace velmora {

namespace {

AppError other_error(std::string message) { return {AppError::Kind::Other, std::move(message)}; }

// The scan's wording of a module that cannot be taken into use.
Failure module_failure(const ClapModuleLoad& load) {
    switch (load.failure) {
        case ClapModuleFailure::NullEntry: return fail(plugin_error("CLAP entry is null"));
        case ClapModuleFailure::Init: return fail(plugin_error("CLAP init failed"));
        case ClapModuleFailure::Version: return fail(other_error("Incompatible CLAP version: " + load.detail));
        // These three leave the switch for the return below, which passes the detail on as the
        // whole message.
        case ClapModuleFailure::Open:
        case ClapModuleFailure::NoEntry:
        case ClapModuleFailure::Path: break;
    }
    return fail(other_error(load.detail));
}

// Only null selects the fallback; an empty string goes through valid_utf8_text like any other
// text.
std::string text_or(const char* text, const char* fallback) {
    return text ? valid_utf8_text(text) : std::string(fallback);
}

}  // namespace

Result<std::vector<ClapPluginInfo>> scan_clap_file(std::string_view path) {
    auto binary = resolve_clap_binary(path);
    if (!binary) return fail(binary.error());
    // Shared with live instances of the module: its entry is initialised
    // once, and de-initialised when the last holder (maybe this scan) goes.
    const ClapModuleLoad module = acquire_clap_module(*binary);
    if (!module.module) return module_failure(module);
    const clap_plugin_entry_t& entry = module.module->entry();
    if (!entry.get_factory) return fail(other_error("CLAP get_factory missing"));
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory) return fail(plugin_error("CLAP factory not found"));
    if (!factory->get_plugin_count) return fail(other_error("CLAP get_plugin_count missing"));
    if (!factory->get_plugin_descriptor) return fail(other_error("CLAP get_plugin_descriptor missing"));
    std::vector<ClapPluginInfo> plugins;
    const std::uint32_t count = factory->get_plugin_count(factory);
    for (std::uint32_t index = 0; index < count; ++index) {
        const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, index);
        // A gap does not end the scan: with a count of 3 and null at index 1, the list has two
        // entries, so a position in it is not a factory index.
        if (!descriptor) continue;
        // The texts must be copied here, because the descriptor's memory belongs to the module,
        // which may be unloaded when `module` goes at the return.
        plugins.push_back({text_or(descriptor->id, ""), text_or(descriptor->name, "CLAP Plugin")});
    }
    return plugins;
}

Result<std::string> first_clap_plugin(std::string_view path) {
    auto plugins = scan_clap_file(path);
    if (!plugins) return fail(plugins.error());
    if (plugins->empty()) return fail(other_error("No CLAP plugins found"));
    return plugins->front().id;
}

}  // namespace velmora
