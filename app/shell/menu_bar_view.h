#pragma once
// The menu row at the top of the main window: File, Edit, View, Transport and
// Help. The clicked item's command runs once the menus are drawn, through the
// window's command guard; project-replacing ones are handed to the waiting
// project action, and dialogs open through their flags, which later steps of
// the same frame read.

namespace velmora {

struct DawApp;

// Draws the menu row into the current window (the "menu_bar" panel).
void menu_bar(DawApp& app);

}  // namespace velmora
