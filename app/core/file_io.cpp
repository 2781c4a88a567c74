#include "app/core/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "app/core/file_descriptor.h"
#include "app/core/regular_file.h"

namespace velmora {

namespace {

std::string system_error_text(int error) { return std::system_category().message(error); }

// A name no other writer in this process or another one is using.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return temporary;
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

Result<void> write_file_atomically(const std::filesystem::path& link_or_path, std::span<const std::uint8_t> bytes) {
    // A file kept as a link (as some users manage their configuration) stays a
    // link: the file it points at is replaced, not the link.
    std::error_code error;
    std::filesystem::path path = link_or_path;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
        const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
        if (!error) path = target;
    }
    const std::filesystem::path temporary = temporary_beside(path);
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.get() < 0) return fail(system_error_text(errno));
    auto give_up = [&](int error) {
        file.close();
        ::unlink(temporary.c_str());
        return fail(system_error_text(error));
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return give_up(errno);
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(file.get()) != 0) return give_up(errno);
    if (file.close() != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail(system_error_text(error));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail(system_error_text(error));
    }
    return {};
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text) {
    return write_file_atomically(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace velmora
