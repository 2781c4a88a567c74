// Opening and destroying the plug-in editor: which instance, its native
// windows, the VST3 view or CLAP GUI inside them.

#include <fmt/format.h>

#include <cstdint>
#include <utility>

#include "app/core/logging.h"
#include "app/plugins/clap/clap_gui.h"
#include "app/plugins/clap/clap_instance.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"
#include "app/live_plugins/effect_instance_commands.h"
#include "app/live_plugins/track_instrument_commands.h"
#include "app/shell/plugin_editor_commands.h"

namespace velmora {

namespace {

constexpr std::size_t kEditorChannels = 2;

struct EditorSize {
    std::int64_t width = kDefaultEditorWidth;
    std::int64_t height = kDefaultEditorHeight;
};

// A new editor record holding the host window, its inside at the hint size,
// and the child in it; none with the status text of what failed. Dropping
// the record later ends whatever GUI was put in before the windows go.
Result<std::unique_ptr<PluginEditorWindow>> create_editor_windows(X11Connection& connection,
                                                                  const SharedPluginInstance& plugin,
                                                                  const PluginEditorTarget& target, EditorSize hint) {
    std::optional<NativeWindow> host = create_plugin_host_window(connection, hint.width, hint.height);
    if (!host) return fail("Failed to create plugin UI window");
    auto editor = std::make_unique<PluginEditorWindow>(plugin, target);
    editor->host_window = std::move(*host);
    log_target(kLogDawApp)->info("Plugin UI window window={:#x}", editor->host_window.id);
    editor->child_window = create_plugin_child_window(editor->host_window);
    if (!editor->child_window) return fail("Failed to create plugin UI child window");
    fit_editor_to_gui(*editor, hint.width, hint.height);
    return editor;
}

// The opened editor is shown and becomes the app's.
void keep_opened_editor(DawApp& app, std::unique_ptr<PluginEditorWindow> editor) {
    show_editor_windows(*editor);
    attach_close_flag(editor->host_window, editor->close_requested);
    app.plugin_editors.plugin_editor_window = std::move(editor);
}

// A failure tried once per request: the request is dropped.
void drop_editor_request(DawApp& app) {
    app.plugin_editors.plugin_ui_open = false;
    app.plugin_editors.plugin_ui_hidden = false;
}

}  // namespace

std::optional<PluginEditorTarget> requested_editor_target(const DawApp& app) {
    if (app.plugin_editors.plugin_editor_target) return app.plugin_editors.plugin_editor_target;
    return instrument_target(app.selected_track);
}

bool is_plugin_ui_open(const DawApp& app, const PluginEditorTarget& target) {
    return app.plugin_editors.plugin_editor_window && app.plugin_editors.plugin_editor_window->target == target;
}

void close_track_editors(DawApp& app) {
    std::unique_ptr<PluginEditorWindow> editor = std::move(app.plugin_editors.plugin_editor_window);
    if (!editor) return;
    if (window_exists(editor->host_window)) {
        hide_window(editor->host_window);
        pump_window_messages(&editor->host_window);
    }
    // The view or GUI ends while its window still exists; the windows go
    // with the record, the instance after them.
    end_editor_gui(*editor);
    if (app.plugin_editors.editor_connection) release_mouse_capture(*app.plugin_editors.editor_connection);
    app.plugin_editors.plugin_editor_target.reset();
    app.plugin_editors.plugin_ui_hidden = false;
}

void close_editor_showing(DawApp& app, const SharedPluginInstance& instance) {
    if (!app.plugin_editors.plugin_editor_window ||
        !same_shared_plugin(app.plugin_editors.plugin_editor_window->plugin, instance))
        return;
    const PluginEditorTarget target = app.plugin_editors.plugin_editor_window->target;
    const bool shown = app.plugin_editors.plugin_ui_open && !app.plugin_editors.plugin_ui_hidden;
    app.plugin_editors.plugin_ui_open = false;
    close_track_editors(app);
    if (!shown) return;
    app.plugin_editors.plugin_editor_target = target;
    app.plugin_editors.plugin_ui_open = true;
}

void open_plugin_editor(DawApp& app) {
    const std::optional<PluginEditorTarget> target = requested_editor_target(app);
    if (app.plugin_editors.plugin_editor_window) {
        if (target && *target == app.plugin_editors.plugin_editor_window->target) return;
        const std::optional<PluginEditorTarget> kept = app.plugin_editors.plugin_editor_target;
        close_track_editors(app);
        app.plugin_editors.plugin_editor_target = kept;
    }
    if (!target) {
        app.status_text = "No track selected";
        return;
    }
    const std::optional<SharedPluginInstance> plugin =
        target->kind() == PluginEditorTarget::Kind::Effect
            ? resolve_effect_instance(app, target->track(), target->slot(), kEditorChannels)
            : load_track_plugin(app, target->track(), kEditorChannels);
    const bool vst3 = plugin && shared_plugin_type(*plugin) == typeid(Vst3Instance);
    const bool clap = plugin && shared_plugin_type(*plugin) == typeid(ClapInstance);
    if (!vst3 && !clap) {
        app.status_text = "No plugin host for UI";
        return;
    }
    if (!app.plugin_editors.editor_connection) {
        Result<X11Connection> opened = open_x11_connection();
        if (!opened) {
            log_target(kLogDawApp)->error("Plugin UI: {}", opened.error());
            app.status_text = "Failed to create plugin UI window";
            return;
        }
        app.plugin_editors.editor_connection = std::make_unique<X11Connection>(std::move(*opened));
    }
    if (vst3) {
        open_vst3_editor(app, *plugin, *target);
    } else {
        open_clap_editor(app, *plugin, *target);
    }
}

void open_vst3_editor(DawApp& app, const SharedPluginInstance& plugin, const PluginEditorTarget& target) {
    std::optional<Vst3EditorView> view;
    {
        const std::optional<PluginInstanceLock> lock = PluginInstanceLock::try_lock(plugin);
        if (!lock) {
            app.status_text = "Plugin busy; try again";
            return;
        }
        view = create_vst3_editor_view(static_cast<Vst3Instance&>(lock->instance()));
    }
    if (!view) {
        app.status_text = "Plugin has no UI";
        return;
    }
    EditorSize hint;
    if (const std::optional<vst3::ViewSize> size = vst3_view_size(*view)) {
        hint = {static_cast<std::int64_t>(size->width), static_cast<std::int64_t>(size->height)};
    }
    log_target(kLogDawApp)->info("Plugin UI size hint: {}x{}", hint.width, hint.height);

    Result<std::unique_ptr<PluginEditorWindow>> made =
        create_editor_windows(*app.plugin_editors.editor_connection, plugin, target, hint);
    if (!made) {
        app.status_text = made.error();
        return;
    }
    std::unique_ptr<PluginEditorWindow> editor = std::move(*made);
    editor->vst3_view = std::move(view);
    Vst3EditorView& record = *editor->vst3_view;
    if (!attach_vst3_view(record, editor->child_window->id)) {
        // Refused: nothing of the view is in the child, and the next attach
        // is a new try (the failure is forgotten) into the host itself.
        close_vst3_view(record);
        editor->child_window.reset();
        if (!attach_vst3_view(record, editor->host_window.id)) {
            // Tried once per request, as a CLAP GUI is: a refusing view is
            // not made again with new windows every frame.
            app.status_text = "VST3 view attach failed";
            drop_editor_request(app);
            return;
        }
    }
    log_target(kLogDawApp)->info("Plugin UI attached");
    const WindowSize inside = window_client_size(gui_window(*editor))
                                  .value_or(WindowSize{window_side(hint.width, kMinHostWidth),
                                                       window_side(hint.height, kMinHostHeight)});
    fit_vst3_view_to_child(record, static_cast<std::uint32_t>(inside.width), static_cast<std::uint32_t>(inside.height));
    set_vst3_view_focus(record, true);
    keep_opened_editor(app, std::move(editor));
}

void open_clap_editor(DawApp& app, const SharedPluginInstance& plugin, const PluginEditorTarget& target) {
    EditorSize hint;
    {
        const PluginInstanceLock lock(plugin);
        if (const auto size = clap_gui_size(static_cast<const ClapInstance&>(lock.instance()))) {
            hint = {static_cast<std::int64_t>(size->first), static_cast<std::int64_t>(size->second)};
        }
    }
    log_target(kLogDawApp)->info("CLAP UI size hint: {}x{}", hint.width, hint.height);

    Result<std::unique_ptr<PluginEditorWindow>> made =
        create_editor_windows(*app.plugin_editors.editor_connection, plugin, target, hint);
    if (!made) {
        app.status_text = made.error();
        return;
    }
    std::unique_ptr<PluginEditorWindow> editor = std::move(*made);
    if (!open_clap_gui_in(app, *editor)) {
        // Dropping the record destroys what is left of the GUI, then the
        // windows (the lock was let go: the record takes it again).
        drop_editor_request(app);
        return;
    }
    keep_opened_editor(app, std::move(editor));
}

bool open_clap_gui_in(DawApp& app, PluginEditorWindow& editor) {
    const std::optional<PluginInstanceLock> lock = PluginInstanceLock::try_lock(editor.plugin);
    if (!lock) {
        app.status_text = "CLAP plugin busy; try opening UI again";
        return false;
    }
    auto& instance = static_cast<ClapInstance&>(lock->instance());
    Result<void> opened = open_clap_gui(instance, editor.child_window->id);
    if (!opened) {
        // A GUI left half made in the child ends before the child goes.
        destroy_clap_gui(instance);
        editor.child_window.reset();
        opened = open_clap_gui(instance, editor.host_window.id);
    }
    if (!opened) {
        app.status_text = "CLAP view attach failed";
        return false;
    }
    editor.floating = !clap_gui_has_parent(instance);
    if (const auto size = clap_gui_size(instance)) {
        if (editor.floating) {
            resize_window_client(editor.host_window, window_side(size->first, kMinHostWidth),
                                 window_side(size->second, kMinHostHeight));
        } else {
            fit_editor_to_gui(editor, size->first, size->second);
        }
    }
    return true;
}

}  // namespace velmora
