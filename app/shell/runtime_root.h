#pragma once
// The runtime root is the folder holding `synths` and `assets`; the program
// makes it the working directory at start-up, so every relative resource path
// ("./assets/font.ttf", "synths/...") resolves inside it.

#include <filesystem>
#include <optional>

namespace velmora {

// True when `dir` has an entry `synths`, or an entry `assets` that contains an
// entry `sample_kits`. Only existence counts, not the kind of entry.
bool is_runtime_root(const std::filesystem::path& dir);

// The first runtime root among: the working directory `cwd`, then the folder
// of `exe_path` and up to four of its ancestors. A missing value (unreadable)
// contributes no candidate.
std::optional<std::filesystem::path> find_runtime_root_from(const std::optional<std::filesystem::path>& cwd,
                                                            const std::optional<std::filesystem::path>& exe_path);

// The same search for this process: its working directory and /proc/self/exe.
std::optional<std::filesystem::path> find_runtime_root();

// Finds the runtime root (the working directory, then from `exe_path`'s
// folder) and makes it the working directory, logging the directory before,
// the root chosen and the directory after, or a warning when there is none.
void select_runtime_root_for(const std::optional<std::filesystem::path>& exe_path);

// select_runtime_root_for with this process's executable.
void select_runtime_root();

}  // namespace velmora
