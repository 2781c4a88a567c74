#pragma once
// A file descriptor that closes itself.

#include <unistd.h>

#include <utility>

namespace velmora {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now so that a failing close (a delayed write error) is reported.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    // Hands the descriptor to an owner that closes it (a FILE stream).
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

}  // namespace velmora
