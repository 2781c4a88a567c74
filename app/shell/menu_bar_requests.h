#pragma once
// The item chosen in the menu row in one frame. The menus only record it
// while they draw; it is carried out once they are drawn, through the
// window's command guard, so a command that throws cannot leave a menu half
// drawn.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/project/pending_project_action.h"
#include "app/render/render_job.h"
#include "app/shell/auto_slice_mode.h"

namespace velmora {

// The items whose command needs nothing but the application.
enum class MenuCommand : std::uint8_t {
    RenameProject,
    Save,
    SaveAs,
    SaveNewVersion,
    ExportMidi,
    Undo,
    Redo,
    Play,
    Stop,
    Record,
};

struct MenuRequest {
    // The item's caption; a failing command is reported under it.
    std::string caption;
    // A project-replacing command (handed to the waiting project action), a
    // Render item's format, an Auto Slice mode or one of the plain commands.
    std::variant<MenuCommand, PendingProjectAction, ExportFormat, AutoSliceMode> command;
    bool operator==(const MenuRequest&) const = default;
};

using MenuBarRequest = std::optional<MenuRequest>;

}  // namespace velmora
