#pragma once
// The file an audio take is streamed into: "recording_{n}.wav" in the
// project's audio folder, n the milliseconds since 1970 at the start. It is
// always a new file: the create never opens an existing entry and never
// follows a symbolic link, so a take can neither overwrite another file nor
// be written through a link to somewhere else. When the name is taken, the
// next number is tried ("recording_{n+1}.wav", ...), which keeps every take
// name of the same form and in start order.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/core/file_descriptor.h"
#include "app/core/result.h"

namespace velmora {

// Taken names tried before the create gives up.
inline constexpr int kTakeNameAttempts = 1000;

struct TakeFile {
    FileDescriptor fd;  // open for reading and writing
    std::filesystem::path path;
    std::string name;
};

// Milliseconds since 1970-01-01 UTC; 0 for a clock set earlier.
std::uint64_t take_stamp(std::chrono::system_clock::time_point now);

std::string take_file_name(std::uint64_t stamp);

// Makes the folder (with missing parents) and creates the take's file in it.
// Errors: the system's text.
Result<TakeFile> create_take_file(const std::filesystem::path& folder, std::uint64_t stamp);

}  // namespace velmora
