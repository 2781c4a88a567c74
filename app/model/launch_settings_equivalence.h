#pragma once
// Whether two maps of launch settings make every clip launch the same way: a
// clip without an entry launches with the default settings.

#include <cstdint>
#include <map>

#include "app/model/performance_settings.h"

namespace velmora {

bool same_launch_behaviour(const std::map<std::uint64_t, PerformanceClipSettings>& a,
                           const std::map<std::uint64_t, PerformanceClipSettings>& b);

}  // namespace velmora
