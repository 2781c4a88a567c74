/*
 * Names and creates the file for a new audio take. A stamp taken from the clock becomes the file
 * name, and creation counts the stamp upward until an unused name is found.
 */
#include "app/live/take_file.h"

#include <fcntl.h>

#include <cerrno>
#include <limits>
#include <system_error>

namespace velmora {

std::uint64_t take_stamp(std::chrono::system_clock::time_point now) {
    const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // A negative count cast to unsigned would become a huge stamp.
    return since_epoch > 0 ? static_cast<std::uint64_t>(since_epoch) : 0;
}

std::string take_file_name(std::uint64_t stamp) { return "recording_" + std::to_string(stamp) + ".wav"; }

Result<TakeFile> create_take_file(const std::filesystem::path& folder, std::uint64_t stamp) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(error.message());
    for (int attempt = 0; attempt < kTakeNameAttempts; ++attempt) {
        // Incrementing the largest stamp would wrap to 0 and break the start order, so the search
        // ends here with the name-taken error.
        if (stamp == std::numeric_limits<std::uint64_t>::max()) break;
        std::string name = take_file_name(stamp++);
        std::filesystem::path path = folder / name;
        // O_EXCL refuses any existing entry, a symbolic link included;
        // O_NOFOLLOW says so once more.
        FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd.get() >= 0) return TakeFile{std::move(fd), std::move(path), std::move(name)};
        // Only a taken name is worth another number; other errors end the search at once.
        if (errno != EEXIST) return system_failure(errno);
    }
    return system_failure(EEXIST);
}

}  // namespace velmora
