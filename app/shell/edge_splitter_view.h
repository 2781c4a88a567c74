#pragma once
// The grip along one vertical edge of a side panel, by which the user sets
// the panel's width.

#include "app/arranger/arranger_frame.h"

namespace velmora {

inline constexpr float kSplitterWidth = 6.0f;

// The grip inside `panel` (the current window's area) along its right or
// left edge; dragging it moves that edge, changing `width`. Submitted before
// the panel's content, since overlapping items go to the first one; the
// cursor is left where the content starts.
void edge_splitter(const CanvasRect& panel, bool right_edge, float& width);

}  // namespace velmora
