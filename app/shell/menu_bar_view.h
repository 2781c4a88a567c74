#pragma once
// The menu row at the top of the main window: File, Edit, View, Transport and
// Help. Drawing only records the clicked item; carry_out_menu_request runs
// it once the menus are drawn. Project-replacing items are handed to the
// waiting project action, and dialogs open through their flags, which later
// steps of the same frame read.

#include "app/shell/menu_bar_requests.h"

namespace velmora {

struct DawApp;

// Draws the menu row into the current window (the "menu_bar" panel) and
// returns the item clicked in this frame, if any.
MenuBarRequest menu_bar(DawApp& app);

}  // namespace velmora
