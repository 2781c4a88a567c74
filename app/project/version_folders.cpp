#include "app/project/version_folders.h"

#include <charconv>

#include "app/project/default_folders.h"

namespace velmora {

namespace fs = std::filesystem;

VersionSuffix split_version_suffix(std::string_view name) {
    const std::size_t marker = name.rfind(" v");
    if (marker == std::string_view::npos) return {std::string(name), std::nullopt};
    const std::string_view digits = name.substr(marker + 2);
    // For an unsigned number from_chars takes digits only (no sign, no
    // space), so reading to the very end means the suffix is all digits.
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return {std::string(name), std::nullopt};
    return {std::string(name.substr(0, marker)), number};
}

std::string version_folder_name(std::string_view base, std::uint32_t number) {
    return std::string(base) + " v" + std::to_string(number);
}

Result<fs::path> next_version_folder(const fs::path& parent, std::string_view base, std::uint32_t first_number,
                                     std::uint32_t last_number) {
    std::uint32_t number = first_number;
    while (true) {
        fs::path candidate = parent / version_folder_name(base, number);
        if (!path_is_taken(candidate)) return candidate;
        // The next number would pass the limit (or saturate at the largest
        // 32-bit value, which passes any limit below it).
        if (number >= last_number) return fail("No available version number");
        ++number;
    }
}

}  // namespace velmora
