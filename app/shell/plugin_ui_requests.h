#pragma once
// What the "Plugin UI" window recorded in one frame: its buttons, and
// whether it stays open (its own close button clears that).

namespace velmora {

struct PluginUiRequests {
    bool bring_to_front = false;
    bool close_editor = false;
    bool open = true;
    bool operator==(const PluginUiRequests&) const = default;
};

}  // namespace velmora
