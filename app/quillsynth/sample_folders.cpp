/*
 * Copies a chosen sample folder into the project and scans a folder tree for sample files. The
 * import finds a free name below assets/samples/quillsynth, measures the source and only then
 * copies, refusing a tree over the limits. The scan has limits too, but keeps what it found and
 * returns a status text instead of failing. Both walks avoid following links, and a folder that
 * cannot be listed ends its own listing without an error.
 */
#include "app/quillsynth/sample_folders.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/core/text.h"
#include "app/model/name_color.h"
#include "app/model/path_texts.h"
#include "app/model/utf8.h"
#include "app/project/project_folder.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFallbackFolderName = "QuillSynthSamples";

std::string lower_extension(const fs::path& path) {
    // ".WAV" becomes "wav"; an extension that is not UTF-8 becomes empty, which collect_below
    // matches to nothing.
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);  // the leading "."
    if (!is_valid_utf8(extension)) return {};
    return ascii_lower(extension);
}

// The folder's own name, also when the text ends in a separator; the
// fallback for a root, "." or "..", or a name that is no text.
std::string import_name(const fs::path& source) {
    fs::path clean = source.lexically_normal();
    // "/kits/drums/" has no file name after normalising, so its parent "/kits/drums" supplies
    // "drums". A root has no relative part and is left alone.
    if (!clean.has_filename() && clean.has_relative_path()) clean = clean.parent_path();
    const std::string name = clean.filename().string();
    if (name == "." || name == ".." || !is_valid_utf8(name) || is_blank(name)) return std::string(kFallbackFolderName);
    return name;
}

// Worded to follow the panel's "Sample folder not copied into the project: ".
std::string limit_text(std::string reason) { return "the folder " + std::move(reason); }

// Looks at the whole tree before a byte is copied, without following links
// (the copy keeps them as links) and without recursion, so a tree of any
// shape is measured in constant stack.
Result<void> check_import_limits(const fs::path& source) {
    struct Level {
        fs::path folder;
        std::size_t depth = 0;
    };
    std::vector<Level> pending{{source, 0}};
    std::size_t entries = 0;
    std::uint64_t bytes = 0;
    while (!pending.empty()) {
        // Moved out before the pop, because the push_back below may reallocate the vector.
        const Level level = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        for (fs::directory_iterator it(level.folder, error); !error && it != fs::directory_iterator();
             it.increment(error)) {
            // Folders and links count as well as files. A tree with exactly the maximum passes;
            // one entry more is refused.
            if (++entries > kMaxImportedEntries) {
                return fail(limit_text("holds more than " + std::to_string(kMaxImportedEntries) + " files"));
            }
            std::error_code status_error;
            const fs::file_status status = it->symlink_status(status_error);
            // An entry whose status cannot be read has been counted but adds no bytes.
            if (status_error) continue;
            if (fs::is_regular_file(status)) {
                const std::uintmax_t size = it->file_size(status_error);
                if (!status_error) bytes += size;
                // Checked after each file, so an oversized tree is refused without walking the
                // rest.
                if (bytes > kMaxImportedBytes) {
                    return fail(limit_text("is larger than " + std::to_string(kMaxImportedBytes / kMiB) + " MiB"));
                }
            } else if (fs::is_directory(status)) {
                // The source itself is depth 0. A folder at the maximum depth may hold files, but
                // a folder inside it refuses the import.
                if (level.depth == kMaxSampleFolderDepth) {
                    return fail(limit_text("is nested deeper than " + std::to_string(kMaxSampleFolderDepth) +
                                           " levels"));
                }
                pending.push_back({it->path(), level.depth + 1});
            }
        }
    }
    return {};
}

// One instance is shared by the whole recursion, so the entry limit covers the tree and not each
// folder.
struct SampleWalk {
    std::size_t entries = 0;
    bool too_deep = false;  // folders below the depth limit were left out
    bool too_many = false;  // the walk stopped at the entry limit
};

