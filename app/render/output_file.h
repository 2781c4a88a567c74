#pragma once
// An output file written under a temporary name beside its target and moved
// over the target by one rename, so the target exists complete or keeps its
// old content.
//
// The temporary name is the target's name with ".tmp" appended. It is
// created exclusively and never through a symbolic link: an entry already at
// that name (a file left by a crash, or a planted link) is removed, not
// opened. A file that is dropped before `commit` succeeds is removed.

#include <cstdint>
#include <filesystem>
#include <span>

#include "app/core/result.h"

namespace velmora {

// The system's text for an errno value.
Failure system_failure(int error);

// Writes every byte at the descriptor's position.
Result<void> write_fd(int fd, std::span<const std::uint8_t> bytes);

// The folder a target is written into ("." for a bare file name).
std::filesystem::path output_folder_of(const std::filesystem::path& target);

// The target's path with ".tmp" appended to the whole name.
std::filesystem::path temporary_output_path(const std::filesystem::path& target);

class OutputFile {
public:
    // Creates the temporary file; the target's folder must exist.
    static Result<OutputFile> create(const std::filesystem::path& target);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Writes every byte at the current position.
    Result<void> write(std::span<const std::uint8_t> bytes);
    Result<void> seek(std::uint64_t offset);
    Result<std::uint64_t> tell() const;

    // Flushes the file to disk and renames it over the target. On failure
    // the temporary file is removed and the target is left as it was.
    Result<void> commit();

private:
    OutputFile(int folder_fd, int fd, std::filesystem::path target);
    std::filesystem::path temporary_path() const { return temporary_output_path(target_); }
    void discard();

    int folder_fd_ = -1;  // the target's folder, so every step names the same folder
    int fd_ = -1;
    std::filesystem::path target_;
};

// Writes bytes to the target through a temporary file.
Result<void> write_output_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace velmora
