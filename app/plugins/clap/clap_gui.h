#pragma once
// The editor GUI of a loaded CLAP plug-in, embedded through the "x11" window
// API into a window the editor management made for it, or floating when the
// plug-in cannot be embedded. Every call runs on the user-interface thread;
// for a live instance, under the holder's waiting lock.

#include <cstdint>
#include <optional>
#include <utility>

#include "app/core/result.h"

namespace velmora {

class ClapInstance;

// Creates and shows the GUI; `parent_window` is an X11 window id (0: none,
// which never tries the embedded mode). Expects no GUI to exist: for one
// that does, the editor management calls show_clap_gui. Each mode is tried
// once per call; a refused embedding is destroyed before the floating try.
Result<void> open_clap_gui(ClapInstance& instance, unsigned long parent_window);

// These do nothing without a created GUI. Show calls the plug-in only while
// the GUI is hidden: some plug-ins start another timer per call.
void show_clap_gui(ClapInstance& instance);
void hide_clap_gui(ClapInstance& instance);
// Destroys the GUI, then releases every timer and descriptor the plug-in
// left registered: nothing of the editor is called after it.
void destroy_clap_gui(ClapInstance& instance);

std::optional<std::pair<std::uint32_t, std::uint32_t>> clap_gui_size(const ClapInstance& instance);
bool clap_gui_visible(const ClapInstance& instance);
bool clap_gui_has_parent(const ClapInstance& instance);

}  // namespace velmora
