#pragma once
// What the file browser holds between frames.

#include <optional>
#include <string>

namespace velmora {

// The file being dragged from the file sidebar: set when the drag starts
// there, taken by the arranger at the next pointer release it sees.
struct BrowserDragPayload {
    std::string path;
    bool is_midi = false;
    bool operator==(const BrowserDragPayload&) const = default;
};

struct BrowserState {
    std::optional<BrowserDragPayload> browser_drag_payload;
};

}  // namespace velmora
