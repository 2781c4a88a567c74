/*
 * Copies a file into a folder by trying numbered names until an exclusive create succeeds, then
 * streaming the bytes through a fixed buffer. The create itself is the test for a free name, so
 * two copies running at once cannot pick the same one. Once a name is claimed, a failure ends the
 * call rather than moving on to another number.
 */
#include "app/core/numbered_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "app/core/file_descriptor.h"
#include "app/core/file_io.h"
#include "app/core/regular_file.h"

namespace velmora {

namespace {

// Far more names than any folder holds; past it the folder is refused as full.
constexpr std::uint64_t kMostNumberedNames = 1'000'000;

Result<void> copy_bytes(int from, int to, std::uint64_t total, const CopyProgress& progress) {
    std::array<std::uint8_t, 64 * 1024> buffer{};
    std::uint64_t copied = 0;
    for (;;) {
        // Asked before the read that finds the end too, so a false there still stops a copy whose
        // bytes are all written.
        if (progress && !progress(copied, total)) return fail(kCopyStopped);
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            // A signal interrupted the read before any data came; progress is asked again, then
            // the read is retried.
            if (errno == EINTR) continue;
            return system_failure(errno);
        }
        if (got == 0) return {};
        if (auto written = write_fd(to, std::span(buffer.data(), static_cast<std::size_t>(got))); !written) {
            return written;
        }
        copied += static_cast<std::uint64_t>(got);
    }
}

}  // namespace

std::string numbered_file_name(std::string_view base, std::string_view extension, std::uint64_t n) {
    std::string name(base);
    // With base "kick" and extension "wav", 0 gives "kick.wav" and 2 gives "kick_2.wav".
    if (n > 0) name += "_" + std::to_string(n);
    name += ".";
    name += extension;
    return name;
}

Result<std::string> copy_to_numbered_file(const std::filesystem::path& source, const std::filesystem::path& folder,
                                          std::string_view base, std::string_view extension,
                                          const CopyProgress& progress) {
    // The source is opened first: a source that cannot be read leaves no file.
    Result<RegularFile> input = open_regular_file(source);
    if (!input) return fail(open_error_text(source, input.error()));
    for (std::uint64_t n = 0; n < kMostNumberedNames; ++n) {
        std::string name = numbered_file_name(base, extension, n);
        const std::filesystem::path target = folder / name;
        FileDescriptor output(
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (output.get() < 0) {
            // Only a taken name leads to the next number; other errors, such as a missing folder,
            // end the search.
            if (errno == EEXIST) continue;
            return system_failure(errno);
        }
        Result<void> copied = copy_bytes(input->fd.get(), output.get(), input->size, progress);
        // A delayed write error may surface only at close, so success waits for it.
        if (copied && output.close() != 0) copied = system_failure(errno);
        if (!copied) {
            ::unlink(target.c_str());
            return fail(copied.error());
        }
        return name;
    }
    return system_failure(EEXIST);
}

}  // namespace velmora
