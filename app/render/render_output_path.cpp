#include "app/render/render_output_path.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEscapes = "Output path escapes render base directory";

// The folder names a path walks through, "." skipped and ".." undoing the
// last name; none when a ".." has no name left to undo.
std::optional<std::vector<std::string>> walked_names(const fs::path& path) {
    std::vector<std::string> names;
    bool first = true;
    for (const fs::path& part : path) {
        const bool leading = first;
        first = false;
        if (leading && (part == path.root_name() || part == path.root_directory())) continue;
        if (part.empty() || part == "." || part == path.root_directory()) continue;
        if (part == "..") {
            if (names.empty()) return std::nullopt;
            names.pop_back();
            continue;
        }
        names.push_back(part.string());
    }
    return names;
}

bool starts_with_names(const std::vector<std::string>& names, const std::vector<std::string>& prefix) {
    return names.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), names.begin());
}

// Where the path really leads, symbolic links followed as far as it exists.
std::optional<fs::path> real_location(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return std::nullopt;
    fs::path real = fs::weakly_canonical(absolute, error);
    if (error) return std::nullopt;
    return real;
}

// The real file lies in the real base folder. An existing file that is a
// symbolic link counts by its target, since writing "to" it would otherwise
// reach outside.
bool really_inside(const fs::path& base, const fs::path& candidate) {
    const std::optional<fs::path> real_base = real_location(base);
    const std::optional<fs::path> real_candidate = real_location(candidate);
    if (!real_base || !real_candidate) return false;
    const auto base_names = walked_names(*real_base);
    const auto candidate_names = walked_names(*real_candidate);
    if (!base_names || !candidate_names) return false;
    // The file must be below the folder, not the folder itself.
    return candidate_names->size() > base_names->size() && starts_with_names(*candidate_names, *base_names);
}

// The first component: a root, or the first name of a relative path.
fs::path first_component(const fs::path& path) {
    return path.begin() == path.end() ? fs::path() : *path.begin();
}

}  // namespace

Result<fs::path> check_render_output_path(const fs::path& base, std::string_view file_name) {
    if (base.empty()) return fail("Base path is empty");
    // Text checks first: they name the mistake without touching the disk.
    const auto base_names = walked_names(base);
    if (!base_names) return fail(kEscapes);
    const fs::path candidate = base / fs::path(std::string(file_name));
    if (candidate.empty()) return fail("Candidate path is empty");
    if (first_component(candidate) != first_component(base)) return fail(kEscapes);
    const auto candidate_names = walked_names(candidate);
    if (!candidate_names || !starts_with_names(*candidate_names, *base_names)) return fail(kEscapes);
    if (!really_inside(base, candidate)) return fail(kEscapes);
    return candidate;
}

}  // namespace velmora
