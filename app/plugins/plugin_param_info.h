#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// One parameter of a plug-in, as both hosts list it.
struct PluginParamInfo {
    std::string name;
    double default_value = 0.0;  // normalised
    std::uint32_t id = 0;

    bool operator==(const PluginParamInfo&) const = default;
};

}  // namespace velmora
