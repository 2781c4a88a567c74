/*
 * Resolves a path to one module file. A regular file is returned at once; a folder is walked with
 * an explicit stack, and each matching name goes to a ModuleChoice, which picks the result. File
 * system calls report through error codes, so an unreadable folder does not end the search.
 */
#include "app/plugins/clap/clap_binary.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/core/text.h"
#include "app/plugins/module_choice.h"
#include "app/core/app_error.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

bool is_module_name(const fs::path& path) {
    // Case is ignored, so "Synth.CLAP" matches too. A file path given directly skips this test.
    return ascii_lower(path.extension().string()) == ".clap";
}

}  // namespace

Result<fs::path> resolve_clap_binary(std::string_view path_text) {
    const fs::path path(path_text);
    std::error_code error;
    if (fs::is_regular_file(path, error)) return path;
    if (!fs::is_directory(path, error)) return fail(plugin_error("CLAP path not found"));

    // Depth first, latest pushed folder first. Links to folders are not
    // followed, so a link back up cannot make the search go round.
    ModuleChoice choice(path);
    std::vector<std::pair<fs::path, int>> folders{{path, 0}};
    while (!folders.empty()) {
        auto [folder, depth] = std::move(folders.back());
        folders.pop_back();
        fs::directory_iterator entries(folder, error);
        // A folder that cannot be opened is passed over and the rest are still searched.
        if (error) continue;
        for (auto entry = fs::begin(entries); entry != fs::end(entries); entry.increment(error)) {
            if (error) break;
            std::error_code kind_error;
            if (entry->is_directory(kind_error) && !entry->is_symlink(kind_error)) {
                // The given folder has depth 0, so with a limit of 4 folders at depths 0 to 3 are
                // listed and those below are not. A bundle folder ending in .clap is searched like
                // any other.
                if (depth + 1 < kClapSearchDepth) folders.emplace_back(entry->path(), depth + 1);
            } else if (!kind_error && is_module_name(entry->path())) {
                choice.consider(entry->path());
            }
        }
    }
    const auto& chosen = choice.chosen();
    if (!chosen) return fail(plugin_error("CLAP binary not found"));
    // Several matches are not a failure: the choice is noted on stderr and returned.
    if (choice.candidates() > 1) {
        std::fprintf(stderr, "CLAP resolve: multiple binaries under %s (%zu candidates), selected %s\n",
                     std::string(path_text).c_str(), choice.candidates(), chosen->c_str());
    }
    return *chosen;
}

}  // namespace velmora
