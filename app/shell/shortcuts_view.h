#pragma once
// The main window's keyboard handler: reads the frame's keys from the
// toolkit once and hands them to the application's shortcuts.

#include "app/shell/shortcuts.h"

namespace velmora {

struct DawApp;

// The keys of the current frame; `typing` while a text field has the keyboard.
ShortcutKeys read_shortcut_keys();

// Once per frame, before the menus and panels are drawn, so a command given by
// key shows in the same frame.
void handle_shortcuts(DawApp& app);

}  // namespace velmora
