#pragma once
// Clip names shortened to the width of a clip's header strip.

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

// The laid-out width in points of a text in the clip label's font.
using LabelWidthFn = std::function<float(std::string_view)>;

// The text when it fits in width − 10 points (at least 4); otherwise as many
// leading characters as fit (at least one), less three more when over three
// remain, followed by "...". Characters are whole UTF-8 sequences.
std::string fit_clip_label(std::string_view text, float width, const LabelWidthFn& measure);

}  // namespace velmora
