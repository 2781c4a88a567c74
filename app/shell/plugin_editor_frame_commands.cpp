/*
 * Keeps the native plug-in editor window, the flags plugin_ui_open and plugin_ui_hidden, and the
 * main window in step. During a frame, update_plugin_editor pumps the window's events, settles
 * closing and hiding, tends a shown editor, and opens one when the requested target differs from
 * the current one. The buttons of the ImGui window are applied separately by
 * carry_out_plugin_ui_requests. A close by the user only hides the editor, so its record and the
 * plug-in's GUI remain for the next showing; the record is dropped here only when a native window
 * was destroyed.
 */
#include "app/shell/plugin_editor_frame.h"

#include <algorithm>
#include <cstdint>

#include "app/core/logging.h"
#include "app/plugins/clap/clap_gui.h"
#include "app/plugins/clap/clap_instance.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"
#include "app/shell/plugin_editor_commands.h"

namespace velmora {

namespace {

constexpr std::int32_t kRepaintFramesAfterEditor = 12;

// The main window comes back to the front and draws a few frames.
void return_to_main_window(DawApp& app, FrameRequests& requests) {
    app.window.focus_requested = true;
    // The larger count wins, so a longer countdown is not cut short: 5 pending frames become 12,
    // while 30 stay 30.
    app.window.repaint_countdown = std::max(app.window.repaint_countdown, kRepaintFramesAfterEditor);
    requests.repaint = true;
}

// The exchange reads and clears the shared flag in one step, so a raised request is handled once.
// The plug-in's GUI is quieted before the host window is hidden, and returning true ends the frame
// in update_plugin_editor.
bool close_requested(PluginEditorWindow& editor, DawApp& app, FrameRequests& requests) {
    if (!editor.close_requested->exchange(false)) return false;
    const auto log = log_target(kLogDawApp);
    // Without a child window the log shows the host's id in both places.
    const ::Window child = editor.child_window ? editor.child_window->id : editor.host_window.id;
    log->info("UI close_requested: target={} window={:#x} child={:#x} floating={}", to_string(editor.target),
              editor.host_window.id, child, editor.floating);
    quiet_editor_gui(editor, "UI close_requested");
    hide_window(editor.host_window);
    log->info("UI close_requested: host window hidden");
    app.plugin_editors.plugin_ui_open = false;
    app.plugin_editors.plugin_ui_hidden = true;
    return_to_main_window(app, requests);
    log->info("UI close_requested: completed (non-destructive)");
    return true;
}

// The host window found hidden while the editor is meant to be shown.
bool hidden_while_shown(PluginEditorWindow& editor, DawApp& app, FrameRequests& requests) {
    // Open and not hidden means the code here did not hide the window itself, so an invisible host
    // was hidden from outside. Floating editors are exempt from this check.
    if (editor.floating || window_visible(editor.host_window) || !app.plugin_editors.plugin_ui_open ||
        app.plugin_editors.plugin_ui_hidden) {
        return false;
    }
    log_target(kLogDawApp)->info("UI should_close_hidden triggered");
    quiet_editor_gui(editor, "UI should_close_hidden");
    // Both flags must change together: open left set beside hidden would look to
    // follow_hidden_host like a new request, and the window would come back on the next frame.
    app.plugin_editors.plugin_ui_open = false;
    app.plugin_editors.plugin_ui_hidden = true;
    return_to_main_window(app, requests);
    return true;
}

// False when the frame ends here.
bool follow_hidden_host(PluginEditorWindow& editor, DawApp& app, FrameRequests& requests) {
    if (window_visible(editor.host_window)) return true;
    // With the host invisible, open and hidden both set is the one combination that shows it
    // again. The other three are settled as closed and hidden, and the frame ends.
    if (!app.plugin_editors.plugin_ui_open || !app.plugin_editors.plugin_ui_hidden) {
        app.plugin_editors.plugin_ui_open = false;
        app.plugin_editors.plugin_ui_hidden = true;
        requests.repaint = true;
        return false;
    }
    // The user asked for the hidden editor again.
    show_window(editor.host_window);
    app.plugin_editors.plugin_ui_hidden = false;
    return true;
}

// Handles an open flag that was cleared while the host window is still visible. Setting the hidden
// flag at the end makes later calls return early, so the main window is not given focus again each
// frame.
void hide_unwanted_editor(DawApp& app, FrameRequests& requests) {
    PluginEditorWindow* editor = app.plugin_editors.plugin_editor_window.get();
    if (editor == nullptr || app.plugin_editors.plugin_ui_hidden) return;
    if (editor->vst3_view) set_vst3_view_focus(*editor->vst3_view, false);
    hide_window(editor->host_window);
    app.plugin_editors.plugin_ui_hidden = true;
    return_to_main_window(app, requests);
}

// An editor without a child window is normal; a child counts as gone only if the record holds one
// that no longer exists.
bool windows_gone(const PluginEditorWindow& editor) {
    return !window_exists(editor.host_window) || (editor.child_window && !window_exists(*editor.child_window));
}

void keep_vst3_view(PluginEditorWindow& editor, bool reshown) {
    Vst3EditorView& view = *editor.vst3_view;
    if (reshown) set_vst3_view_focus(view, true);
    // The view's own resize: the windows follow it, then the view is told
    // the size it got (only when that changed, so a request is never undone).
    if (const std::optional<vst3::ViewSize> request = take_vst3_view_request(view)) {
        fit_editor_to_gui(editor, static_cast<std::int64_t>(request->width), static_cast<std::int64_t>(request->height));
    }
    // Measured after any resize above and from the window that holds the GUI, so the view is
    // fitted to the size the window has, not the size it asked for.
    if (const std::optional<WindowSize> inside = window_client_size(gui_window(editor))) {
        fit_vst3_view_to_child(view, static_cast<std::uint32_t>(inside->width),
                               static_cast<std::uint32_t>(inside->height));
    }
}

void keep_clap_gui(PluginEditorWindow& editor, bool reshown) {
    const std::optional<PluginInstanceLock> lock = PluginInstanceLock::try_lock(editor.plugin);
    // A busy instance is skipped for this frame instead of making the UI wait; its requests have
    // not been taken yet, so a later frame can still find them.
    if (!lock) return;
    auto* instance = dynamic_cast<ClapInstance*>(&lock->instance());
    if (instance == nullptr) return;
    // Both requests are taken before the condition below, because its short-circuit would
    // otherwise leave one of them pending for a later frame.
    const bool hide_asked = instance->take_gui_hide_request();
    const bool show_asked = instance->take_gui_show_request();
    if (const auto request = instance->take_gui_resize_request()) {
        fit_editor_to_gui(editor, request->first, request->second);
    }
    // A plug-in that hides itself while the editor is meant to be open is
    // shown again.
    if (show_asked || reshown || !clap_gui_visible(*instance) || hide_asked) show_clap_gui(*instance);
}

void keep_editor_alive(PluginEditorWindow& editor, DawApp& app) {
    bool reshown = false;
    // When follow_hidden_host shows an invisible host it clears this flag itself, so the flag is
    // still set here only if the host was already visible. Then reshown also brings back focus.
    if (app.plugin_editors.plugin_ui_hidden) {
        show_window(editor.host_window);
        app.plugin_editors.plugin_ui_hidden = false;
        reshown = true;
    }
    pump_window_messages(&editor.host_window);
    show_window(editor.host_window);
    if (reshown) show_and_focus_window(editor.host_window);
    if (editor.vst3_view) {
        keep_vst3_view(editor, reshown);
    } else {
        keep_clap_gui(editor, reshown);
    }
    if (editor.child_window) invalidate_window(*editor.child_window);
    invalidate_window(editor.host_window);
}

}  // namespace

// True means the ImGui window is to be drawn this frame. That follows from the open flag, not from
// an editor existing, so it is also true when there is no target to open.
bool update_plugin_editor(DawApp& app, FrameRequests& requests) {
    if (PluginEditorWindow* editor = app.plugin_editors.plugin_editor_window.get()) {
        // What the user did to the native window since the last frame.
        pump_window_messages(&editor->host_window);
        if (close_requested(*editor, app, requests)) return false;
        if (hidden_while_shown(*editor, app, requests)) return false;
        if (!follow_hidden_host(*editor, app, requests)) return false;
    }
    if (!app.plugin_editors.plugin_ui_open) {
        hide_unwanted_editor(app, requests);
        return false;
    }
    if (PluginEditorWindow* editor = app.plugin_editors.plugin_editor_window.get()) {
        // Checked before keep_editor_alive, which pumps, shows and redraws these windows and so
        // needs them to exist.
        if (windows_gone(*editor)) {
            // Destroyed behind our back: the view or GUI still ends (its
            // timers must stop), then the record goes.
            app.plugin_editors.plugin_editor_window.reset();
            app.plugin_editors.plugin_editor_target.reset();
            app.plugin_editors.plugin_ui_open = false;
            app.plugin_editors.plugin_ui_hidden = false;
            app.window.focus_requested = true;
            requests.repaint = true;
            return false;
        }
        keep_editor_alive(*editor, app);
    }
    const std::optional<PluginEditorTarget> target = requested_editor_target(app);
    // Opens when there is no editor yet or when it shows something else: with the editor on target
    // A and B requested, open_plugin_editor runs; with A requested again, nothing happens.
    if (target &&
        (!app.plugin_editors.plugin_editor_window || *target != app.plugin_editors.plugin_editor_window->target)) {
        open_plugin_editor(app);
    }
    return true;
}

// Leaves both flags alone, and does nothing when no editor exists.
void bring_plugin_editor_to_front(DawApp& app) {
    PluginEditorWindow* editor = app.plugin_editors.plugin_editor_window.get();
    if (editor == nullptr) return;
    show_and_focus_window(editor->host_window);
    if (editor->vst3_view) set_vst3_view_focus(*editor->vst3_view, true);
}

// Hides the editor but does not touch plugin_ui_open; carry_out_plugin_ui_requests clears that
// right after. The main window gets focus even if there was no editor to hide.
void close_plugin_editor_clicked(DawApp& app, FrameRequests& requests) {
    const auto log = log_target(kLogDawApp);
    log->info("UI close_editor clicked");
    if (PluginEditorWindow* editor = app.plugin_editors.plugin_editor_window.get()) {
        quiet_editor_gui(*editor, "UI close_editor");
        hide_window(editor->host_window);
        log->info("UI close_editor: host window hidden");
        if (app.plugin_editors.editor_connection) release_mouse_capture(*app.plugin_editors.editor_connection);
        app.plugin_editors.plugin_ui_hidden = true;
    }
    return_to_main_window(app, requests);
}

// Stores the open flag and, when it turns false, hides an editor that is still showing. After a
// click on the close button the hidden flag is already set, so the hiding is not done twice.
void settle_plugin_ui_flag(DawApp& app, bool open, FrameRequests& requests) {
    app.plugin_editors.plugin_ui_open = open;
    if (open) return;
    PluginEditorWindow* editor = app.plugin_editors.plugin_editor_window.get();
    if (editor == nullptr || app.plugin_editors.plugin_ui_hidden) return;
    // A null prefix keeps this path out of the log.
    quiet_editor_gui(*editor, nullptr);
    if (window_exists(editor->host_window) && window_visible(editor->host_window)) hide_window(editor->host_window);
    app.plugin_editors.plugin_ui_hidden = true;
    return_to_main_window(app, requests);
}

// Closing comes after bringing to front, so it wins if both were recorded. It also overrides
// asked.open, which is still true when only the button was pressed.
void carry_out_plugin_ui_requests(DawApp& app, const PluginUiRequests& asked, FrameRequests& requests) {
    if (asked.bring_to_front) bring_plugin_editor_to_front(app);
    bool open = asked.open;
    if (asked.close_editor) {
        close_plugin_editor_clicked(app, requests);
        open = false;
    }
    settle_plugin_ui_flag(app, open, requests);
}

}  // namespace velmora
