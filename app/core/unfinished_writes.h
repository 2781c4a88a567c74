#pragma once
// The temporary file an output is written to before it is renamed over its
// target. Several writers of one target may run at once (two renders of a
// project into one folder), so each writer makes a file of its own:
// "<target name>.<random tag>.tmp" in the target's folder, created
// exclusively (never opening an existing entry, never following a link).
//
// A writer holds an exclusive flock on its temporary file from the moment it
// is created until the file is renamed or removed; the kernel drops the lock
// when the writer's process dies, however it dies. A temporary of the target
// that nobody holds locked is therefore left by a killed writer, and the
// next writer of that target removes it. One that is locked belongs to a
// running writer and is never touched. Temporaries of other targets, and
// entries that are not regular files, are left alone.

#include <cstddef>
#include <string>
#include <string_view>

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

// A temporary file created and locked by this writer; it stays locked while
// `fd` is open.
struct ClaimedTemporary {
    int fd = -1;
    std::string name;
};

// Creates a new temporary file of the target in the folder (an open
// directory), write-only, and locks it.
Result<ClaimedTemporary> claim_temporary(int folder_fd, std::string_view target_name);

// Removes the target's temporaries in the folder that no writer holds.
void remove_abandoned_temporaries(int folder_fd, std::string_view target_name);

}  // namespace velmora
