#pragma once
// Whole-file reads and writes. Writes go to a temporary file of their own
// (unfinished_writes.h: made exclusively, locked while written), flushed to
// the disk, and are renamed over the target, whose folder is flushed after:
// a crash, a kill or a full disk mid-write never leaves a truncated file
// where the old one was, a finished write survives a power loss, and the
// temporary a killed write leaves is known as abandoned by the next clean-up.

#include <cstdint>
#include <filesystem>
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
// under the target's name. The copy has the source's permissions exactly.
Result<void> copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target,
                                  const std::filesystem::path& staging_folder);

// Flushes a folder's entries (files made, renamed or removed in it) to the
// disk.
Result<void> sync_folder(const std::filesystem::path& folder);

// Writes every byte at the descriptor's position.
Result<void> write_fd(int fd, std::span<const std::uint8_t> bytes);

}  // namespace velmora
