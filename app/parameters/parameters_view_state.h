#pragma once
// What the Parameters view keeps between frames.

#include <cstdint>
#include <optional>

namespace velmora {

// A parameter change: its id and its normalised value.
struct ParamEditValue {
    std::uint32_t id = 0;
    float value = 0.0f;
    bool operator==(const ParamEditValue&) const = default;
};

struct ParametersViewState {
    // The last parameter changed in a parameter panel or in a plug-in's own
    // editor; the transport bar shows it.
    std::optional<ParamEditValue> last_param_edit;
    // The slider gesture under way has taken its undo entry: a drag is one
    // entry however many frames it changes.
    bool row_gesture_undo_taken = false;
};

}  // namespace velmora
