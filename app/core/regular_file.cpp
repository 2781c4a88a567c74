/*
 * Opens a path without blocking, then judges the descriptor by its type and hands it on with its
 * size. The text helpers turn a refusal into a message naming the file.
 */
#include "app/core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "app/core/file_limits.h"

namespace velmora {

Result<RegularFile> open_regular_file(const std::filesystem::path& path) {
    // O_NOCTTY keeps a terminal opened by mistake from becoming the process's controlling
    // terminal.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return fail(std::system_category().message(errno));
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return fail(std::system_category().message(errno));
    // A folder fails as reading it always has.
    if (S_ISDIR(status.st_mode)) return fail(std::system_category().message(EISDIR));
    if (!S_ISREG(status.st_mode)) return fail(std::string(kNotARegularFileText));
    // Reads of the regular file wait for the disk as usual.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return RegularFile{std::move(fd), static_cast<std::uint64_t>(status.st_size)};
}

std::string open_error_text(const std::filesystem::path& path, const std::string& error) {
    // The text itself marks the case, so callers must pass the error unchanged.
    return error == kNotARegularFileText ? path.string() + " is " + error : error;
}

std::string file_too_large_text(const std::filesystem::path& path, std::uint64_t max_bytes) {
    // Whole MiB only when the division is exact: 67108864 gives "64 MiB", while 1500000 gives 1,
    // which multiplies back to 1048576, so "1500000 bytes" is shown.
    const std::uint64_t whole_mib = max_bytes / kMiB;
    const std::string limit =
        whole_mib * kMiB == max_bytes ? std::to_string(whole_mib) + " MiB" : std::to_string(max_bytes) + " bytes";
    return path.string() + " is larger than the limit of " + limit;
}

}  // namespace velmora
