#pragma once
// The view tabs row below the menus: which side panels and bars show, and
// which view fills the centre.

namespace velmora {

struct DawApp;

// Draws the row into the current window (the "view_tabs" panel).
void view_tabs_row(DawApp& app);

}  // namespace velmora
