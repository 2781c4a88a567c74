#pragma once
// The one plug-in editor window that may exist: the plug-in it shows, the
// native windows it sits in and, for VST3, the attached view.
//
// Teardown order matters: the plug-in's view or GUI ends first (it still
// has a window to leave), then the child and host windows go, and the
// plug-in instance last, so a view never outlives its window nor the module
// its code lives in. The destructor keeps that order on every path.

#include <atomic>
#include <memory>
#include <optional>

#include "app/model/plugin_entry.h"
#include "app/plugins/native_host_window.h"
#include "app/plugins/plugin_instance.h"
#include "app/plugins/vst3/vst3_editor.h"

namespace velmora {

inline constexpr std::int64_t kDefaultEditorWidth = 520;
inline constexpr std::int64_t kDefaultEditorHeight = 360;

struct PluginEditorWindow {
    PluginEditorWindow(SharedPluginInstance editor_plugin, PluginEditorTarget editor_target)
        : plugin(std::move(editor_plugin)), target(editor_target) {}
    // Ends the view or the GUI under the instance's waiting lock, then the
    // windows go with the members.
    ~PluginEditorWindow();
    PluginEditorWindow(const PluginEditorWindow&) = delete;
    PluginEditorWindow& operator=(const PluginEditorWindow&) = delete;

    // Holding it keeps the instance alive while the editor exists.
    SharedPluginInstance plugin;
    PluginEditorTarget target;
    // The attached view; none for CLAP.
    std::optional<Vst3EditorView> vst3_view;
    // Raised by the host window when the user closes it.
    std::shared_ptr<std::atomic<bool>> close_requested = std::make_shared<std::atomic<bool>>(false);
    NativeWindow host_window;
    // None when the GUI had to go into the host window itself.
    std::optional<NativeWindow> child_window;
    // A CLAP GUI that ended up without a parent window.
    bool floating = false;
};

// The window the plug-in's GUI sits in: the child, else the host.
NativeWindow& gui_window(PluginEditorWindow& editor);

// The window that holds the GUI placed at (0, 0) with the plug-in's size,
// and the host's inside with it (each side at least 200 by 120).
void fit_editor_to_gui(PluginEditorWindow& editor, std::int64_t width, std::int64_t height);

// Shows the host window in front and has both windows redrawn.
void show_editor_windows(PluginEditorWindow& editor);

// Ends the plug-in's side of the editor (VST3: removed, then released; CLAP:
// the GUI destroyed) under the instance's waiting lock. The windows stay.
void end_editor_gui(PluginEditorWindow& editor);

// The editor's ways of stepping aside without being destroyed, each under a
// lock that is only tried (a busy CLAP instance keeps its GUI shown): the
// VST3 view loses its focus, a CLAP GUI is hidden. `log_prefix` names the
// caller in the log lines ("UI close_requested", ...).
void quiet_editor_gui(PluginEditorWindow& editor, const char* log_prefix);

}  // namespace velmora
