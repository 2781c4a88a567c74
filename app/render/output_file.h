#pragma once
// An output file written under a temporary name beside its target and moved
// over the target by one rename, so the target exists complete or keeps its
// old content.
//
// Each output file has a temporary file of its own (unfinished_writes.h):
// created exclusively under a random name derived from the target's, never
// through a symbolic link, and locked while it is written, so writers of
// the same target at the same time never share one and the last to commit
// wins the target's name. Temporaries that killed writers left of the same
// target are removed when the next output file of that target is created;
// a running writer's temporary is never touched. A file that is dropped
// before `commit` succeeds is removed.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "app/core/result.h"
#include "app/core/unfinished_writes.h"

namespace velmora {

// The folder a target is written into ("." for a bare file name).
std::filesystem::path output_folder_of(const std::filesystem::path& target);

class OutputFile {
public:
    static constexpr std::uint64_t kWritebackBytes = 1024 * 1024;

    // Removes the target's abandoned temporaries, then creates this file's
    // own; the target's folder must exist.
    static Result<OutputFile> create(const std::filesystem::path& target);

    // Writes every byte at the current position. Once kWritebackBytes have
    // been written since the last time, the system is asked to start putting
    // the file on disk, so that `commit` finds little left to flush.
    Result<void> write(std::span<const std::uint8_t> bytes);
    Result<void> seek(std::uint64_t offset);
    Result<std::uint64_t> tell() const;

    // Flushes the file to disk and renames it over the target. On failure
    // the temporary file is removed and the target is left as it was.
    Result<void> commit();

    // Where the bytes are until `commit`: the target's folder and this
    // file's temporary name.
    std::filesystem::path temporary_path() const { return output_folder_of(target_) / temporary_.name(); }

private:
    OutputFile(ClaimedTemporary temporary, std::filesystem::path target);

    // Made in the target's folder, so every step names the same folder;
    // removed when dropped before `commit`.
    ClaimedTemporary temporary_;
    std::filesystem::path target_;
    std::uint64_t unflushed_bytes_ = 0;  // written since writeback last started
};

// Writes bytes to the target through a temporary file.
Result<void> write_output_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace velmora
