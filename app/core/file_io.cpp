#include "app/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "app/core/file_descriptor.h"
#include "app/core/regular_file.h"
#include "app/core/unfinished_writes.h"

namespace velmora {

Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto file = open_regular_file(path);
    if (!file) return fail(open_error_text(path, file.error()));
    if (file->size > max_bytes) return fail(file_too_large_text(path, max_bytes));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(file->size));
    std::array<std::uint8_t, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(file->fd.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return system_failure(errno);
        }
        if (count == 0) break;
        // The file may have grown since it was measured.
        if (bytes.size() + static_cast<std::size_t>(count) > max_bytes) return fail(file_too_large_text(path, max_bytes));
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    return bytes;
}

namespace {

FileDescriptor open_folder(const std::filesystem::path& folder) {
    return FileDescriptor(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A rename or an unlink is durable only once its folder is flushed too.
Result<void> sync_open_folder(int folder_fd) {
    // Some file systems cannot flush a folder; their renames are as durable
    // as they get.
    if (::fsync(folder_fd) != 0 && errno != EINVAL) return system_failure(errno);
    return {};
}

}  // namespace

Result<void> sync_folder(const std::filesystem::path& folder) {
    const FileDescriptor handle = open_folder(folder);
    if (handle.get() < 0) return system_failure(errno);
    return sync_open_folder(handle.get());
}

Result<void> write_fd(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return system_failure(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

namespace {

// Fills a temporary file claimed in `staging` with `fill`, flushes it,
// renames it to `target` and flushes the target's folder. A failure before
// the rename removes the temporary file again.
template <class Fill>
Result<void> write_through_temporary(const std::filesystem::path& target, const std::filesystem::path& staging,
                                     mode_t mode, Fill fill) {
    const std::string target_name = target.filename().string();
    // "song/" names a folder, never a file to replace.
    if (target_name.empty()) return system_failure(EISDIR);
    const FileDescriptor target_folder = open_folder(target.parent_path());
    if (target_folder.get() < 0) return system_failure(errno);
    FileDescriptor staging_folder = open_folder(staging);
    if (staging_folder.get() < 0) return system_failure(errno);
    auto temporary = claim_temporary(std::move(staging_folder), target_name, mode);
    if (!temporary) return fail(temporary.error());
    if (auto filled = fill(temporary->fd()); !filled) return filled;
    if (auto committed = temporary->commit(target_folder.get(), target_name); !committed) return committed;
    return sync_open_folder(target_folder.get());
}

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& link_or_path, std::span<const std::uint8_t> bytes) {
    // A file kept as a link (as some users manage their configuration) stays a
    // link: the file it points at is replaced, not the link.
    std::error_code error;
    std::filesystem::path path = link_or_path;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
        const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
        if (!error) path = target;
    }
    return write_through_temporary(path, path.parent_path(), 0666, [&](int fd) { return write_fd(fd, bytes); });
}

Result<void> copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target,
                                  const std::filesystem::path& staging_folder) {
    // Not blocking: a FIFO or a device under a media name must not hang the
    // copy; only regular files are copied.
    FileDescriptor input(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (input.get() < 0) return system_failure(errno);
    struct stat source_status {};
    if (::fstat(input.get(), &source_status) != 0) return system_failure(errno);
    if (!S_ISREG(source_status.st_mode)) return system_failure(ENOTSUP);
    // A rename cannot cross file systems (a media folder may be a mount point
    // or a link to another disk).
    std::filesystem::path staging = staging_folder;
    struct stat staging_status {};
    struct stat target_folder_status {};
    const std::filesystem::path target_folder = target.parent_path();
    if (::stat(staging.c_str(), &staging_status) != 0 ||
        ::stat(target_folder.empty() ? "." : target_folder.c_str(), &target_folder_status) != 0 ||
        staging_status.st_dev != target_folder_status.st_dev) {
        staging = target_folder;
    }
    const mode_t mode = source_status.st_mode & 07777;
    return write_through_temporary(target, staging, mode, [&](int fd) -> Result<void> {
        // The source's permissions exactly, whatever the process's umask.
        if (::fchmod(fd, mode) != 0) return system_failure(errno);
        std::array<std::uint8_t, 64 * 1024> buffer;
        for (;;) {
            const ssize_t count = ::read(input.get(), buffer.data(), buffer.size());
            if (count < 0) {
                if (errno == EINTR) continue;
                return system_failure(errno);
            }
            if (count == 0) return {};
            if (auto written = write_fd(fd, {buffer.data(), static_cast<std::size_t>(count)}); !written) {
                return written;
            }
        }
    });
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text) {
    return write_file_atomically(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace velmora
