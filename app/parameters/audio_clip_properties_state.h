#pragma once
// What the audio clip properties block keeps across frames: the gesture in
// progress, so that a drag of one of its fields is one undo entry.

#include <cstdint>
#include <optional>

namespace velmora {

struct AudioClipPropertiesState {
    // The clip whose held gesture already took its undo entry; none between
    // gestures.
    std::optional<std::uint64_t> gesture_clip;
};

}  // namespace velmora
