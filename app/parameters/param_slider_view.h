#pragma once
// The compact slider of the parameter panels: no number, no label of its
// own; tinted with the selected track's colour when there is one.

#include <optional>

#include "app/shell/track_colors.h"

namespace velmora {

struct SliderResponse {
    bool changed = false;  // the value changed this frame
    bool active = false;   // being dragged
};

// Writes the dragged value into `value`, limited to [min, max]; a stored
// value outside shows at the nearer end and stays until the user moves it.
// The tint stays inside this slider.
SliderResponse param_slider(const char* id, float& value, float min, float max, std::optional<Rgba8> accent);

}  // namespace velmora
