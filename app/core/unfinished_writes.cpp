#include "app/core/unfinished_writes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>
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

// Removes the abandoned temporaries in the folder whose names `wanted` takes.
template <class Wanted>
void remove_abandoned(int folder_fd, Wanted wanted) {
    const int listing_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0) return;
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        ::close(listing_fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        if (wanted(std::string_view(entry->d_name))) names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& name : names) remove_if_abandoned(folder_fd, name);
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

bool is_temporary_name(std::string_view name) {
    return name.size() > kTemporaryNameExtraBytes &&
           is_temporary_name_of(name, name.substr(0, name.size() - kTemporaryNameExtraBytes));
}

ClaimedTemporary::ClaimedTemporary(FileDescriptor folder, FileDescriptor file, std::string name)
    : folder_(std::move(folder)), file_(std::move(file)), name_(std::move(name)) {}

ClaimedTemporary& ClaimedTemporary::operator=(ClaimedTemporary&& other) noexcept {
    if (this != &other) {
        discard();
        folder_ = std::move(other.folder_);
        file_ = std::move(other.file_);
        name_ = std::move(other.name_);
    }
    return *this;
}

ClaimedTemporary::~ClaimedTemporary() { discard(); }

// The name goes while the lock is still held, so no other writer can take
// the file for abandoned and reuse its name in between.
void ClaimedTemporary::discard() {
    if (file_.get() < 0) return;
    ::unlinkat(folder_.get(), name_.c_str(), 0);
    file_.close();
}

Result<void> ClaimedTemporary::commit(int target_folder_fd, std::string_view target_name) {
    if (file_.get() < 0) return fail("Temporary file is closed");
    // On disk before the rename, so a crash never leaves a short target; a
    // write the disk could not take is reported here.
    int error = ::fsync(file_.get()) == 0 ? 0 : errno;
    // Renamed while still locked: a writer sweeping abandoned temporaries
    // never removes this one on its way to the target.
    const std::string target(target_name);
    if (error == 0 && ::renameat(folder_.get(), name_.c_str(), target_folder_fd, target.c_str()) != 0) error = errno;
    if (error != 0) {
        discard();
        return system_failure(error);
    }
    file_.close();  // the data are on disk already, as fsync said
    return {};
}

Result<ClaimedTemporary> claim_temporary(FileDescriptor folder, std::string_view target_name, mode_t mode) {
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        std::string name = random_temporary_name(target_name);
        // O_EXCL refuses any existing entry, a symbolic link included, so
        // nothing is ever written through a link; O_NOFOLLOW says so once more.
        FileDescriptor file(
            ::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.get() < 0) {
            if (errno == EEXIST) continue;
            return system_failure(errno);
        }
        // Between the create and the lock another writer may have taken the
        // file for abandoned: it then holds the lock and removes the file, and
        // this writer makes another. A file system without locks lets no
        // writer lock, so none removes another's file.
        if (try_lock(file.get()) != LockOutcome::HeldElsewhere && still_named(folder.get(), name, file.get())) {
            return ClaimedTemporary(std::move(folder), std::move(file), std::move(name));
        }
    }
    return system_failure(EEXIST);
}

void remove_abandoned_temporaries(int folder_fd, std::string_view target_name) {
    remove_abandoned(folder_fd, [&](std::string_view name) { return is_temporary_name_of(name, target_name); });
}

void remove_all_abandoned_temporaries(const std::filesystem::path& folder,
                                      std::initializer_list<std::string_view> subfolders) {
    const FileDescriptor top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.get() < 0) return;
    remove_abandoned(top.get(), is_temporary_name);
    for (const std::string_view name : subfolders) {
        const std::string sub_name(name);
        const FileDescriptor sub(
            ::openat(top.get(), sub_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.get() >= 0) remove_abandoned(sub.get(), is_temporary_name);
    }
}

}  // namespace velmora
