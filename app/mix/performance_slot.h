#pragma once
// One clip launched by the performance view on a track.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/locked.h"
#include "app/model/clip.h"
#include "app/model/performance_settings.h"

namespace velmora {

struct PerformanceSlot {
    Clip clip;  // the clip as it was at launch
    std::size_t track = 0;
    std::uint64_t start_sample = 0;  // playhead sample at which it starts sounding
    std::shared_ptr<const std::string> audio_path;  // the cache key; none for MIDI clips
    bool looping = false;
    PerformanceTriggerMode trigger_mode = PerformanceTriggerMode::Gate;
};

// Launched clips are immutable once made; the audio side copies the handle,
// never the clip, so a block allocates nothing for them.
using SharedPerformanceSlot = std::shared_ptr<const PerformanceSlot>;

// One optional launched clip per track.
using PerformanceSlots = std::shared_ptr<Locked<std::vector<SharedPerformanceSlot>>>;

inline PerformanceSlot clone_performance_slot(const PerformanceSlot& slot) { return slot; }

}  // namespace velmora
