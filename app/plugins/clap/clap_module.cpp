#include "app/plugins/clap/clap_module.h"

#include <map>
#include <mutex>
#include <string>

#include "app/model/utf8.h"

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

std::string version_text(const clap_version_t& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.revision);
}

}  // namespace

ClapModule::~ClapModule() {
    // Before the library closes: the entry's code lives in it.
    if (entry_->deinit) entry_->deinit();
}

ClapModuleLoad acquire_clap_module(const fs::path& binary) {
    const auto failed = [](ClapModuleFailure failure, std::string detail = {}) {
        return ClapModuleLoad{nullptr, failure, std::move(detail)};
    };
    std::error_code error;
    const fs::path key = fs::weakly_canonical(binary, error);
    const std::string path_text = binary.string();
    if (error || path_text.find('\0') != std::string::npos) return failed(ClapModuleFailure::Path, path_text);

    ModuleRegistry& modules = registry();
    // Held across the load so two threads loading one module cannot both init it.
    std::lock_guard lock(modules.mutex);
    if (auto found = modules.modules.find(key); found != modules.modules.end()) {
        if (auto alive = found->second.lock()) return {alive, {}, {}};
    }

    auto library = DynamicLibrary::open(binary);
    if (!library) return failed(ClapModuleFailure::Open, library.error());
    auto address = library->export_address("clap_entry");
    if (!address) return failed(ClapModuleFailure::NoEntry, address.error());
    const auto* entry = static_cast<const clap_plugin_entry_t*>(*address);
    if (!entry) return failed(ClapModuleFailure::NullEntry);
    if (!clap_version_is_compatible(entry->clap_version)) {
        const clap_version_t host = CLAP_VERSION_INIT;
        return failed(ClapModuleFailure::Version,
                      "plugin is v" + version_text(entry->clap_version) + ", host is v" + version_text(host));
    }
    const std::string utf8_path = valid_utf8_text(path_text);
    if (entry->init && !entry->init(utf8_path.c_str())) return failed(ClapModuleFailure::Init);

    // The last holder de-initialises under the registry's lock too, so a load
    // of the same module never runs its init before the old deinit is done.
    auto owned = std::make_unique<ClapModule>(std::move(*library), entry, binary);
    std::shared_ptr<ClapModule> module(owned.release(), [key](ClapModule* going) {
        std::lock_guard unloading(registry().mutex);
        std::unique_ptr<ClapModule>{going};
        auto& known = registry().modules;
        if (auto found = known.find(key); found != known.end() && found->second.expired()) known.erase(found);
    });
    modules.modules[key] = module;
    return {module, {}, {}};
}

}  // namespace velmora
