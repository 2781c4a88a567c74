#include "app/plugins/clap/clap_module.h"

#include <map>
#include <mutex>
#include <string>

#include "app/model/utf8.h"
#include "app/shell/app_error.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

struct ModuleRegistry {
    std::mutex mutex;
    std::map<fs::path, std::weak_ptr<ClapModule>> modules;  // by the module file's canonical path
};

ModuleRegistry& registry() {
    static ModuleRegistry modules;
    return modules;
}

Failure other(std::string message) { return fail(AppError{AppError::Kind::Other, std::move(message)}); }

std::string version_text(const clap_version_t& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.revision);
}

}  // namespace

ClapModule::~ClapModule() {
    // Before the library closes: the entry's code lives in it.
    if (entry_->deinit) entry_->deinit();
}

Result<std::shared_ptr<ClapModule>> acquire_clap_module(const fs::path& binary) {
    std::error_code error;
    const fs::path key = fs::weakly_canonical(binary, error);
    if (error) return other("Invalid plugin descriptor path: " + binary.string());

    ModuleRegistry& modules = registry();
    // Held across the load so two threads loading one module cannot both init it.
    std::lock_guard lock(modules.mutex);
    if (auto alive = modules.modules[key].lock()) return alive;

    auto library = DynamicLibrary::open(binary);
    if (!library) return other("Failed to load plugin descriptor library: " + library.error());
    auto address = library->export_address("clap_entry");
    if (!address) return other("Failed to resolve plugin entry path");
    const auto* entry = static_cast<const clap_plugin_entry_t*>(*address);
    if (!entry) return other("Plugin entry pointer is null");
    if (!clap_version_is_compatible(entry->clap_version)) {
        const clap_version_t host = CLAP_VERSION_INIT;
        return other("Incompatible CLAP version: plugin is v" + version_text(entry->clap_version) + ", host is v" +
                     version_text(host));
    }
    const std::string path_text = binary.string();
    if (path_text.find('\0') != std::string::npos) return other("Invalid plugin descriptor path: " + path_text);
    const std::string utf8_path = valid_utf8_text(path_text);
    if (entry->init && !entry->init(utf8_path.c_str())) return other("Plugin entry initialization failed");

    // The last holder de-initialises under the registry's lock too, so a load
    // of the same module never runs its init before the old deinit is done.
    auto owned = std::make_unique<ClapModule>(std::move(*library), entry, binary);
    std::shared_ptr<ClapModule> module(owned.release(), [](ClapModule* going) {
        std::lock_guard unloading(registry().mutex);
        std::unique_ptr<ClapModule>{going};
    });
    modules.modules[key] = module;
    return module;
}

}  // namespace velmora
