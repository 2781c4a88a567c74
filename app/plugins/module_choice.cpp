/*
 * Picks a module by keeping a running best: each candidate is ranked against the current choice as
 * it arrives, and only the winner and its two ranking keys are kept. The bundle's comparable name
 * is worked out once, at construction. Modification times serve both the ranking and the log line.
 */
#include "app/plugins/module_choice.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "app/core/text.h"
#include "app/model/utf8.h"
#include "app/core/logging.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The file name without its last extension, lower-cased in ASCII; none when
// the name is not UTF-8 (such a name never matches).
std::optional<std::string> comparable_stem(const fs::path& path) {
    std::string stem = path.stem().string();
    if (!is_valid_utf8(stem)) return std::nullopt;
    return ascii_lower(stem);
}

}  // namespace

std::int64_t file_modified_seconds(const fs::path& path) {
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error) return 0;
    const auto since_epoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
    // Times before 1970 are raised to 0 and so rank like an unknown time.
    return std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count(), 0);
}

void log_resolved_module(std::string_view log_name, std::string_view format, const fs::path& binary) {
    const auto log = log_target(log_name);
    std::error_code error;
    const auto size = fs::file_size(binary, error);
    if (error) {
        log->info("{} resolved binary: {}", format, binary.string());
        return;
    }
    log->info("{} resolved binary: {} (size={} modified_unix={})", format, binary.string(), size,
              file_modified_seconds(binary));
}

// A path ending in a slash has an empty file name, so "x/Foo.clap/" is read through its parent
// path and still gives "foo".
ModuleChoice::ModuleChoice(const fs::path& bundle) : bundle_name_(comparable_stem(bundle.filename().empty() ? bundle.parent_path() : bundle)) {}

void ModuleChoice::consider(const fs::path& candidate) {
    ++candidates_;
    const auto name = comparable_stem(candidate);
    const bool matches = bundle_name_ && name && *name == *bundle_name_;
    const std::int64_t time = file_modified_seconds(candidate);
    // The pair compares the name match first: (true, 100) beats (false, 900). With equal pairs, >=
    // lets the later candidate replace the earlier.
    if (!chosen_ || std::pair(matches, time) >= std::pair(chosen_matches_, chosen_time_)) {
        chosen_ = candidate;
        chosen_matches_ = matches;
        chosen_time_ = time;
    }
}

}  // namespace velmora
