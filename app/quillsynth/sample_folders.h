#pragma once
// The built-in sampler's sample folders: a folder copied into the project so
// that the project stays self-contained, and the walk that finds its audio
// files, each becoming a sample with neutral settings.
//
// Walks follow no symbolic links (a link can lead outside the folder or
// around in a loop) and stop at a depth and an entry limit, so a folder
// picked by mistake (a home folder, a whole drive) cannot keep the frame
// busy for minutes or fill the project with gigabytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/file_limits.h"
#include "app/core/result.h"
#include "app/model/quillsynth_state.h"

namespace velmora {

// Compared with the file's lower-cased extension.
inline constexpr std::array<std::string_view, 7> kSampleExtensions = {"wav",  "wave", "aif", "aiff",
                                                                      "flac", "ogg",  "mp3"};

// Folder levels below the chosen folder that a walk enters.
inline constexpr std::size_t kMaxSampleFolderDepth = 16;
// Entries (files, folders, links) a scan looks at before it stops.
inline constexpr std::size_t kMaxScannedEntries = 20000;
// What an import copies at most.
inline constexpr std::size_t kMaxImportedEntries = 4096;
inline constexpr std::uint64_t kMaxImportedBytes = 1024 * kMiB;

// Copies `source` into the project's assets/samples/quillsynth under the
// folder's own name ("Kicks", then "Kicks-1", "Kicks-2" when taken;
// "QuillSynthSamples" for a folder without a usable name) and gives the
// copy. A source that already is that copy is given back as it is. A source
// beyond the import limits is refused before anything is copied.
Result<std::filesystem::path> import_quillsynth_source_folder(std::string_view source, std::string_view project);

// Appends the path of every entry below `folder` whose lower-cased extension
// is listed (an entry so named is taken even when it is a folder, and not
// searched), in the order the file system lists them. Unreadable folders
// and entries are skipped. Gives the status text of a limit it reached.
std::optional<std::string> collect_sample_files(const std::filesystem::path& folder, std::vector<std::string>& files,
                                                std::span<const std::string_view> extensions);

struct SampleScan {
    std::vector<QuillSynthSample> samples;  // by path text, in byte order
    std::optional<std::string> status;      // a limit the walk reached
};

// One sample per audio file below `folder`, with neutral settings.
SampleScan scan_quillsynth_samples(const std::filesystem::path& folder);

// A sample of the file at `path` with neutral settings, named after the file.
QuillSynthSample scanned_sample(std::string path);

}  // namespace velmora
