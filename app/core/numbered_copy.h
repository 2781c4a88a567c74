#pragma once
// Copying a file into a folder under a name that is free: "<base>.<ext>",
// else "<base>_1.<ext>", "<base>_2.<ext>", ... Each name is created
// exclusively and never through a symbolic link, so the copy never writes
// into a file that exists, nor through a link (a dangling one included: its
// name counts as taken) into some other place.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/core/result.h"

namespace velmora {

// The name "<base>.<extension>" with the number n > 0 as "<base>_<n>.<extension>".
std::string numbered_file_name(std::string_view base, std::string_view extension, std::uint64_t n);

// Told the bytes copied so far and the source's size before each piece of a
// copy; returning false stops the copy.
using CopyProgress = std::function<bool(std::uint64_t copied, std::uint64_t total)>;
inline constexpr const char* kCopyStopped = "the copy was stopped";

// Copies the regular file `source` into `folder` (which must exist) under
// the first free numbered name, and returns that name. Errors: the system's
// text, or kCopyStopped; a copy that fails or stops part way is removed again.
Result<std::string> copy_to_numbered_file(const std::filesystem::path& source, const std::filesystem::path& folder,
                                          std::string_view base, std::string_view extension,
                                          const CopyProgress& progress = {});

}  // namespace velmora
