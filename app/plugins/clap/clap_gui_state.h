#pragma once
// Where a CLAP instance's editor GUI stands. Only the user-interface thread
// reads or writes it.

#include <cstdint>
#include <optional>
#include <utility>

namespace velmora {

struct ClapGuiState {
    bool created = false;
    bool visible = false;
    // The X11 window the GUI is embedded in; none while floating or not shown.
    std::optional<unsigned long> parent;
    // As the plug-in reported it (get_size) or last asked for it (a resize
    // request); the editor windows are fitted to it.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
};

}  // namespace velmora
