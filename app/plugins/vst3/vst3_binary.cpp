#include "app/plugins/vst3/vst3_binary.h"

#include <chrono>
#include <optional>
#include <string>
#include <system_error>

#include "app/shell/app_error.h"
#include "app/shell/logging.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

std::string ascii_lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::int64_t modified_seconds(const fs::path& path) {
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error) return 0;
    const auto since_epoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
    return std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count(), 0);
}

}  // namespace

Result<fs::path> resolve_vst3_binary(std::string_view path_text) {
    const fs::path path(path_text);
    std::error_code error;
    if (fs::is_regular_file(path, error)) return path;
    const Failure not_found = fail(plugin_error("VST3 binary not found at " + std::string(path_text)));
    if (!fs::is_directory(path, error)) return not_found;
    const fs::path modules = path / "Contents" / "x86_64-linux";
    fs::directory_iterator entries(modules, error);
    if (error) return not_found;

    // The module named like the bundle wins; then the newest; then the later listed.
    const std::string bundle_name = ascii_lower(path.stem().string());
    std::optional<fs::path> chosen;
    std::pair<bool, std::int64_t> best_key{false, 0};
    std::size_t candidates = 0;
    for (const fs::directory_entry& entry : entries) {
        if (entry.path().extension() != ".so") continue;
        ++candidates;
        const std::pair<bool, std::int64_t> key{ascii_lower(entry.path().stem().string()) == bundle_name,
                                                modified_seconds(entry.path())};
        if (!chosen || key >= best_key) {
            chosen = entry.path();
            best_key = key;
        }
    }
    if (!chosen) return not_found;
    if (candidates > 1) {
        log_target(kLogVst3)->debug("VST3 resolve: multiple binaries under {} ({} candidates), selected {}",
                                    modules.string(), candidates, chosen->string());
    }
    return *chosen;
}

}  // namespace velmora