void collect_below(const fs::path& folder, std::size_t depth, std::vector<std::string>& files,
                   std::span<const std::string_view> extensions, SampleWalk& walk) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        // Checked before counting, so a tree with exactly the maximum number of entries finishes
        // without the flag.
        if (walk.entries == kMaxScannedEntries) {
            walk.too_many = true;
            return;
        }
        ++walk.entries;
        std::error_code status_error;
        const fs::file_status status = it->symlink_status(status_error);
        // Skipping links keeps a link to a parent folder from sending the walk round in circles.
        if (status_error || fs::is_symlink(status)) continue;
        const std::string extension = lower_extension(it->path());
        if (!extension.empty() && std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) {
            files.push_back(it->path().string());
            continue;
        }
        if (!fs::is_directory(status)) continue;
        // Only this subfolder is left out; its siblings are still scanned. The limit also bounds
        // the recursion.
        if (depth == kMaxSampleFolderDepth) {
            walk.too_deep = true;
            continue;
        }
        collect_below(it->path(), depth + 1, files, extensions, walk);
        // Passes the stop up through the levels above, which would otherwise go on with their next
        // entry.
        if (walk.too_many) return;
    }
}

}  // namespace

Result<fs::path> import_quillsynth_source_folder(std::string_view source, std::string_view project) {
    const fs::path src = strip_verbatim_prefix(fs::path(std::string(source)));
    std::error_code error;
    if (!fs::exists(src, error)) return fail("QuillSynth source folder not found");

    const fs::path root =
        fs::path(strip_verbatim_prefix(fs::path(std::string(project)))) / "assets" / "samples" / "quillsynth";
    fs::create_directories(root, error);
    if (error) return fail(error.message());

    const std::string name = import_name(src);
    fs::path candidate = root / name;
    // Tries "drums", then "drums-1", "drums-2" and so on until a name is free or is the source
    // itself. Reading the link's own status makes a dangling link count as taken.
    for (std::size_t k = 1; fs::exists(fs::symlink_status(candidate, error)) && !same_path(candidate, src); ++k) {
        candidate = root / (name + "-" + std::to_string(k));
    }
    // The user chose the project's own copy: nothing to copy.
    if (same_path(candidate, src)) return candidate;

    // Measured before the target folder is made, so a refused import leaves no partial copy.
    if (Result<void> fits = check_import_limits(src); !fits) return fail(fits.error());
    fs::create_directories(candidate, error);
    if (error) return fail(error.message());
    if (Result<void> copied = copy_folder_recursive(src, candidate); !copied) return fail(copied.error());
    return candidate;
}

std::optional<std::string> collect_sample_files(const fs::path& folder, std::vector<std::string>& files,
                                                std::span<const std::string_view> extensions) {
    SampleWalk walk;
    collect_below(folder, 0, files, extensions, walk);
    // Files found before a limit stay in the list. Only one text is returned, and stopping early
    // outranks skipped depth.
    if (walk.too_many) return "Sample scan stopped after " + std::to_string(kMaxScannedEntries) + " files";
    if (walk.too_deep) {
        return "Sample folders nested deeper than " + std::to_string(kMaxSampleFolderDepth) + " levels were skipped";
    }
    return std::nullopt;
}

QuillSynthSample scanned_sample(std::string path) {
    // The name is read before the path is moved away, and the colour below is taken before the
    // name is moved.
    std::string name = fs::path(path).filename().string();
    if (name.empty() || !is_valid_utf8(name)) name = "sample";
    QuillSynthSample sample;
    sample.path = std::move(path);
    sample.color = color_from_name(name);
    sample.name = std::move(name);
    return sample;  // root note 60, gain 1, centred, the whole file
}

SampleScan scan_quillsynth_samples(const fs::path& folder) {
    std::vector<std::string> files;
    SampleScan scan;
    scan.status = collect_sample_files(folder, files, kSampleExtensions);
    // Directory iteration has no set order; sorting gives the same files the same order on each
    // scan.
    std::sort(files.begin(), files.end());  // char_traits<char> compares bytes as unsigned
    scan.samples.reserve(files.size());
    for (std::string& file : files) scan.samples.push_back(scanned_sample(std::move(file)));
    return scan;
}

}  // namespace velmora
