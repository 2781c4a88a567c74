/*
 * Maps launch settings to and from JSON, with a fallback for every key, so older or sparse records
 * keep the default behaviour.
 */
#include "app/model/performance_settings.h"

#include <array>

#include "app/model/json_record.h"

namespace velmora {

namespace {
// In the order of the PerformanceTriggerMode enumerators; a new mode needs its name at the same
// position.
constexpr std::array<std::string_view, 4> kTriggerModeNames = {"Gate", "Toggle", "OneShot", "Loop"};

const auto kSchema = json::record<PerformanceClipSettings>("PerformanceClipSettings",
    json::defaulted("trigger_mode", &PerformanceClipSettings::trigger_mode, default_trigger_mode()),
    json::defaulted("loop_enabled", &PerformanceClipSettings::loop_enabled, false),
    json::defaulted("auto_follow", &PerformanceClipSettings::auto_follow, false),
    json::defaulted("next_clip_id", &PerformanceClipSettings::next_clip_id, std::nullopt));
}  // namespace

// The unnamed argument only selects this overload by its type.
std::span<const std::string_view> variant_names(PerformanceTriggerMode) { return kTriggerModeNames; }

void write_json(json::Writer& w, const PerformanceClipSettings& settings) { json::write_record(w, settings, kSchema); }
bool read_json(json::Reader& r, PerformanceClipSettings& settings) { return json::read_record(r, settings, kSchema); }

}  // namespace velmora
