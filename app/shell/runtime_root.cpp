/*
 * Finds the resource folder by testing a list of candidate folders in order and can then switch
 * the process into it. The search takes its two starting points as arguments, so it can run on
 * given paths, while the versions without arguments read them from the system. Failed lookups
 * become empty values or "does not exist" rather than exceptions, so a missing starting point only
 * shortens the list.
 */
#include "app/shell/runtime_root.h"

#include <system_error>
#include <vector>

#include "app/core/logging.h"

namespace velmora {
namespace fs = std::filesystem;

namespace {

// The executable's folder and this many ancestors at most.
constexpr int kExecutableFolderCandidates = 5;

// A path that cannot be examined counts as absent, since exists returns false on an error.
bool entry_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::optional<fs::path> current_directory() {
    std::error_code error;
    fs::path cwd = fs::current_path(error);
    if (error) return std::nullopt;
    return cwd;
}

std::optional<fs::path> executable_path() {
    std::error_code error;
    // On Linux this link leads to the running executable, whatever the working directory is.
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return exe;
}

std::vector<fs::path> candidate_folders(const std::optional<fs::path>& cwd, const std::optional<fs::path>& exe_path) {
    std::vector<fs::path> candidates;
    if (cwd) candidates.push_back(*cwd);
    // A bare file name such as "app" has no parent path and adds no folder.
    if (exe_path && exe_path->has_parent_path()) {
        fs::path folder = exe_path->parent_path();
        // For "/opt/daw/bin/app" this adds "/opt/daw/bin", "/opt/daw", "/opt" and "/", then stops
        // before the limit. Nearer folders come first and so win.
        for (int i = 0; i < kExecutableFolderCandidates; ++i) {
            candidates.push_back(folder);
            // The root of the file system is its own parent.
            if (!folder.has_parent_path() || folder.parent_path() == folder) break;
            folder = folder.parent_path();
        }
    }
    return candidates;
}

}  // namespace

bool is_runtime_root(const fs::path& dir) {
    return entry_exists(dir / "synths") || entry_exists(dir / "assets" / "sample_kits");
}

std::optional<fs::path> find_runtime_root_from(const std::optional<fs::path>& cwd,
                                               const std::optional<fs::path>& exe_path) {
    for (const fs::path& candidate : candidate_folders(cwd, exe_path)) {
        if (is_runtime_root(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> find_runtime_root() { return find_runtime_root_from(current_directory(), executable_path()); }

void select_runtime_root_for(const std::optional<fs::path>& exe_path) {
    const auto log = log_target(kLogEntry);
    // Read before the change, since it is both the first candidate and the directory logged as
    // "before".
    const std::optional<fs::path> before = current_directory();
    if (before) log->info("runtime cwd(before): {}", before->string());

    const std::optional<fs::path> root = find_runtime_root_from(before, exe_path);
    if (!root) {
        log->warn("runtime root: (not found)");
        return;
    }
    log->info("runtime root(selected): {}", root->string());
    std::error_code ignored;
    fs::current_path(*root, ignored);
    // Asked from the system again instead of repeating the chosen root, so the log shows the
    // directory really in force.
    if (const std::optional<fs::path> after = current_directory()) log->info("runtime cwd(after): {}", after->string());
}

void select_runtime_root() { select_runtime_root_for(executable_path()); }

}  // namespace velmora
