#pragma once
// The names of a folder's entries, for tests that check what a writer left
// behind (temporary files have names of their own).

#include <filesystem>
#include <set>
#include <string>

namespace velmora::testing {

inline std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace velmora::testing
