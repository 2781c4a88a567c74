#pragma once
// The entries of File > Open Recent, worked out from the stored paths.

#include <string>
#include <vector>

namespace velmora {

struct RecentProjectEntry {
    // The folder's own name; the whole path when that name is not valid text.
    std::string caption;
    std::string path;
    // Only a folder still on disk can be opened.
    bool exists = false;

    bool operator==(const RecentProjectEntry&) const = default;
};

// One entry per stored path, in the stored order.
std::vector<RecentProjectEntry> recent_project_entries(const std::vector<std::string>& paths);

}  // namespace velmora
