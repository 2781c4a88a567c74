#pragma once
// The plug-in editor's life, frame by frame: the user closing or hiding its
// native window, showing it again, the plug-in's own size and show/hide
// requests, and opening the editor of a newly requested target.

#include "app/shell/plugin_ui_requests.h"
#include "app/shell/window_report.h"

namespace velmora {

struct DawApp;

// Everything before the "Plugin UI" window is drawn; false when this frame
// draws no such window (the editor was just hidden, dropped or is not meant
// to be open).
bool update_plugin_editor(DawApp& app, FrameRequests& requests);

// The "Plugin UI" window's buttons.
void bring_plugin_editor_to_front(DawApp& app);
void close_plugin_editor_clicked(DawApp& app, FrameRequests& requests);

// The window's open flag after it was drawn: closed (by its own close
// button or "Close Editor") hides a shown editor.
void settle_plugin_ui_flag(DawApp& app, bool open, FrameRequests& requests);

// What the "Plugin UI" window recorded, after it was drawn: Bring To Front,
// then Close Editor, then the window's open flag settled.
void carry_out_plugin_ui_requests(DawApp& app, const PluginUiRequests& asked, FrameRequests& requests);

}  // namespace velmora
