#include "app/plugins/plugin_paths.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

#include "app/plugins/clap/clap_scan.h"
#include "app/model/plugin_path_kinds.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// Length of the well-formed UTF-8 sequence starting at `at`, or 0 when the
// bytes there are not one (stray continuation, overlong form, surrogate,
// beyond U+10FFFF, or cut short).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

// File names are bytes on Linux; the list holds texts, so a byte that is not
// part of valid UTF-8 is shown as U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8_sequence_length(bytes, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::optional<fs::path> home_folder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return std::nullopt;
    return fs::path(home);
}

bool extension_accepted(const fs::path& entry, const std::vector<std::string>& extensions) {
    std::string extension = entry.extension().string();
    if (!extension.empty()) extension.erase(0, 1);  // the leading "."
    extension = ascii_lowercase(extension);
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// `walking` holds the canonical folders of the current descent, so a symbolic
// link back to one of them is not followed again (the walk would never end).
void scan_folder_below(const fs::path& folder, std::vector<std::string>& result,
                       const std::vector<std::string>& extensions, std::vector<fs::path>& walking) {
    std::error_code ec;
    const fs::path canonical_folder = fs::canonical(folder, ec);
    if (ec) return;
    if (std::find(walking.begin(), walking.end(), canonical_folder) != walking.end()) return;
    walking.push_back(canonical_folder);

    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code status_ec;
        const bool is_folder = entry.is_directory(status_ec);
        if (status_ec) continue;
        const bool accepted = extension_accepted(entry.path(), extensions);
        if (is_folder) {
            if (accepted) {
                result.push_back(lossy_utf8(entry.path().string()));  // a bundle: listed whole
            } else {
                scan_folder_below(entry.path(), result, extensions, walking);
            }
        } else if (accepted && entry.is_regular_file(status_ec) && !status_ec) {
            result.push_back(lossy_utf8(entry.path().string()));
        }
    }
    walking.pop_back();
}

std::vector<std::string> sorted_plugin_files(const std::vector<fs::path>& folders, const std::string& extension) {
    std::vector<std::string> files;
    for (const fs::path& folder : folders) scan_plugin_folder(folder, files, {extension});
    std::sort(files.begin(), files.end());  // char_traits<char> compares bytes as unsigned
    return files;
}

// One entry per plug-in of the file; a file whose plug-ins cannot be listed
// still gets one entry naming it, so the user sees it is there.
std::vector<PluginEntry> clap_entries_for_file(const std::string& path, PluginSource source) {
    const auto entry = [&](std::string name, std::optional<std::string> id) {
        return PluginEntry{
            .path = path,
            .format = PluginFormat::Clap,
            .clap_id = std::move(id),
            .name = std::move(name) + " (CLAP)",
            .source = source,
            .instrument_only = false,
        };
    };
    auto plugins = scan_clap_file(path);
    if (!plugins || plugins->empty()) return {entry(instrument_display_name(path), std::nullopt)};
    std::vector<PluginEntry> entries;
    for (ClapPluginInfo& plugin : *plugins) entries.push_back(entry(std::move(plugin.name), std::move(plugin.id)));
    return entries;
}

void sort_group(std::vector<PluginEntry>& group) {
    std::stable_sort(group.begin(), group.end(), [](const PluginEntry& a, const PluginEntry& b) {
        return ascii_lowercase(a.name) < ascii_lowercase(b.name);
    });
}

std::optional<fs::path> working_folder() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec || cwd.empty()) return std::nullopt;
    return cwd;
}

std::optional<fs::path> executable_folder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe.parent_path();
}

// The folders a stored plug-in path may point into, in canonical form. Only
// absolute search folders count: a relative one names a different place
// depending on where the program was started.
std::vector<fs::path> allowed_plugin_roots(const std::optional<fs::path>& cwd, const std::optional<fs::path>& exe) {
    std::vector<fs::path> candidates;
    for (const fs::path& folder : vst3_search_paths()) {
        if (folder.is_absolute()) candidates.push_back(folder);
    }
    for (const fs::path& folder : clap_search_paths()) {
        if (folder.is_absolute()) candidates.push_back(folder);
    }
    if (cwd) candidates.push_back(*cwd / "synths");
    if (exe) candidates.push_back(*exe / "synths");

    std::vector<fs::path> roots;
    for (const fs::path& folder : candidates) {
        std::error_code ec;
        fs::path root = fs::canonical(folder, ec);
        if (!ec) roots.push_back(std::move(root));
    }
    return roots;
}

// Strictly below `root`, compared by whole components (so /a/synthsX is not
// inside /a/synths, and the search folder itself is no plug-in).
bool lies_inside(const fs::path& candidate, const fs::path& root) {
    const auto [root_end, candidate_rest] = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
    return root_end == root.end() && candidate_rest != candidate.end();
}

