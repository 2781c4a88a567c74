#pragma once
// Opening a file that a user or a project names, for reading, only when it is
// a regular file. The open never waits: a FIFO would otherwise block it until
// some writer appears, and a device such as /dev/zero never ends. The check
// is made on the opened descriptor, so it holds for the file really read.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/core/file_descriptor.h"
#include "app/core/result.h"

namespace velmora {

struct RegularFile {
    FileDescriptor fd;
    std::uint64_t size = 0;  // bytes, when it was opened
};

inline constexpr std::string_view kNotARegularFileText = "not a regular file";

// Errors: the system's text when it cannot be opened or is a folder ("Is a
// directory"); kNotARegularFileText for FIFOs, devices and sockets.
Result<RegularFile> open_regular_file(const std::filesystem::path& path);

// The error of open_regular_file with the file named where the system's
// text does not say which file: "<path> is not a regular file".
std::string open_error_text(const std::filesystem::path& path, const std::string& error);

// "<path> is larger than the limit of 64 MiB".
std::string file_too_large_text(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace velmora
