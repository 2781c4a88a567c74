#include "app/render/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "app/core/unfinished_writes.h"

namespace velmora {

namespace {

void close_quietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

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

std::filesystem::path output_folder_of(const std::filesystem::path& target) {
    const std::filesystem::path parent = target.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

Result<OutputFile> OutputFile::create(const std::filesystem::path& target) {
    if (target.filename().empty()) return fail("Output path names no file: " + target.string());
    int folder_fd = ::open(output_folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return system_failure(errno);

    const std::string target_name = target.filename().string();
    remove_abandoned_temporaries(folder_fd, target_name);
    Result<ClaimedTemporary> temporary = claim_temporary(folder_fd, target_name);
    if (!temporary) {
        close_quietly(folder_fd);
        return fail(temporary.error());
    }
    return OutputFile(folder_fd, temporary->fd, target, std::move(temporary->name));
}

OutputFile::OutputFile(int folder_fd, int fd, std::filesystem::path target, std::string temporary_name)
    : folder_fd_(folder_fd), fd_(fd), target_(std::move(target)), temporary_name_(std::move(temporary_name)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : folder_fd_(std::exchange(other.folder_fd_, -1)),
      fd_(std::exchange(other.fd_, -1)),
      target_(std::move(other.target_)),
      temporary_name_(std::move(other.temporary_name_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        discard();
        folder_fd_ = std::exchange(other.folder_fd_, -1);
        fd_ = std::exchange(other.fd_, -1);
        target_ = std::move(other.target_);
        temporary_name_ = std::move(other.temporary_name_);
    }
    return *this;
}

OutputFile::~OutputFile() { discard(); }

// The name goes while the lock is still held, so no other writer can take
// the file for abandoned and reuse its name in between.
void OutputFile::discard() {
    if (fd_ >= 0) {
        ::unlinkat(folder_fd_, temporary_name_.c_str(), 0);
        close_quietly(fd_);
    }
    close_quietly(folder_fd_);
}

Result<void> OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return fail("Output file is closed");
    return write_fd(fd_, bytes);
}

Result<void> OutputFile::seek(std::uint64_t offset) {
    if (fd_ < 0) return fail("Output file is closed");
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return system_failure(errno);
    return {};
}

Result<std::uint64_t> OutputFile::tell() const {
    if (fd_ < 0) return fail("Output file is closed");
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0) return system_failure(errno);
    return static_cast<std::uint64_t>(position);
}

Result<void> OutputFile::commit() {
    if (fd_ < 0) return fail("Output file is closed");
    // On disk before the rename, so a crash never leaves a short target; a
    // write the disk could not take is reported here.
    if (::fsync(fd_) != 0) {
        const int error = errno;
        discard();
        return system_failure(error);
    }
    // Renamed while still locked: a writer sweeping abandoned temporaries
    // never removes this one on its way to the target.
    const std::string target_name = target_.filename().string();
    if (::renameat(folder_fd_, temporary_name_.c_str(), folder_fd_, target_name.c_str()) != 0) {
        const int error = errno;
        discard();
        return system_failure(error);
    }
    close_quietly(fd_);   // the data are on disk already, as fsync said
    ::fsync(folder_fd_);  // best effort: the rename itself has succeeded
    close_quietly(folder_fd_);
    return {};
}

Result<void> write_output_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    auto file = OutputFile::create(target);
    if (!file) return fail(file.error());
    if (auto written = file->write(bytes); !written) return written;
    return file->commit();
}

}  // namespace velmora
