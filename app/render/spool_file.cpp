/*
 * Keeps a long run of samples on disk through one descriptor and one buffer. Appended samples
 * gather in the buffer and go to the file a full piece at a time; replay writes out the remainder,
 * rewinds and reuses the same buffer for reading. Appending therefore has to be over before replay
 * starts.
 */
#include "app/render/spool_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <utility>

#include "app/core/file_io.h"

namespace velmora {

namespace {

// Reads until `bytes` is full or the file ends; the count read.
Result<std::size_t> read_fd(int fd, std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            // A signal interrupted the read before any data came, so the same read is tried again.
            if (errno == EINTR) continue;
            return system_failure(errno);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

}  // namespace

Result<SpoolFile> SpoolFile::create(const std::filesystem::path& folder) {
    // mkostemp creates exclusively, so it never opens an existing entry or
    // follows a link; the name is dropped at once.
    std::string name = (folder / ".velmora-spool-XXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return system_failure(errno);
    ::unlink(name.c_str());
    return SpoolFile(fd);
}

SpoolFile::SpoolFile(int fd) : fd_(fd) { buffer_.reserve(kPieceValues); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
SpoolFile::SpoolFile(SpoolFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)) {}

SpoolFile& SpoolFile::operator=(SpoolFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

SpoolFile::~SpoolFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<void> SpoolFile::append(std::span<const float> samples) {
    while (!samples.empty()) {
        // Takes no more than the buffer has room for. Appending 100000 values to an empty buffer
        // writes 65536 to the file and leaves 34464 waiting.
        const std::size_t taken = std::min(kPieceValues - buffer_.size(), samples.size());
        buffer_.insert(buffer_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(taken));
        samples = samples.subspan(taken);
        if (buffer_.size() == kPieceValues) {
            if (auto flushed = flush(); !flushed) return flushed;
        }
    }
    return {};
}

Result<void> SpoolFile::flush() {
    if (buffer_.empty()) return {};
    const auto bytes = std::as_bytes(std::span(buffer_));
    Result<void> written =
        write_fd(fd_, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    // The buffer is emptied even when the write failed, so that piece is not written a second
    // time.
    buffer_.clear();
    return written;
}

Result<void> SpoolFile::replay(const std::function<Result<void>(std::span<const float>)>& take) {
    // Must come first: the loop below overwrites the buffer, and unwritten samples would be lost.
    if (auto flushed = flush(); !flushed) return flushed;
    if (::lseek(fd_, 0, SEEK_SET) < 0) return system_failure(errno);
    while (true) {
        // Back to full size for each read, since the previous round shrank it to what was read. At
        // the end of the file it shrinks to 0 and the loop ends.
        buffer_.resize(kPieceValues);
        const auto bytes = std::as_writable_bytes(std::span(buffer_));
        auto got = read_fd(fd_, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
        if (!got) return fail(got.error());
        // Only whole samples were written, so the file ends on one.
        buffer_.resize(*got / sizeof(float));
        if (buffer_.empty()) return {};
        if (auto taken = take(buffer_); !taken) return taken;
    }
}

}  // namespace velmora
