#pragma once
// The Export Audio ("Render") window: the render settings, the range, the
// output folder, the running render's progress and the Render button.

#include <optional>

#include "app/export/export_dialog_requests.h"

namespace velmora {

struct DawApp;

inline constexpr const char* kExportWindowTitle = "Render";

// Draws the window while show_export_dialog is set and returns the buttons
// clicked in it (none while it is hidden), for
// carry_out_export_dialog_requests after drawing.
std::optional<ExportDialogRequests> draw_export_window(DawApp& app);

}  // namespace velmora
