/*
 * Turns a path into the module file to load, taking a regular file as given and otherwise letting
 * `ModuleChoice` pick among the .so files of the bundle's Linux folder, with one shared error for
 * each way of finding nothing.
 */
#include "app/plugins/vst3/vst3_binary.h"

#include <string>
#include <system_error>

#include "app/plugins/module_choice.h"
#include "app/core/app_error.h"
#include "app/core/logging.h"

namespace velmora {

namespace fs = std::filesystem;

Result<fs::path> resolve_vst3_binary(std::string_view path_text) {
    const fs::path path(path_text);
    std::error_code error;
    // The error_code overloads give false for a missing or unreadable path where the plain ones
    // would throw.
    if (fs::is_regular_file(path, error)) return path;
    const Failure not_found = fail(plugin_error("VST3 binary not found at " + std::string(path_text)));
    if (!fs::is_directory(path, error)) return not_found;
    const fs::path modules = path / "Contents" / "x86_64-linux";
    fs::directory_iterator entries(modules, error);
    if (error) return not_found;

    ModuleChoice choice(path);
    for (const fs::directory_entry& entry : entries) {
        if (entry.path().extension() == ".so") choice.consider(entry.path());
    }
    const auto& chosen = choice.chosen();
    const std::size_t candidates = choice.candidates();
    if (!chosen) return not_found;
    if (candidates > 1) {
        log_target(kLogVst3)->debug("VST3 resolve: multiple binaries under {} ({} candidates), selected {}",
                                    modules.string(), candidates, chosen->string());
    }
    return *chosen;
}

}  // namespace velmora
