#include "app/shell/daw_app.h"

#include "app/project/settings_file.h"

namespace velmora {

DawApp::DawApp() {
    settings_path = settings_file_path();
    load_settings();
}

void DawApp::mark_dirty() {
    dirty = true;
    if (!last_edit_time) last_edit_time = std::chrono::steady_clock::now();
}

void DawApp::mark_clean() {
    dirty = false;
    last_edit_time.reset();
}

void DawApp::clear_project_selection() {
    selected_clip.reset();
    selected_clips.clear();
}

}  // namespace velmora
