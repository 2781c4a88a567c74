#pragma once
// Whole-file reads and writes. Writes go to a temporary file, flushed to the
// disk, and are renamed over the target, whose folder is flushed after: a
// crash, a kill or a full disk mid-write never leaves a truncated file where
// the old one was, and a finished write survives a power loss.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "app/core/result.h"

namespace velmora {

// Errors are the system's description of the failure. Only a regular file of
// at most `max_bytes` is read (limits in file_limits.h); anything else is
// refused before reading, with a text that names the file.
Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes);
Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text);

// Copies a regular file to `target`, which must not exist yet, through a
// temporary file in `staging_folder` (beside the target when the two lie on
// different file systems), so a copy cut short never leaves a partial file
// under the target's name.
Result<void> copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target,
                                  const std::filesystem::path& staging_folder);

// Flushes a folder's entries (files made, renamed or removed in it) to the
// disk.
Result<void> sync_folder(const std::filesystem::path& folder);

// True for the names the writes above give their files until the rename.
bool is_unfinished_write_name(std::string_view file_name);

// Removes the files that writes killed before their rename left in `folder`
// and in its `subfolders`: regular files with the names above whose process
// no longer runs. Links are never followed, neither to a subfolder nor to a
// file; failures are ignored.
void remove_unfinished_writes(const std::filesystem::path& folder,
                              std::initializer_list<std::string_view> subfolders = {});

}  // namespace velmora
