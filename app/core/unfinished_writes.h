#pragma once
// The temporary file every atomic write goes through (render outputs, project
// saves, settings, media copies) before it is renamed over its target.
// Several writers of one target may run at once (two renders of a project
// into one folder, a save beside a render), so each writer makes a file of
// its own: "<target name>.<random tag>.tmp", created exclusively (never
// opening an existing entry, never following a link).
//
// A writer holds an exclusive flock on its temporary file from the moment it
// is created until the file is renamed or removed; the kernel drops the lock
// when the writer's process dies, however it dies. A temporary that nobody
// holds locked is therefore left by a killed writer, and a later writer
// removes it. One that is locked belongs to a running writer and is never
// touched, nor is any entry that is not a regular file or whose name is not
// of this form. Removal never follows a link.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/core/file_descriptor.h"
#include "app/core/result.h"

namespace velmora {

// Letters and digits in the random part of a temporary name.
inline constexpr std::size_t kTemporaryTagChars = 8;

// The bytes a temporary's name adds to its target's name: the dot before the
// tag, the tag and ".tmp".
inline constexpr std::size_t kTemporaryNameExtraBytes = 1 + kTemporaryTagChars + 4;

// A fresh "<target name>.<tag>.tmp".
std::string random_temporary_name(std::string_view target_name);

// Whether `name` is a temporary name of that form for the target.
bool is_temporary_name_of(std::string_view name, std::string_view target_name);

// Whether `name` is a temporary name of that form for any (non-empty) target.
bool is_temporary_name(std::string_view name);

// A temporary file this writer created in a folder and holds locked. Dropped
// before `commit` succeeds, it is removed: its name goes while the lock is
// still held, so no other writer can take the file for abandoned and reuse
// the name in between.
class ClaimedTemporary {
public:
    ClaimedTemporary(ClaimedTemporary&& other) noexcept = default;
    ClaimedTemporary& operator=(ClaimedTemporary&& other) noexcept;
    ClaimedTemporary(const ClaimedTemporary&) = delete;
    ClaimedTemporary& operator=(const ClaimedTemporary&) = delete;
    ~ClaimedTemporary();

    // Open for writing until committed or removed; -1 after.
    int fd() const { return file_.get(); }
    // The folder the temporary was made in.
    int folder_fd() const { return folder_.get(); }
    const std::string& name() const { return name_; }

    // Flushes the file to the disk and renames it, still locked, over
    // `target_name` in `target_folder_fd` (on the same file system), so a
    // writer sweeping abandoned temporaries never removes it on its way to
    // the target. On failure the temporary is removed and the target is
    // left as it was. Flushing the target's folder is left to the caller.
    Result<void> commit(int target_folder_fd, std::string_view target_name);

private:
    friend Result<ClaimedTemporary> claim_temporary(FileDescriptor folder, std::string_view target_name, mode_t mode);
    ClaimedTemporary(FileDescriptor folder, FileDescriptor file, std::string name);
    void discard();

    FileDescriptor folder_;
    FileDescriptor file_;  // holds the lock until the file is renamed or removed
    std::string name_;
};

// Creates a new temporary file of the target in the folder (an open
// directory, kept by the claim), write-only with the given permissions
// (before the umask), and locks it.
Result<ClaimedTemporary> claim_temporary(FileDescriptor folder, std::string_view target_name, mode_t mode = 0666);

// Removes the target's temporaries in the folder that no writer holds.
void remove_abandoned_temporaries(int folder_fd, std::string_view target_name);

// Removes the temporaries of any target that no writer holds, in `folder` and
// in its `subfolders` (a subfolder that is a link is not looked into);
// failures are ignored.
void remove_all_abandoned_temporaries(const std::filesystem::path& folder,
                                      std::initializer_list<std::string_view> subfolders = {});

}  // namespace velmora