bool path_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec) && !ec;
}

// Where the path is found: as written (a relative path against the working
// directory), else a relative path below the executable's folder.
std::optional<fs::path> existing_location(const fs::path& path, const std::optional<fs::path>& cwd,
                                          const std::optional<fs::path>& exe) {
    if (path.is_absolute()) return path_exists(path) ? std::optional(path) : std::nullopt;
    if (cwd && path_exists(*cwd / path)) return *cwd / path;
    if (exe && path_exists(*exe / path)) return *exe / path;
    return std::nullopt;
}

}  // namespace

std::vector<fs::path> vst3_search_paths() {
    std::vector<fs::path> folders;
    if (const auto home = home_folder()) folders.push_back(*home / ".vst3");
    folders.emplace_back("/usr/lib/vst3");
    folders.emplace_back("/usr/local/lib/vst3");
    folders.emplace_back("synths");
    return folders;
}

std::vector<fs::path> clap_search_paths() {
    std::vector<fs::path> folders;
    if (const auto home = home_folder()) folders.push_back(*home / ".clap");
    folders.emplace_back("/usr/lib/clap");
    folders.emplace_back("/usr/local/lib/clap");
    if (const char* clap_path = std::getenv("CLAP_PATH")) {
        std::string_view rest = clap_path;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view folder = rest.substr(0, colon);
            if (!folder.empty()) folders.emplace_back(folder);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    folders.emplace_back("synths");
    return folders;
}

void scan_plugin_folder(const fs::path& folder, std::vector<std::string>& result,
                        const std::vector<std::string>& extensions) {
    std::vector<fs::path> walking;
    scan_folder_below(folder, result, extensions, walking);
}

std::vector<PluginEntry> scan_plugins() {
    std::vector<PluginEntry> native{quillsynth_plugin_entry()};
    std::vector<PluginEntry> bundled;
    std::vector<PluginEntry> system;
    const auto group_of = [&](PluginSource source) -> std::vector<PluginEntry>& {
        return source == PluginSource::Bundled ? bundled : system;
    };

    for (const std::string& path : sorted_plugin_files(vst3_search_paths(), "vst3")) {
        const PluginSource source = plugin_source_of_path(path);
        group_of(source).push_back(PluginEntry{
            .path = path,
            .format = PluginFormat::Vst3,
            .clap_id = std::nullopt,
            .name = instrument_display_name(path),
            .source = source,
            .instrument_only = false,
        });
    }
    for (const std::string& path : sorted_plugin_files(clap_search_paths(), "clap")) {
        const PluginSource source = plugin_source_of_path(path);
        for (PluginEntry& entry : clap_entries_for_file(path, source)) group_of(source).push_back(std::move(entry));
    }

    sort_group(native);
    sort_group(bundled);
    sort_group(system);
    native.insert(native.end(), std::make_move_iterator(bundled.begin()), std::make_move_iterator(bundled.end()));
    native.insert(native.end(), std::make_move_iterator(system.begin()), std::make_move_iterator(system.end()));
    return native;
}

bool is_synths_folder_path(std::string_view path) {
    const std::string lower = ascii_lowercase(path);
    return lower == "synths" || lower.starts_with("synths/") || lower.starts_with("synths\\") ||
           lower.find("/synths/") != std::string::npos || lower.find("\\synths\\") != std::string::npos;
}

PluginSource plugin_source_of_path(std::string_view path) {
    if (is_native_instrument_path(path)) return PluginSource::Native;
    if (is_synths_folder_path(path)) return PluginSource::Bundled;
    return PluginSource::System;
}

std::optional<fs::path> resolve_plugin_location(std::string_view path) {
    if (path.empty() || is_native_instrument_path(path)) return std::nullopt;
    const std::optional<fs::path> cwd = working_folder();
    const std::optional<fs::path> exe = executable_folder();

    // Older project files were written with "\" separators.
    std::vector<std::string> forms{std::string(path)};
    if (path.find('\\') != std::string_view::npos) {
        std::string slashed(path);
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        forms.push_back(std::move(slashed));
    }

    // The first place the path is found is the one that would be loaded, so
    // it alone decides; a copy elsewhere does not make it acceptable.
    for (const std::string& form : forms) {
        const std::optional<fs::path> location = existing_location(fs::path(form), cwd, exe);
        if (!location) continue;
        std::error_code ec;
        const fs::path canonical = fs::canonical(*location, ec);
        if (ec) return std::nullopt;
        for (const fs::path& root : allowed_plugin_roots(cwd, exe)) {
            if (lies_inside(canonical, root)) return canonical;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool resolve_plugin_path(std::string_view path) {
    if (is_native_instrument_path(path)) return true;
    return resolve_plugin_location(path).has_value();
}

}  // namespace velmora
