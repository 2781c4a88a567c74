#include "app/plugins/clap/clap_scan.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include "app/model/utf8.h"
#include "app/plugins/clap/clap_binary.h"
#include "app/plugins/dynamic_library.h"
#include "app/shell/app_error.h"

namespace velmora {

namespace {

AppError other_error(std::string message) { return {AppError::Kind::Other, std::move(message)}; }

// Calls the entry's deinit when it goes, whichever way the scan ends.
struct InitialisedEntry {
    const clap_plugin_entry_t* entry;
    ~InitialisedEntry() {
        if (entry->deinit) entry->deinit();
    }
};

std::string text_or(const char* text, const char* fallback) {
    return text ? valid_utf8_text(text) : std::string(fallback);
}

}  // namespace

Result<std::vector<ClapPluginInfo>> scan_clap_file(std::string_view path) {
    auto binary = resolve_clap_binary(path);
    if (!binary) return fail(binary.error());
    auto library = DynamicLibrary::open(*binary);
    if (!library) return fail(other_error(library.error()));
    auto entry_address = library->export_address("clap_entry");
    if (!entry_address) return fail(other_error(entry_address.error()));
    const auto* entry = static_cast<const clap_plugin_entry_t*>(*entry_address);
    if (!entry) return fail(plugin_error("CLAP entry is null"));
    const std::string module_path = binary->string();
    if (module_path.find('\0') != std::string::npos) return fail(other_error("module path contains a zero character"));
    const std::string utf8_path = valid_utf8_text(module_path);
    if (entry->init && !entry->init(utf8_path.c_str())) return fail(plugin_error("CLAP init failed"));

    std::vector<ClapPluginInfo> plugins;
    {
        const InitialisedEntry initialised{entry};
        if (!entry->get_factory) return fail(other_error("CLAP get_factory missing"));
        const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        if (!factory) return fail(plugin_error("CLAP factory not found"));
        if (!factory->get_plugin_count) return fail(other_error("CLAP get_plugin_count missing"));
        if (!factory->get_plugin_descriptor) return fail(other_error("CLAP get_plugin_descriptor missing"));
        const std::uint32_t count = factory->get_plugin_count(factory);
        for (std::uint32_t index = 0; index < count; ++index) {
            const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, index);
            if (!descriptor) continue;
            plugins.push_back({text_or(descriptor->id, ""), text_or(descriptor->name, "CLAP Plugin")});
        }
    }
    return plugins;  // the library closes after deinit
}

Result<std::string> first_clap_plugin(std::string_view path) {
    auto plugins = scan_clap_file(path);
    if (!plugins) return fail(plugins.error());
    if (plugins->empty()) return fail(other_error("No CLAP plugins found"));
    return plugins->front().id;
}

}  // namespace velmora
