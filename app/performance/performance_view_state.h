#pragma once
// What the performance view holds between frames.

#include <cstdint>
#include <optional>

namespace velmora {

struct PerformanceViewState {
    std::optional<std::uint64_t> performance_focus_clip;
};

}  // namespace velmora
