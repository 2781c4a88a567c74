#include "app/plugins/clap/clap_module.h"

#include <map>
#include <mutex>
#include <string>

#include "app/model/utf8.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// A loaded module and the handle its holders share. The handle can expire
// while its deleter still waits for the lock; the module stays with its
// entry until that deleter has counted the handle off, so it is
// de-initialised only when no handle, old or new, is left.
struct RegisteredModule {
    std::unique_ptr<ClapModule> module;
    std::weak_ptr<ClapModule> handle;
    std::size_t live_handles = 0;
};

struct ModuleRegistry {
    std::mutex mutex;
    std::map<fs::path, RegisteredModule> modules;  // by the module file's canonical path
};

ModuleRegistry& registry() {
    static ModuleRegistry modules;
    return modules;
}

// Called by a handle's deleter: the last handle de-initialises the entry and
// closes the library under the registry's lock, so a load of the same module
// either reuses it before that or initialises it afresh after.
void release_handle(const fs::path& key) {
    ModuleRegistry& modules = registry();
    std::lock_guard lock(modules.mutex);
    const auto found = modules.modules.find(key);
    if (found == modules.modules.end() || --found->second.live_handles > 0) return;
    modules.modules.erase(found);
}

// Caller holds the registry's lock.
std::shared_ptr<ClapModule> new_handle(const fs::path& key, RegisteredModule& registered) {
    std::shared_ptr<ClapModule> handle(registered.module.get(), [key](ClapModule*) { release_handle(key); });
    ++registered.live_handles;
    registered.handle = handle;
    return handle;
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
        if (auto alive = found->second.handle.lock()) return {alive, {}, {}};
        // The last handle is going but its deleter has not run: the module is
        // still initialised, so it is handed out again rather than loaded anew.
        return {new_handle(key, found->second), {}, {}};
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

    RegisteredModule& registered = modules.modules[key];
    registered.module = std::make_unique<ClapModule>(std::move(*library), entry, binary);
    return {new_handle(key, registered), {}, {}};
}

}  // namespace velmora
