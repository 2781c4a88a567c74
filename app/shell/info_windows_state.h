#pragma once
// The windows that only show: project info, metadata, About, Help, shortcuts.

namespace velmora {

struct InfoWindowsState {
    bool show_project_info = false;
    bool show_metadata = false;
    bool show_about = false;
    bool show_help = false;
    bool show_shortcuts = false;
};

}  // namespace velmora
