#pragma once
// What a CLAP module offers: its plug-ins' ids and names, read by loading the
// module on its own for the moment it takes.

#include <string>
#include <string_view>
#include <vector>

#include "app/core/result.h"

namespace velmora {

struct ClapPluginInfo {
    std::string id;    // empty when the descriptor gives none
    std::string name;  // "CLAP Plugin" when the descriptor gives none

    bool operator==(const ClapPluginInfo&) const = default;
};

// The module's plug-ins in factory order; descriptors the factory cannot give
// are left out.
Result<std::vector<ClapPluginInfo>> scan_clap_file(std::string_view path);

// The id of the module's first plug-in: the default for a path stored without one.
Result<std::string> first_clap_plugin(std::string_view path);

}  // namespace velmora
