#pragma once
// The Export Audio ("Render") window: the render settings, the range, the
// output folder, the running render's progress and the Render button.

#include "app/shell/window_report.h"

namespace velmora {

struct DawApp;

inline constexpr const char* kExportWindowTitle = "Render";

// The frame's last step: takes a finished render's result into the status
// line whether the window shows or not (and asks for one more frame to show
// it), then draws the window while show_export_dialog is set.
void update_export_window(DawApp& app, FrameRequests& requests);

}  // namespace velmora
