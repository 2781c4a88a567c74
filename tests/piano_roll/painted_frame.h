#pragma once
// Painting the roll's parts into a headless frame and reading back what the
// painter holds.

#include <imgui.h>

#include "piano_roll/piano_roll_gestures.h"
#include "support/headless_imgui.h"

namespace velmora::testing {

// The vertices of that colour the painter holds.
inline int vertices_of(const ImDrawList& list, ImU32 colour) {
    int count = 0;
    for (const ImDrawVert& v : list.VtxBuffer) count += v.col == colour ? 1 : 0;
    return count;
}

// Whether a vertex of that colour sits exactly at the point.
inline bool vertex_at(const ImDrawList& list, ImU32 colour, float x, float y) {
    for (const ImDrawVert& v : list.VtxBuffer) {
        if (v.col == colour && v.pos.x == x && v.pos.y == y) return true;
    }
    return false;
}

class PianoRollPainting : public PianoRollGestures {
protected:
    HeadlessImGui imgui;

    // Runs `paint(painter)` in a frame and gives the painter afterwards.
    template <class Paint>
    const ImDrawList& painted_by(Paint&& paint) {
        imgui.frame([&] { paint(*ImGui::GetBackgroundDrawList()); });
        return *ImGui::GetBackgroundDrawList();
    }
};

}  // namespace velmora::testing
