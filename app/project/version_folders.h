#pragma once
// Numbered versions of a project folder: "My Song v2", "My Song v3", ...
// beside the original, never replacing one that exists.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/result.h"

namespace velmora {

inline constexpr std::uint32_t kLastVersionNumber = 9999;

struct VersionSuffix {
    std::string base;                      // the name before " v<number>", or the whole name
    std::optional<std::uint32_t> version;  // none when the name carries no version

    bool operator==(const VersionSuffix&) const = default;
};

// "Beat v12" is ("Beat", 12); the split is at the last " v", and what follows
// must be ASCII digits that fit 32 bits, else the whole name has no version.
VersionSuffix split_version_suffix(std::string_view name);

// "<base> v<number>".
std::string version_folder_name(std::string_view base, std::uint32_t number);

// The first "<base> v<n>" in `parent` where nothing exists, trying n =
// `first_number`, then counting up (saturating at the largest 32-bit value).
// The first candidate is tried whatever its number; a later one only while n
// stays at or below `last_number`, else "No available version number".
Result<std::filesystem::path> next_version_folder(const std::filesystem::path& parent, std::string_view base,
                                                  std::uint32_t first_number,
                                                  std::uint32_t last_number = kLastVersionNumber);

}  // namespace velmora
