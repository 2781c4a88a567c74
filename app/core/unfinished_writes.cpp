#include "app/core/unfinished_writes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

namespace velmora {

namespace {

constexpr std::string_view kTagAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kTemporaryExtension = ".tmp";
// Names are random, so a clash means someone floods the folder with this
// target's temporary names; past this many the create gives up.
constexpr int kClaimAttempts = 64;

enum class LockOutcome { Locked, HeldElsewhere, Unsupported };

// Never waits: a lock held elsewhere is an answer, not something to wait for.
LockOutcome try_lock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? LockOutcome::HeldElsewhere : LockOutcome::Unsupported;
    }
    return LockOutcome::Locked;
}

// Whether the name in the folder is still the file open as `fd`.
bool still_named(int folder_fd, const std::string& name, int fd) {
    struct stat named {};
    struct stat opened {};
    return ::fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Removes the temporary when its writer is gone: it is a regular file and
// this process could lock it. The lock is held while the name is checked and
// removed, so no writer can claim it in between.
void remove_if_abandoned(int folder_fd, const std::string& name) {
    // O_NONBLOCK: a FIFO under the name must not stall the open.
    const int fd = ::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && try_lock(fd) == LockOutcome::Locked &&
        still_named(folder_fd, name, fd)) {
        ::unlinkat(folder_fd, name.c_str(), 0);
    }
    ::close(fd);
}

}  // namespace

std::string random_temporary_name(std::string_view target_name) {
    // A fresh source per name: a forked process must not repeat its parent's names.
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, kTagAlphabet.size() - 1);
    std::string name(target_name);
    name += '.';
    for (std::size_t i = 0; i < kTemporaryTagChars; ++i) name += kTagAlphabet[pick(source)];
    name += kTemporaryExtension;
    return name;
}

bool is_temporary_name_of(std::string_view name, std::string_view target_name) {
    if (name.size() != target_name.size() + kTemporaryNameExtraBytes) return false;
    if (!name.starts_with(target_name) || name[target_name.size()] != '.' || !name.ends_with(kTemporaryExtension)) {
        return false;
    }
    return name.substr(target_name.size() + 1, kTemporaryTagChars).find_first_not_of(kTagAlphabet) ==
           std::string_view::npos;
}

Result<ClaimedTemporary> claim_temporary(int folder_fd, std::string_view target_name) {
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        std::string name = random_temporary_name(target_name);
        // O_EXCL refuses any existing entry, a symbolic link included, so
        // nothing is ever written through a link; O_NOFOLLOW says so once more.
        const int fd = ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return system_failure(errno);
        }
        // Between the create and the lock another writer may have taken the
        // file for abandoned: it then holds the lock and removes the file, and
        // this writer makes another. A file system without locks lets no
        // writer lock, so none removes another's file.
        if (try_lock(fd) != LockOutcome::HeldElsewhere && still_named(folder_fd, name, fd)) {
            return ClaimedTemporary{fd, std::move(name)};
        }
        ::close(fd);
    }
    return system_failure(EEXIST);
}

void remove_abandoned_temporaries(int folder_fd, std::string_view target_name) {
    const int listing_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0) return;
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        ::close(listing_fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        if (is_temporary_name_of(entry->d_name, target_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& name : names) remove_if_abandoned(folder_fd, name);
}

}  // namespace velmora
