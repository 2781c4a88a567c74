#include "app/model/launch_settings_equivalence.h"

namespace velmora {

namespace {

// Every entry of `a` is matched in `b`, a missing one by the default.
bool covered_by(const std::map<std::uint64_t, PerformanceClipSettings>& a,
                const std::map<std::uint64_t, PerformanceClipSettings>& b) {
    for (const auto& [id, settings] : a) {
        const auto found = b.find(id);
        if (settings != (found == b.end() ? default_performance_clip_settings() : found->second)) return false;
    }
    return true;
}

}  // namespace

bool same_launch_behaviour(const std::map<std::uint64_t, PerformanceClipSettings>& a,
                           const std::map<std::uint64_t, PerformanceClipSettings>& b) {
    return covered_by(a, b) && covered_by(b, a);
}

}  // namespace velmora
