#pragma once
// How a clip behaves when launched from the performance view.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/model/json_fwd.h"

namespace velmora {

enum class PerformanceTriggerMode { Gate, Toggle, OneShot, Loop };

std::span<const std::string_view> variant_names(PerformanceTriggerMode);

inline constexpr PerformanceTriggerMode default_trigger_mode() { return PerformanceTriggerMode::Gate; }
inline bool trigger_mode_eq(PerformanceTriggerMode a, PerformanceTriggerMode b) { return a == b; }

struct PerformanceClipSettings {
    PerformanceTriggerMode trigger_mode = default_trigger_mode();
    bool loop_enabled = false;  // a launch loops when this is set or the mode is Loop
    bool auto_follow = false;   // launch next_clip_id where this clip ends
    std::optional<std::uint64_t> next_clip_id;

    bool operator==(const PerformanceClipSettings&) const = default;
};

inline PerformanceClipSettings default_performance_clip_settings() { return {}; }
inline PerformanceClipSettings clone_performance_clip_settings(const PerformanceClipSettings& settings) {
    return settings;
}

void write_json(json::Writer& w, const PerformanceClipSettings& settings);
bool read_json(json::Reader& r, PerformanceClipSettings& settings);

}  // namespace velmora
