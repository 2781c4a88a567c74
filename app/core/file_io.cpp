#include "app/core/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/core/file_descriptor.h"
#include "app/core/regular_file.h"

namespace velmora {

namespace {

std::string system_error_text(int error) { return std::system_category().message(error); }

// Unfinished writes are named "<target>.tmp-<process>-<count>": no other
// writer in this process or another one uses the name, and a later save can
// tell it from every file a user or the program keeps.
constexpr std::string_view kUnfinishedMarker = ".tmp-";

std::filesystem::path temporary_in(const std::filesystem::path& folder, const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    return folder / (target.filename().string() + std::string(kUnfinishedMarker) + std::to_string(::getpid()) + "-" +
                     std::to_string(counter++));
}

bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process that made an unfinished write's name; none for other names.
std::optional<std::string_view> unfinished_write_process(std::string_view file_name) {
    const std::size_t marker = file_name.rfind(kUnfinishedMarker);
    if (marker == std::string_view::npos || marker == 0) return std::nullopt;
    const std::string_view numbers = file_name.substr(marker + kUnfinishedMarker.size());
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view process = numbers.substr(0, dash);
    if (!all_digits(process) || !all_digits(numbers.substr(dash + 1))) return std::nullopt;
    return process;
}

// A write whose process still runs is not abandoned but under way (a render
// or a save of another window may write into the same folder).
bool process_runs(std::string_view digits) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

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
            return fail(system_error_text(errno));
        }
        if (count == 0) break;
        // The file may have grown since it was measured.
        if (bytes.size() + static_cast<std::size_t>(count) > max_bytes) return fail(file_too_large_text(path, max_bytes));
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    return bytes;
}

// A rename or an unlink is durable only once its folder is flushed too.
Result<void> sync_folder(const std::filesystem::path& folder) {
    FileDescriptor handle(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.get() < 0) return fail(system_error_text(errno));
    // Some file systems cannot flush a folder; their renames are as durable
    // as they get.
    if (::fsync(handle.get()) != 0 && errno != EINVAL) return fail(system_error_text(errno));
    return {};
}

namespace {

// Fills a new temporary file in `staging` with `fill` (which returns 0 or an
// errno value), flushes it and renames it to `target`. A failure removes the
// temporary file again.
template <class Fill>
Result<void> write_through_temporary(const std::filesystem::path& target, const std::filesystem::path& staging,
                                     mode_t mode, Fill fill) {
    const std::filesystem::path temporary = temporary_in(staging, target);
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file.get() < 0) return fail(system_error_text(errno));
    int error = fill(file.get());
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (file.close() != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return fail(system_error_text(error));
    }
    return sync_folder(target.parent_path());
}

int write_all(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t count = ::write(fd, data + written, size - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        written += static_cast<std::size_t>(count);
    }
    return 0;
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
    return write_through_temporary(path, path.parent_path(), 0666,
                                   [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); });
}

Result<void> copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target,
                                  const std::filesystem::path& staging_folder) {
    // Not blocking: a FIFO or a device under a media name must not hang the
    // copy; only regular files are copied.
    FileDescriptor input(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (input.get() < 0) return fail(system_error_text(errno));
    struct stat source_status {};
    if (::fstat(input.get(), &source_status) != 0) return fail(system_error_text(errno));
    if (!S_ISREG(source_status.st_mode)) return fail(system_error_text(ENOTSUP));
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
    return write_through_temporary(target, staging, mode, [&](int fd) {
        // The source's permissions exactly, whatever the process's umask.
        if (::fchmod(fd, mode) != 0) return errno;
        std::array<std::uint8_t, 64 * 1024> buffer;
        for (;;) {
            const ssize_t count = ::read(input.get(), buffer.data(), buffer.size());
            if (count < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (count == 0) return 0;
            if (const int error = write_all(fd, buffer.data(), static_cast<std::size_t>(count)); error != 0) {
                return error;
            }
        }
    });
}

bool is_unfinished_write_name(std::string_view file_name) { return unfinished_write_process(file_name).has_value(); }

namespace {

void remove_unfinished_writes_in(int folder) {
    // The listing gets its own descriptor: closedir closes it.
    const int listed = ::dup(folder);
    if (listed < 0) return;
    DIR* listing = ::fdopendir(listed);
    if (listing == nullptr) {
        ::close(listed);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const auto writer = unfinished_write_process(entry->d_name);
        if (writer && !process_runs(*writer)) names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
}

}  // namespace

void remove_unfinished_writes(const std::filesystem::path& folder, std::initializer_list<std::string_view> subfolders) {
    FileDescriptor top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.get() < 0) return;
    remove_unfinished_writes_in(top.get());
    for (const std::string_view name : subfolders) {
        const std::string sub_name(name);
        FileDescriptor sub(::openat(top.get(), sub_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.get() >= 0) remove_unfinished_writes_in(sub.get());
    }
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text) {
    return write_file_atomically(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace velmora
