/*
 * Holds the operations on an editor record that the per-frame code and the destructor share:
 * sizing, showing, quieting and ending. Each one handles a VST3 view if the record has one and
 * otherwise looks for a CLAP instance where the plug-in's side is involved. Quieting can be
 * undone, while ending is final.
 */
#include "app/shell/plugin_editor_window.h"

#include "app/core/logging.h"
#include "app/plugins/clap/clap_gui.h"
#include "app/plugins/clap/clap_instance.h"

namespace velmora {

// The body runs before the members are destroyed, so the windows and the instance still exist
// while the GUI ends.
PluginEditorWindow::~PluginEditorWindow() { end_editor_gui(*this); }

NativeWindow& gui_window(PluginEditorWindow& editor) {
    return editor.child_window ? *editor.child_window : editor.host_window;
}

void fit_editor_to_gui(PluginEditorWindow& editor, std::int64_t width, std::int64_t height) {
    // The minimum applies to each side separately: a GUI of 150 by 300 gets windows of 200 by 300.
    const std::int64_t fitted_width = window_side(width, kMinHostWidth);
    const std::int64_t fitted_height = window_side(height, kMinHostHeight);
    if (editor.child_window) move_resize_window(*editor.child_window, 0, 0, fitted_width, fitted_height);
    resize_window_client(editor.host_window, fitted_width, fitted_height);
}

void show_editor_windows(PluginEditorWindow& editor) {
    show_and_focus_window(editor.host_window);
    if (editor.child_window) invalidate_window(*editor.child_window);
    invalidate_window(editor.host_window);
}

void end_editor_gui(PluginEditorWindow& editor) {
    const PluginInstanceLock lock(editor.plugin);
    if (editor.vst3_view) {
        end_vst3_view(*editor.vst3_view);
        return;
    }
    if (auto* clap = dynamic_cast<ClapInstance*>(&lock.instance())) destroy_clap_gui(*clap);
}

void quiet_editor_gui(PluginEditorWindow& editor, const char* log_prefix) {
    if (editor.vst3_view) {
        set_vst3_view_focus(*editor.vst3_view, false);
        if (log_prefix != nullptr) log_target(kLogDawApp)->info("{}: VST3 focus false", log_prefix);
        return;
    }
    const std::optional<PluginInstanceLock> lock = PluginInstanceLock::try_lock(editor.plugin);
    // A busy instance returns without a log line, so a logged hide means hide_clap_gui was called.
    if (!lock) return;
    auto* clap = dynamic_cast<ClapInstance*>(&lock->instance());
    if (clap == nullptr) return;
    hide_clap_gui(*clap);
    if (log_prefix != nullptr) log_target(kLogDawApp)->info("{}: CLAP hide_gui", log_prefix);
}

}  // namespace velmora
